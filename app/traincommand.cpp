/*
 * Trains an agent on one scene from the command line, with no window, and returns the program's
 * exit code. exec checks the options in a fixed order and keeps only the first error, builds
 * trainingprogram::Options from them, and hands rllib runs to RllibTrainCommand. For other runs it
 * reads the scene, finds Python, launches through TrainingLauncher and waits in a local
 * QEventLoop. The runCreated handler wires the Trainer: first data starts the clock and the
 * progress timer, printProgress prints a line each interval, stopOnSignal asks the run to stop,
 * and runEnded prints the summary and ends the loop with the exit code. m_loop is set only while
 * exec runs, and runEnded does nothing without it.
 */
#include "app/traincommand.h"

#include "app/commandinput.h"
#include "app/commandline.h"
#include "app/rllibtraincommand.h"
#include "app/signalwatcher.h"
#include "python/interpreterdiscovery.h"
#include "scene/scene.h"
#include "training/runfile.h"
#include "training/trainer.h"
#include "training/traininglauncher.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>

namespace {

using trainingprogram::Problem;
using trainingprogram::Range;
using trainingprogram::rangeOf;
using trainingprogram::Setting;

// The command name put before every error that CommandLine::fail reports.
const QString kCommand = QStringLiteral("train");
// The mean return is taken over this many of the last finished episodes.
constexpr int kReturnWindow = 10;

// Any number other than SIGINT and SIGTERM is shown by its value, so 1 gives "signal 1".
QString signalName(int number)
{
    return number == SIGINT    ? QStringLiteral("SIGINT")
           : number == SIGTERM ? QStringLiteral("SIGTERM")
                               : QStringLiteral("signal %1").arg(number);
}

} // namespace

TrainCommand::TrainCommand(QObject *parent)
    : QObject(parent)
{}

// Also used as the parser's application description in addOptions.
QString TrainCommand::description()
{
    return QStringLiteral(
        "Train an agent on a scene without a display; save the model and the run.");
}

// Options given a default here always have a value; algo, address, python, seed, envs and resume
// have none, so they read as empty when unset and exec tests them with isSet.
void TrainCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("SCENE"),
                                 QStringLiteral("The scene file (.envscn)."));
    // No parser default: exec turns an unset --algo into ppo for rllib only, and into the "--algo
    // ... is needed" error otherwise.
    parser.addOption({QStringLiteral("algo"),
                      QStringLiteral("ppo, sac, or a Python file defining train(env) (with "
                                     "--engine rllib: ppo, the default)."),
                      QStringLiteral("ALGO")});
    parser.addOption({QStringLiteral("engine"),
                      QStringLiteral("sb3 (stable-baselines3, the default) or rllib (Ray's "
                                     "RLlib: --envs is the number of environment runners, "
                                     "default 2; saves an RLlib checkpoint, no run file)."),
                      QStringLiteral("ENGINE"), QStringLiteral("sb3")});
    parser.addOption({QStringLiteral("address"),
                      QStringLiteral("With --engine rllib: the Ray cluster to train on "
                                     "(ray://HOST:10001, HOST:6379 or auto; default: a local "
                                     "Ray instance started for the run)."),
                      QStringLiteral("ADDRESS")});
    parser.addOption({QStringLiteral("steps"),
                      QStringLiteral("Environment steps to train (default 100000)."),
                      QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption(
        {QStringLiteral("python"),
         QStringLiteral(
             "The Python interpreter (default: the first one found, as the editor finds them)."),
         QStringLiteral("PATH")});
    parser.addOption(
        {QStringLiteral("out"),
         QStringLiteral("Folder for the model and the saved run (default: the current folder)."),
         QStringLiteral("DIR"), QStringLiteral(".")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Random seed of the algorithm."),
                      QStringLiteral("S")});
    parser.addOption({QStringLiteral("envs"),
                      QStringLiteral("Environments trained side by side (default 8 for ppo, 1 "
                                     "otherwise); environment 0's episodes are recorded."),
                      QStringLiteral("N")});
    // A flag with no value: exec reads only whether it is set.
    parser.addOption({QStringLiteral("subprocess"),
                      QStringLiteral("Run the environments in worker processes.")});
    parser.addOption({QStringLiteral("threads"),
                      QStringLiteral("Threads torch may use (default 1; 0: torch's choice)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    // The default comes from trainingprogram::defaults(), so an unset --eval-every gives the same
    // interval as the options exec starts from.
    parser.addOption(
        {QStringLiteral("eval-every"),
         QStringLiteral("Evaluate on a separate environment every N steps (default 10000; 0: "
                        "never)."),
         QStringLiteral("N"), QString::number(trainingprogram::defaults().evaluationInterval)});
    parser.addOption({QStringLiteral("eval-episodes"),
                      QStringLiteral("Episodes of each evaluation (default 5)."),
                      QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("checkpoint-every"),
                      QStringLiteral("Save a checkpoint every N steps (default 20000; 0: never)."),
                      QStringLiteral("N"),
                      QString::number(trainingprogram::defaults().checkpointInterval)});
    parser.addOption({QStringLiteral("resume"),
                      QStringLiteral("Continue a saved model or checkpoint (.zip) of ppo or sac."),
                      QStringLiteral("MODEL")});
}

// The constructor is private, so this is the only way in; the command lives on the stack for one
// exec call, with no parent.
int TrainCommand::run(const QCommandLineParser &parser)
{
    TrainCommand command;
    return command.exec(parser);
}

// Returns 2 for a usage error, 1 for a failure before or during training, and otherwise what
// runEnded gives the loop: 0, 1, or 128 plus the signal number.
int TrainCommand::exec(const QCommandLineParser &parser)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    const QString engine = parser.value(QStringLiteral("engine"));
    const bool rllib = engine == QLatin1String("rllib");
    // With rllib and no --algo this is "ppo"; in every other case it is the raw value, which is
    // empty when --algo is unset.
    const QString algo = parser.isSet(QStringLiteral("algo")) || !rllib
                             ? parser.value(QStringLiteral("algo"))
                             : QStringLiteral("ppo");
    bool stepsOk = false;
    m_steps = parser.value(QStringLiteral("steps")).toLongLong(&stepsOk);
    // Starts true so that an unset seed passes the seed check below; an unset seed becomes -1.
    bool seedOk = true;
    const qint64 seed = parser.isSet(QStringLiteral("seed"))
                            ? parser.value(QStringLiteral("seed")).toLongLong(&seedOk)
                            : -1;
    // Any name ending in ".py" is taken as a training file, whatever its folder.
    const bool custom = algo.endsWith(QLatin1String(".py"));
    QString usage;
    // The first check that fails sets the usage error and skips the rest of the chain, so only one
    // error is reported: with no scene and "--engine foo", only "a scene file is needed" is
    // printed.
    if (positional.size() != 1)
        usage = positional.isEmpty() ? QStringLiteral("a scene file is needed")
                                     : QStringLiteral("only one scene file is taken");
    else if (engine != QLatin1String("sb3") && !rllib)
        usage = QStringLiteral("--engine takes sb3 or rllib, not '%1'").arg(engine);
    else if (rllib && algo != QLatin1String("ppo"))
        usage = QStringLiteral("--engine rllib trains ppo only, not '%1'").arg(algo);
    else if (!rllib && parser.isSet(QStringLiteral("address")))
        usage = QStringLiteral("--address is for --engine rllib");
    else if (rllib && parser.value(QStringLiteral("address")).trimmed().isEmpty()
             && parser.isSet(QStringLiteral("address")))
        usage =
            QStringLiteral("--address takes a Ray address (ray://HOST:PORT, HOST:PORT or auto)");
    else if (algo.isEmpty())
        usage = QStringLiteral("--algo ppo|sac|FILE.py is needed");
    else if (algo != QLatin1String("ppo") && algo != QLatin1String("sac")
             && !algo.endsWith(QLatin1String(".py")))
        usage = QStringLiteral("--algo takes ppo, sac or a Python file, not '%1'").arg(algo);
    else if (!stepsOk || !rangeOf(Setting::Steps).contains(m_steps))
        usage = QStringLiteral("--steps takes a positive whole number");
    else if (parser.isSet(QStringLiteral("seed"))
             && (!seedOk || !rangeOf(Setting::Seed).contains(seed)))
        usage = QStringLiteral("--seed takes a whole number from 0 to 4294967295");
    // Steps and seed replace the defaults here; seed is -1 when --seed is unset.
    trainingprogram::Options options = trainingprogram::defaults();
    options.steps = m_steps;
    options.seed = seed;
    // Each count option: its value when set, else the default's; a bad one makes the usage error.
    const auto count = [&](const char *name, Setting setting, qint64 fallback) {
        const QString option = QString::fromLatin1(name);
        if (!usage.isEmpty() || !parser.isSet(option))
            return fallback;
        bool ok = false;
        const qint64 value = parser.value(option).toLongLong(&ok);
        const Range range = rangeOf(setting);
        if (ok && range.contains(value))
            return value;
        // The message names the option's own range, taken from rangeOf(setting).least and most.
        usage = QStringLiteral("--%1 takes a whole number from %2 to %3")
                    .arg(option)
                    .arg(range.least)
                    .arg(range.most);
        return fallback;
    };
    // The order of these calls decides which bad option is reported when several are wrong: envs
    // first, checkpoint-every last.
    options.environments = int(count("envs", Setting::Environments, options.environments));
    options.threads = int(count("threads", Setting::Threads, options.threads));
    options.evaluationInterval =
        count("eval-every", Setting::EvaluationInterval, options.evaluationInterval);
    options.evaluationEpisodes =
        int(count("eval-episodes", Setting::EvaluationEpisodes, options.evaluationEpisodes));
    options.checkpointInterval =
        count("checkpoint-every", Setting::CheckpointInterval, options.checkpointInterval);
    options.subprocesses = parser.isSet(QStringLiteral("subprocess"));
    // Empty when --resume is unset, which the checks treat as no resuming.
    options.resumeFrom = parser.value(QStringLiteral("resume"));
    // Checked only when the options are otherwise valid; a training file is checked under the name
    // "custom", the name the request carries.
    const std::optional<Problem> problem =
        usage.isEmpty() ? trainingprogram::check(options, custom ? QStringLiteral("custom") : algo)
                        : std::nullopt;
    // Only this problem is a usage error (exit 2); a missing model to resume is reported below as
    // a failure (exit 1), and only for sb3 runs.
    if (problem && problem->kind == Problem::ResumeWithTrainingFile)
        usage = QStringLiteral("--resume continues ppo or sac, not a training file");
    if (usage.isEmpty() && rllib) {
        // Ray's runners are processes of their own, and RLlib keeps its own checkpoints.
        for (const char *name :
             {"subprocess", "resume", "eval-every", "eval-episodes", "checkpoint-every"}) {
            // Stops at the first of these options that is set, so one message names one option.
            if (parser.isSet(QString::fromLatin1(name))) {
                usage = QStringLiteral("--%1 is for --engine sb3").arg(QString::fromLatin1(name));
                break;
            }
        }
    }
    if (!usage.isEmpty()) {
        err << "qorv train: " << usage << "\nTry 'qorv train --help'.\n";
        // Exit code 2 marks a usage error, before anything is read or started.
        return 2;
    }
    // The rllib branch never reads the scene or looks for Python here; it passes the raw --python
    // and --out values on.
    if (rllib) {
        RllibTrainSettings settings;
        settings.scenePath = positional.first();
        settings.steps = m_steps;
        settings.seed = seed;
        // Runners take the environments count when it is above 0, else the default of
        // RllibTrainSettings.
        settings.runners = options.environments > 0 ? options.environments : settings.runners;
        settings.threads = options.threads;
        settings.python = parser.value(QStringLiteral("python"));
        settings.outDir = parser.value(QStringLiteral("out"));
        settings.address = parser.value(QStringLiteral("address")).trimmed();
        return RllibTrainCommand::run(settings);
    }
    // The training file is looked for only after every usage check has passed, so a missing file
    // is a failure (exit 1), not a usage error.
    if (custom && !QFileInfo(algo).isFile()) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Reading training file: %1 does not exist").arg(algo));
        return 1;
    }
    if (problem && problem->kind == Problem::ResumeMissing) {
        CommandLine::fail(kCommand, QStringLiteral("Reading the model to resume: %1 does not exist")
                                        .arg(options.resumeFrom));
        return 1;
    }
    // Made absolute against this process's current folder, so the path no longer depends on where
    // it is read from later.
    if (!options.resumeFrom.isEmpty())
        options.resumeFrom = QFileInfo(options.resumeFrom).absoluteFilePath();

    const QString scenePath = positional.first();
    QString error;
    // On failure the scene is null and error says why.
    const std::unique_ptr<Scene> scene = readSceneFile(scenePath, &error);
    if (!scene) {
        CommandLine::fail(kCommand, QStringLiteral("Reading scene: ") + error);
        return 1;
    }

    QString python = parser.value(QStringLiteral("python"));
    // Without --python the first discovered interpreter is used and printed with its version; with
    // --python the path must be an executable file.
    if (python.isEmpty()) {
        const QList<Interpreter> found = discoverInterpreters(DiscoveryOptions::fromEnvironment());
        if (found.isEmpty()) {
            CommandLine::fail(
                kCommand,
                QStringLiteral("Finding Python: no interpreter found; name one with --python"));
            return 1;
        }
        python = found.first().path;
        out << "Python: " << python << " (" << found.first().version << ")\n";
    } else if (!QFileInfo(python).isExecutable()) {
        CommandLine::fail(
            kCommand, QStringLiteral("Finding Python: %1 is not an executable file").arg(python));
        return 1;
    }

    TrainingRequest request;
    request.scenePath = scenePath;
    request.algorithm = custom ? QStringLiteral("custom") : algo;
    request.trainingFile = custom ? algo : QString();
    request.python = python;
    request.runsFolder = parser.value(QStringLiteral("out"));
    request.options = options;
    // Saving is required: when the run file cannot be created, notSaved ends the command with exit
    // code 1.
    request.savingRequired = true;

    QEventLoop loop;
    m_loop = &loop;
    // The code of a launch that ended before the loop ran (a scene without a script exports at
    // once), or -1.
    int early = -1;
    // An exit() made before loop.exec() runs does not stop the later exec, so a launch that ends
    // while launch() is still running is caught through early instead.
    const auto finish = [this, &early](int code) {
        early = code;
        m_loop->exit(code);
    };
    TrainingLauncher launcher(this);
    // A failure to start the run: the message is printed and the command ends with code 1.
    connect(&launcher, &TrainingLauncher::failed, this, [finish](const QString &message) {
        CommandLine::fail(kCommand, message);
        finish(1);
    });
    connect(
        &launcher, &TrainingLauncher::notSaved, this,
        [&launcher, finish](const QString &folder, const QString &error) {
            // An empty error means the folder could not be created; otherwise the run file named
            // by the launcher's paths could not.
            CommandLine::fail(
                kCommand,
                error.isEmpty()
                    ? QStringLiteral("Saving: cannot create the folder %1").arg(QDir(folder).path())
                    : QStringLiteral("Saving: cannot create %1: %2")
                          .arg(launcher.paths().runFile, error));
            finish(1);
        });
    // Watched once there is a run to stop: until then a signal ends the program as usual.
    std::unique_ptr<SignalWatcher> signals_;
    // Parented to this command; it only starts on the run's first data, so no progress line
    // appears while Python starts.
    m_progress = new QTimer(this);
    m_progress->setInterval(kProgressIntervalMs);
    connect(m_progress, &QTimer::timeout, this, &TrainCommand::printProgress);
    // Captures by reference: request, out, launcher and signals_ are exec's locals, and they stay
    // alive because exec waits in the loop until the run ends.
    connect(&launcher, &TrainingLauncher::runCreated, this, [&](Trainer *run) {
        m_run = run;
        run->setOpensWindow(false);
        // Only from here are SIGINT and SIGTERM caught and routed to stopOnSignal.
        signals_ = std::make_unique<SignalWatcher>();
        connect(signals_.get(), &SignalWatcher::received, this, &TrainCommand::stopOnSignal);
        // The options the run actually uses, resolved for its algorithm, give the environments
        // count, model path, run folder and resume path that the later output reports.
        m_options = trainingprogram::resolved(request.algorithm, run->options());
        m_modelPath = m_options.modelPath;
        // Restarting the clock on the first data makes steps/s count from when training produced
        // data, not from when Python was launched.
        connect(run, &Trainer::dataStarted, this, [this] {
            m_clock.start();
            m_progress->start();
        });
        connect(run, &Trainer::failed, this, [finish](const QString &message) {
            CommandLine::fail(kCommand, QStringLiteral("Training: ") + message);
            finish(1);
        });
        connect(run, &Trainer::ended, this, &TrainCommand::runEnded);
        connect(run, &Trainer::evaluated, this, [](const Evaluation &evaluation) {
            // Prints, for example, "evaluation at step 20000: return 1.50 ± 0.30 over 5 episodes".
            QTextStream(stdout) << "evaluation at step " << evaluation.step << ": return "
                                << QString::number(evaluation.mean, 'f', 2) << " ± "
                                << QString::number(evaluation.spread, 'f', 2) << " over "
                                << evaluation.episodes << " episodes" << Qt::endl;
        });
        // A built-in algorithm is shown upper-case ("PPO"); a training file is shown by the path
        // given.
        out << "Training " << (custom ? algo : algo.toUpper()) << " on "
            << QFileInfo(scenePath).fileName() << " for " << m_steps << " steps in "
            << m_options.environments << " environment" << (m_options.environments == 1 ? "" : "s")
            << (m_options.subprocesses ? " (worker processes)" : "") << "; saving the run to "
            << QDir::toNativeSeparators(launcher.paths().runFile) << "\n";
        if (!m_options.resumeFrom.isEmpty())
            out << "Continuing " << QDir::toNativeSeparators(m_options.resumeFrom) << "\n";
        out.flush();
        // Started here too, so the clock is valid even if the run ends before any data arrives.
        m_clock.start();
    });
    launcher.launch(scene.get(), request);
    // The launch already ended with a code, so the loop is never entered.
    if (early >= 0) {
        m_loop = nullptr;
        return early;
    }
    // Returns the code given by finish() or by runEnded.
    const int code = loop.exec();
    m_loop = nullptr;
    return code;
}

QString TrainCommand::progressText() const
{
    // m_run must be valid: printProgress and runEnded check it before calling this.
    const TrainingRecordReader &records = m_run->records();
    // Finished episodes only: the one under way has no return yet.
    const int finished = std::max(0, records.episodeCount() - 1);
    QString mean = QStringLiteral("-");
    if (finished > 0) {
        // With 24 finished, episodes 14 to 23 are averaged, 10 of them; with 3 finished, all 3.
        const int first = std::max(0, finished - kReturnWindow);
        double sum = 0;
        // Each episode's returns are summed over every reward component, so the mean is the mean
        // of total returns per episode.
        for (int e = first; e < finished; ++e) {
            for (int i = 0; i < records.rewardCount(); ++i)
                sum += records.episodeReturns(e)[i];
        }
        mean = QString::number(sum / (finished - first), 'f', 2);
    }
    // At least 1 ms, so steps/s never divides by zero right after the clock starts.
    const double seconds = std::max<qint64>(1, m_clock.elapsed()) / 1000.0;
    return QStringLiteral("steps %1/%2  episodes %3  mean return %4 (last %5)  %6 steps/s")
        .arg(totalSteps())
        .arg(m_steps)
        .arg(finished)
        .arg(mean)
        .arg(std::min(finished, kReturnWindow))
        .arg(qRound64(totalSteps() / seconds));
}

// With 500 steps recorded and 8 environments, this gives 4000.
qint64 TrainCommand::totalSteps() const
{
    // The environments step together: each has taken as many steps as environment 0 recorded.
    return m_run->records().stepCount() * m_options.environments;
}

void TrainCommand::printProgress()
{
    // m_run is a QPointer: null before runCreated and once the Trainer is destroyed.
    if (!m_run)
        return;
    QTextStream(stdout) << progressText() << Qt::endl;
}

void TrainCommand::stopOnSignal(int signalNumber)
{
    // Only the first signal after the run exists is acted on; later ones are ignored while
    // m_signal is set.
    if (!m_run || m_signal)
        return;
    // Kept for the summary, which names the signal, and for the exit code of 128 plus the number.
    m_signal = signalNumber;
    QTextStream(stderr) << "qorv train: " << signalName(signalNumber)
                        << " received; stopping the training and saving what it reached..."
                        << Qt::endl;
    // Blocks until the child has saved its model and gone (or was killed after the grace time).
    m_run->stop(kStopGraceMs);
}

void TrainCommand::runEnded(const QString &text)
{
    // A run that failed before any data reports through failed().
    if (!m_run || m_run->hasFailed() || !m_loop)
        return;
    // Stopped first, so no progress line is printed after the summary's own final one.
    m_progress->stop();
    QTextStream out(stdout);
    out << progressText() << "\n";
    // A model counts as saved only if its file exists; an empty model path means there is none to
    // report.
    const bool modelSaved = !m_modelPath.isEmpty() && QFileInfo::exists(m_modelPath);
    // After a signal the signal is named instead of the run's own end text.
    out << (m_signal ? QStringLiteral("Stopped by %1").arg(signalName(m_signal)) : text) << ": "
        << m_run->records().stepCount() << " steps in " << m_run->records().episodeCount()
        << " episodes of environment 0";
    if (m_options.environments > 1)
        out << " (" << totalSteps() << " steps in " << m_options.environments << " environments)";
    out << ", " << QString::number(m_clock.elapsed() / 1000.0, 'f', 1) << " s\n";
    if (modelSaved)
        out << "Model: " << QDir::toNativeSeparators(m_modelPath) << "\n";
    else if (!m_modelPath.isEmpty())
        out << "Model: not saved (the training program ended before saving it)\n";
    out << "Run: " << QDir::toNativeSeparators(m_run->savePath()) << "\n";
    out << "Logs: " << QDir::toNativeSeparators(m_options.runFolder) << "\n";
    out.flush();
    // A failed save of the run is reported but does not change the exit code.
    if (!m_run->saveError().isEmpty())
        CommandLine::fail(kCommand,
                          QStringLiteral("Saving the run stopped: ") + m_run->saveError());

    int code = 0;
    // Where SIGINT is 2 the code is 130, and where SIGTERM is 15 it is 143.
    if (m_signal)
        code = 128 + m_signal;
    else if (text != QLatin1String("Training finished")
             || (!m_modelPath.isEmpty() && !modelSaved)) {
        const QString tail = m_run->errorTail();
        CommandLine::fail(kCommand,
                          text + (tail.isEmpty() ? QString() : QStringLiteral("\n") + tail));
        code = 1;
    }
    // Ends exec's loop, which returns this code from exec.
    m_loop->exit(code);
}
