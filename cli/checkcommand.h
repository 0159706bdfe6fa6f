#pragma once

#include <QString>

class QCommandLineParser;

// "qorv check SCENE [--episodes N] [--steps M]": the environment checkers and a few
// random-action episodes on the scene's environment, reported as a table. Exit code 0 when
// nothing is wrong (warnings allowed), 1 on errors, 2 on wrong usage.
class CheckCommand
{
public:
    static constexpr int kDefaultEpisodes = 10;
    static constexpr int kDefaultSteps = 1000;

    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);
};
