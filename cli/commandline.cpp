/*
 * Dispatches the program's command line. run() makes a headless application, answers the version
 * and general help itself, and otherwise hands the command name and the remaining arguments to
 * runCommand. runCommand builds a parser from the command table's options and calls that command's
 * run. wantsCommand decides beforehand, from the raw argv, whether this path applies at all. Once
 * run() installs commandMessages, it filters Qt's log output and passes every other message to the
 * handler it replaced.
 */
#include "cli/commandline.h"

#include "cli/commandtable.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

#include <cstring>

namespace {

const QStringList kHelp = {QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("-?"),
                           QStringLiteral("help")};
const QStringList kVersion = {QStringLiteral("-v"), QStringLiteral("--version")};

// Holds the handler that was installed before commandMessages, so commandMessages can forward to
// it; set in run() before the application object is made.
QtMessageHandler defaultHandler = nullptr;

// The offscreen platform warns about a runtime folder it never uses; a command's output is for
// its user, who can do nothing about it.
void commandMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    defaultHandler(type, context, message);
}

QString versionText()
{
    return QStringLiteral("qorv %1").arg(QStringLiteral(QORV_VERSION));
}

} // namespace

bool CommandLine::wantsCommand(int argc, char **argv)
{
    // With no argument beyond the program's name the editor starts, so there is no command.
    if (argc < 2)
        return false;
    const QString first = QString::fromLocal8Bit(argv[1]);
    return findCommand(first) || kHelp.contains(first) || kVersion.contains(first);
}

void CommandLine::fail(const QString &command, const QString &message)
{
    QTextStream(stderr) << "qorv " << command << ": " << message << Qt::endl;
}

void CommandLine::usageError(const QString &message)
{
    QTextStream(stderr) << "qorv: " << message << "\nTry 'qorv --help'.\n";
}

QString CommandLine::generalHelp()
{
    QString list;
    // Pads names to 9 characters so the descriptions start in one column; leftJustified keeps a
    // longer name whole rather than cutting it.
    for (const Command &command : commands())
        list += QStringLiteral("  %1%2\n").arg(command.name.leftJustified(9), command.description);
    return QStringLiteral(
               "Usage: qorv [FOLDER] [SCENE.envscn|SCRIPT.py|RUN.envrun...]\n"
               "       qorv COMMAND [options]\n"
               "\n"
               "Without a command, opens the editor: the folder as the workspace, the scenes and\n"
               "scripts in tabs, the saved training runs in their replay. Without any of them it\n"
               "opens the workspace and the files that were open when it last closed.\n"
               "\n"
               "Commands:\n"
               "%1"
               "\n"
               "Options:\n"
               "  -h, --help     Show this help; 'qorv COMMAND --help' shows a command's options.\n"
               "  -v, --version  Show the version.\n")
        .arg(list);
}

int CommandLine::run(int argc, char **argv)
{
    // A command draws nothing: it needs no display, and one that is set but unreachable (a
    // dropped forwarding) must not stop it. A platform the user chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application object is made, so messages written while it starts up
    // already pass through the filter.
    defaultHandler = qInstallMessageHandler(commandMessages);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qorv"));
    QApplication::setApplicationVersion(QStringLiteral(QORV_VERSION));

    const QStringList arguments = app.arguments();
    // value() gives an empty string past the end of the list, so a missing first argument reaches
    // runCommand and is refused there as an unknown command.
    const QString first = arguments.value(1);
    if (kVersion.contains(first)) {
        QTextStream(stdout) << versionText() << Qt::endl;
        return 0;
    }
    if (kHelp.contains(first)) {
        // "qorv help COMMAND" is "qorv COMMAND --help".
        const QString command = arguments.value(2);
        // The program name stays first because the parser skips the first argument of the list it
        // parses.
        if (first == QLatin1String("help") && findCommand(command))
            return runCommand(command, {arguments.first(), QStringLiteral("--help")});
        // -h, --help and -? allow nothing after them, while 'help' followed by a word that is no
        // command still prints the general help.
        if (arguments.size() > 2 && first != QLatin1String("help")) {
            usageError(QStringLiteral("unexpected arguments after ") + first);
            return 2;
        }
        QTextStream(stdout) << generalHelp();
        return 0;
    }
    // The command's arguments are everything after its name with the program name put back in
    // front, e.g. 'qorv compare a.envrun --out c.png' gives [program, a.envrun, --out, c.png].
    QStringList rest = arguments.mid(2);
    rest.prepend(arguments.first());
    return runCommand(first, rest);
}

int CommandLine::runCommand(const QString &command, const QStringList &arguments)
{
    QCommandLineParser parser;
    // In this mode -help or -out is read as --help or --out, not as a group of single-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    // Every command gets -h/--help, added before its own options.
    parser.addOption(help);
    const Command *found = findCommand(command);
    // An unknown name, including an empty one, is wrong usage and exits 2 before any parsing.
    if (!found) {
        usageError(QStringLiteral("unknown command '%1'").arg(command));
        return 2;
    }
    found->addOptions(parser);

    // parse() rather than process(), which would print and exit by itself; this keeps the
    // program's message format and exit code 2.
    if (!parser.parse(arguments)) {
        QTextStream(stderr) << "qorv " << command << ": " << parser.errorText() << "\nTry 'qorv "
                            << command << " --help'.\n";
        return 2;
    }
    if (parser.isSet(help)) {
        // The parser knows no commands: its usage line gets the command after the program.
        QString text = parser.helpText();
        // Qt's usage line names the program as it was started, e.g. 'Usage: ./qorv [options]
        // SCENE' becomes 'Usage: qorv export [options] SCENE'.
        text.replace(QRegularExpression(QStringLiteral("^Usage: (\\S+) ")),
                     QStringLiteral("Usage: qorv %1 ").arg(command));
        QTextStream(stdout) << text;
        return 0;
    }
    // From here the command's run decides the exit code.
    return found->run(parser);
}
