#pragma once

#include <QString>

class QCommandLineParser;

// "qorv export SCENE --out DIR [--name NAME] [--class CLASS] [--policy MODEL [--python PATH]]":
// the package export with the scene's script merged, as the environment the Train button trains
// on, and with a model its checked policy. Writes nothing unless every stage before writing
// succeeds; a policy refused after the package is written leaves the package without it.
class ExportCommand
{
public:
    static QString description();
    static void addOptions(QCommandLineParser &parser);
    // Returns the exit code; messages go to standard output and standard error.
    static int run(const QCommandLineParser &parser);
};
