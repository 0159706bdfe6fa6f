/*
 * Plays a saved model on a scene with no display and turns what the player reports into printed
 * lines and an exit code. run() checks the arguments and files, fills a PlayRequest, picks the
 * interpreter, then hands the request to a PlayLauncher and blocks in the CommandSession's event
 * loop. When the launcher creates the Trainer run, the command keeps it in m_run and connects the
 * run's markers, failure and end to itself. markerRead keeps the misfit text and each reported
 * episode in m_played. runEnded prints the summary built from the run's records and m_played, then
 * finishes the session.
 */
#include "cli/playcommand.h"

#include "cli/commandinput.h"
#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "cli/pythonchoice.h"
#include "scene/scene.h"
#include "training/playlauncher.h"
#include "training/playsummary.h"
#include "training/trainer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>

#include <memory>

namespace {

const QString kCommand = QStringLiteral("play");
// Time the player gets to end once asked to stop.
constexpr int kStopGraceMs = 2000;
// Upper bound for --episodes; it also keeps the value within int for the cast in run().
constexpr qint64 kMostEpisodes = 100000;
// --seed must lie in 0..4294967295, that is 2^32 − 1.
constexpr qint64 kMostSeed = 4294967295LL;

} // namespace

PlayCommand::PlayCommand(QObject *parent)
    : QObject(parent)
{}

QString PlayCommand::description()
{
    return QStringLiteral("Play a trained model on a scene without a display; print the returns.");
}

void PlayCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("SCENE"),
                                 QStringLiteral("The scene file (.envscn)."));
    parser.addPositionalArgument(
        QStringLiteral("MODEL"),
        QStringLiteral(
            "A stable-baselines3 model of PPO or SAC (.zip): final, checkpoint or best; or an "
            "RLlib PPO checkpoint folder (with --python naming Ray's interpreter)."));
    parser.addOption({QStringLiteral("episodes"), QStringLiteral("Episodes to play (default 1)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("stochastic"),
                      QStringLiteral("Sample the actions from the policy instead of taking the "
                                     "most likely one.")});
    parser.addOption({QStringLiteral("seed"),
                      QStringLiteral("Seed of the environment and the policy."),
                      QStringLiteral("S")});
    parser.addOption({QStringLiteral("record"),
                      QStringLiteral("Save the episodes as a run the editor replays (.envrun)."),
                      QStringLiteral("RUN")});
    parser.addOption(
        {QStringLiteral("python"),
         QStringLiteral(
             "The Python interpreter (default: the first one found, as the editor finds them)."),
         QStringLiteral("PATH")});
}

int PlayCommand::run(const QCommandLineParser &parser)
{
    // Prints the message and a help hint to stderr and returns kWrongUsage, so each check can end
    // with "return usage(...)".
    const auto usage = [](const QString &message) {
        QTextStream(stderr) << "qorv play: " << message << "\nTry 'qorv play --help'.\n";
        return CommandSession::kWrongUsage;
    };
    const QStringList positional = parser.positionalArguments();
    // Exactly two positional arguments are taken; the message depends on whether there are too few
    // or too many.
    if (positional.size() != 2)
        return usage(positional.size() < 2
                         ? QStringLiteral("a scene file and a model are needed")
                         : QStringLiteral("only a scene file and a model are taken"));
    PlayRequest request;
    request.scenePath = positional[0];
    request.settings.model = positional[1];
    bool ok = false;
    // Read as qint64, so a value such as 5000000000 fails the range check instead of wrapping.
    // Text like "two" leaves ok false. The option's default is "1".
    const qint64 episodes = parser.value(QStringLiteral("episodes")).toLongLong(&ok);
    if (!ok || episodes < 1 || episodes > kMostEpisodes)
        return usage(
            QStringLiteral("--episodes takes a whole number from 1 to %1").arg(kMostEpisodes));
    // Cannot overflow: the range check above caps the value at 100000.
    request.settings.episodes = int(episodes);
    request.settings.deterministic = !parser.isSet(QStringLiteral("stochastic"));
    // Without --seed the settings' own default stays, and a negative seed is printed as "random
    // seed" in the banner below.
    if (parser.isSet(QStringLiteral("seed"))) {
        request.settings.seed = parser.value(QStringLiteral("seed")).toLongLong(&ok);
        // Rejects "-1" and "4294967296" as well as non-numbers.
        if (!ok || request.settings.seed < 0 || request.settings.seed > kMostSeed)
            return usage(QStringLiteral("--seed takes a whole number from 0 to %1").arg(kMostSeed));
    }
    if (parser.isSet(QStringLiteral("record"))) {
        request.recordPath = parser.value(QStringLiteral("record"));
        // "--record=" gives an empty value, which is refused rather than taken as "no recording".
        if (request.recordPath.isEmpty())
            return usage(QStringLiteral("--record takes a file name"));
    }
    // Empty when --python is absent; pythonchoice::choose then finds one.
    request.python = parser.value(QStringLiteral("python"));

    const QFileInfo model(request.settings.model);
    // Tested before existence: a folder exists, so an arbitrary folder would otherwise pass the
    // exists() check below.
    if (model.isDir() && !playprogram::isCheckpointFolder(request.settings.model)) {
        CommandLine::fail(kCommand, QStringLiteral("Reading the model: %1 is a folder but not an "
                                                   "RLlib checkpoint")
                                        .arg(request.settings.model));
        return CommandSession::kFailed;
    }
    if (!model.exists()) {
        CommandLine::fail(
            kCommand,
            QStringLiteral("Reading the model: %1 does not exist").arg(request.settings.model));
        return CommandSession::kFailed;
    }
    // From here on the model is named by its absolute path, not one relative to the current
    // folder.
    request.settings.model = model.absoluteFilePath();

    QString error;
    // A null scene comes with *error saying why.
    const std::unique_ptr<Scene> scene = readSceneFile(request.scenePath, &error);
    if (!scene) {
        CommandLine::fail(kCommand, QStringLiteral("Reading scene: ") + error);
        return CommandSession::kFailed;
    }
    pythonchoice::Choice chosen;
    if (!pythonchoice::choose(request.python, &chosen, &error)) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    request.python = chosen.path;

    // The command lives on this stack frame. Every lambda below captures it or the session by
    // reference, and each stays valid until exec() returns.
    PlayCommand command;
    CommandSession session(kCommand);
    // Set before launch so that runEnded can report and finish through the session.
    command.m_session = &session;
    command.m_recordPath = request.recordPath;
    PlayLauncher launcher(&command);
    // A failure while launching ends the session with the launcher's message.
    connect(&launcher, &PlayLauncher::failed, &session,
            [&session](const QString &message) { session.fail(message); });
    // m_run is a QPointer, so it becomes null if the Trainer is destroyed. The signal watcher's
    // check below relies on that before it calls stop().
    connect(&launcher, &PlayLauncher::runCreated, &command, [&](Trainer *run) {
        command.m_run = run;
        run->setOpensWindow(false);
        // A SIGINT or SIGTERM prints the text and asks the run to stop within kStopGraceMs, but
        // only while m_run still points to a Trainer.
        session.watchSignals(
            QStringLiteral("stopping the player..."),
            [&command] { return !command.m_run.isNull(); },
            [&command] { command.m_run->stop(kStopGraceMs); });
        connect(run, &Trainer::markerRead, &command, &PlayCommand::markerRead);
        connect(run, &Trainer::failed, &session, [&command, &session](const QString &message) {
            // A MISFIT marker read earlier takes precedence, so the user sees the shape mismatch
            // rather than the player's exit text.
            if (!command.m_misfit.isEmpty()) {
                session.fail(QStringLiteral("Checking the model: ") + command.m_misfit);
                return;
            }
            // A player that refuses its model says why on its last lines, after the run's
            // own "stopped: exit code N".
            const qsizetype said = message.indexOf(QLatin1String("\n\n"));
            session.fail(QStringLiteral("Playing: ")
                         + (said >= 0 ? message.mid(said + 2).trimmed() : message));
        });
        connect(run, &Trainer::ended, &command, &PlayCommand::runEnded);
    });
    // For example: "Playing best.zip on arena.envscn: 3 episodes, deterministic, seed 7".
    QTextStream(stdout) << "Playing " << QFileInfo(request.settings.model).fileName() << " on "
                        << QFileInfo(request.scenePath).fileName() << ": "
                        << request.settings.episodes
                        << (request.settings.episodes == 1 ? " episode, " : " episodes, ")
                        << (request.settings.deterministic ? "deterministic" : "stochastic")
                        << (request.settings.seed < 0
                                ? QStringLiteral(", random seed")
                                : QStringLiteral(", seed %1").arg(request.settings.seed))
                        << Qt::endl;
    // The scene stays owned by this frame and outlives the session loop below.
    launcher.launch(scene.get(), request);
    // Read only after launch(); markerRead uses it to word the misfit text.
    command.m_sceneChanges = launcher.sceneChanges();
    // Blocks until the session is finished or failed, and returns its exit code.
    return session.exec();
}

// Reacts to three marker names and ignores all others. MISFIT stores the text for the failure
// handler. PLAYING with a string "statistics" prints the normalisation file. EPISODE prints and
// records one episode.
void PlayCommand::markerRead(const QByteArray &name, const QJsonObject &payload)
{
    if (name == "MISFIT") {
        m_misfit = PlayLauncher::misfitText(payload, m_sceneChanges);
        return;
    }
    if (name == "PLAYING" && payload.value(QStringLiteral("statistics")).isString()) {
        QTextStream(stdout) << "Normalising observations with "
                            << QDir::toNativeSeparators(
                                   payload.value(QStringLiteral("statistics")).toString())
                            << Qt::endl;
        return;
    }
    // Episodes that arrive without a live run are dropped, so m_played only holds episodes of the
    // current run.
    if (name != "EPISODE" || !m_run)
        return;
    // The episode index counts from 0 and is printed from 1. A missing key reads as 0.
    const int e = payload.value(QStringLiteral("episode")).toInt();
    const double episodeReturn = payload.value(QStringLiteral("return")).toDouble();
    const qint64 length = payload.value(QStringLiteral("length")).toInteger();
    // Appended in arrival order; summary() pairs these with the run's records.
    m_played.append({episodeReturn, length});
    QTextStream(stdout) << "episode " << e + 1 << ": return "
                        << QString::number(episodeReturn, 'f', 2) << ", length " << length
                        << Qt::endl;
}

// Needs a live m_run; it is called only from runEnded after that check.
PlaySummary PlayCommand::summary() const
{
    // The records and the markers come by separate pipes: only at the end are the records of
    // every reported episode surely read.
    return PlaySummary::of(m_run->records(), m_run->layout().rewardNames, m_played);
}

void PlayCommand::runEnded()
{
    // A failed run was already reported by the Trainer::failed handler, so nothing is printed here
    // and the session is not finished twice.
    if (!m_run || m_run->hasFailed() || !m_session)
        return;
    QTextStream out(stdout);
    const int signal = m_session->stopSignal();
    // Skipped when no episode was reported. After a signal the line reads "<stoppedText> after
    // <summary>", otherwise "Played: <summary>".
    if (!m_played.isEmpty())
        out << (signal ? m_session->stoppedText() + QStringLiteral(" after ")
                       : QStringLiteral("Played: "))
            << summary().text() << "\n";
    // The saved run's path is printed only when --record was given.
    if (!m_recordPath.isEmpty())
        out << "Run: " << QDir::toNativeSeparators(m_run->savePath()) << "\n";
    out.flush();
    // A save error is printed, but the exit code is still decided below.
    if (!m_run->saveError().isEmpty())
        CommandLine::fail(kCommand,
                          QStringLiteral("Saving the run stopped: ") + m_run->saveError());
    // The exit code after a signal is 128 plus its number, for example 130 after SIGINT (2).
    if (signal) {
        m_session->finish(128 + signal);
    } else if (m_run->outcome() != RunOutcome::Finished) {
        const QString tail = m_run->errorTail();
        m_session->fail(QStringLiteral("Playing: ") + m_run->endText()
                        + (tail.isEmpty() ? QString() : QStringLiteral("\n") + tail));
    } else {
        m_session->finish(CommandSession::kDone);
    }
}
