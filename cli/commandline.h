#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The program's commands, run without a display: "qorv export", "qorv train", and the
// conventional --help and --version. Without a command the program is the editor.
class CommandLine
{
public:
    // Whether the arguments name a command or ask for help or the version.
    static bool wantsCommand(int argc, char **argv);
    // Makes the application object (offscreen unless a platform is chosen), runs the command
    // and returns the exit code: 0 done, 1 failed, 2 wrong usage, 128 + N stopped by signal N.
    static int run(int argc, char **argv);

    // Writes a failure of the command to standard error as "qorv COMMAND: message".
    static void fail(const QString &command, const QString &message);
    // Writes wrong usage of the program to standard error, with where to find the right one.
    static void usageError(const QString &message);

private:
    static int runCommand(const QString &command, const QStringList &arguments);
    static QString generalHelp();
};
