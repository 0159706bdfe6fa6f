#pragma once

#include <QString>

class QCommandLineParser;

// "qorv export SCENE --out DIR [--name NAME] [--class CLASS]": the package export with the
// scene's script merged, as the environment the Train button trains on. Writes nothing unless
// every stage before writing succeeds.
class ExportCommand
{
public:
    static QString description();
    static void addOptions(QCommandLineParser &parser);
    // Returns the exit code; messages go to standard output and standard error.
    static int run(const QCommandLineParser &parser);
};
