/*
 * Implements the check command. It declares the options, checks that there is one scene argument
 * and valid episode and step counts, reads the scene and picks a Python interpreter. It then hands
 * these to an EnvironmentCheck in check mode. run blocks in the command session until the finished
 * signal prints the report table and ends the session as failed or done, according to whether the
 * report has errors. Wrong usage and failures before the check starts return at once with their
 * codes.
 */
#include "cli/checkcommand.h"

#include "cli/commandinput.h"
#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "cli/pythonchoice.h"
#include "scene/scene.h"
#include "training/environmentcheck.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include <memory>

namespace {

const QString kCommand = QStringLiteral("check");

// The count an option gives, or -1 when it is not a whole number from 1 to most.
qint64 countOf(const QCommandLineParser &parser, const QString &name, qint64 most)
{
    // A parse failure leaves ok false, so text or an empty value gives -1. So does "0", "-5", or
    // 200000 when most is 100000.
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    return ok && value >= 1 && value <= most ? value : -1;
}

} // namespace

QString CheckCommand::description()
{
    return QStringLiteral("Check a scene's environment: the environment checkers, then "
                          "random-action episodes, reported as a table.");
}

void CheckCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("SCENE"),
                                 QStringLiteral("The scene file (.envscn)."));
    // The defaults come from the class constants as text, so an absent option parses like a given
    // one.
    parser.addOption({QStringLiteral("episodes"),
                      QStringLiteral("Random-action episodes to play (default 10)."),
                      QStringLiteral("N"), QString::number(kDefaultEpisodes)});
    parser.addOption({QStringLiteral("steps"),
                      QStringLiteral("Steps after which an episode counts as never ending "
                                     "(default 1000)."),
                      QStringLiteral("M"), QString::number(kDefaultSteps)});
    parser.addOption(
        {QStringLiteral("python"),
         QStringLiteral(
             "The Python interpreter (default: the first one found, as the editor finds them)."),
         QStringLiteral("PATH")});
}

int CheckCommand::run(const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    // Caps of 100,000 episodes and 10,000,000 steps keep both within int for the casts below.
    const qint64 episodes = countOf(parser, QStringLiteral("episodes"), 100000);
    const qint64 steps = countOf(parser, QStringLiteral("steps"), 10000000);
    QString usage;
    // Only the first problem is reported: the argument count, then episodes, then steps.
    if (positional.size() != 1)
        usage = positional.isEmpty() ? QStringLiteral("a scene file is needed")
                                     : QStringLiteral("only one scene file is taken");
    else if (episodes < 0)
        usage = QStringLiteral("--episodes takes a whole number from 1 to 100000");
    else if (steps < 0)
        usage = QStringLiteral("--steps takes a whole number from 1 to 10000000");
    if (!usage.isEmpty()) {
        QTextStream(stderr) << "qorv check: " << usage << "\nTry 'qorv check --help'.\n";
        return CommandSession::kWrongUsage;
    }

    QString error;
    const std::unique_ptr<Scene> scene = readSceneFile(positional.first(), &error);
    if (!scene) {
        CommandLine::fail(kCommand, QStringLiteral("Reading scene: ") + error);
        return CommandSession::kFailed;
    }
    pythonchoice::Choice chosen;
    // When --python is not given, its value is an empty string, and choose makes the choice
    // itself.
    if (!pythonchoice::choose(parser.value(QStringLiteral("python")), &chosen, &error)) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    const QString python = chosen.path;

    QTextStream out(stdout);
    out << "Checking " << QFileInfo(positional.first()).fileName() << ": " << episodes
        << " episodes of random actions, at most " << steps << " steps each\n";
    out.flush();
    CommandSession session(kCommand);
    EnvironmentCheck check;
    // Connected before start, so the finished report is caught. A report with errors ends the
    // command as failed.
    QObject::connect(
        &check, &EnvironmentCheck::finished, &session, [&session](const EnvCheckReport &report) {
            QTextStream(stdout) << report.table() << Qt::endl;
            session.finish(report.hasErrors() ? CommandSession::kFailed : CommandSession::kDone);
        });
    tryprogram::Settings settings;
    settings.mode = tryprogram::Mode::Check;
    settings.episodes = int(episodes);
    settings.steps = int(steps);
    check.start(scene.get(), python, settings);
    // Blocks in the session until the handler above ends it; what exec returns is the command's
    // result.
    return session.exec();
}
