/*
 * Implements "qorv train". addOptions declares the options, and run parses them into Arguments,
 * rejects bad usage, then either hands the rllib engine's settings to RllibTrainCommand or trains
 * with sb3. Settings are layered in a fixed order: defaults, then a hyperparameter file, then the
 * explicit options, then each --set. For sb3, exec reads the scene, picks Python, launches the run
 * and blocks in a CommandSession's event loop. Handlers connected once the run exists print
 * progress, report failures and stop on SIGINT or SIGTERM, and runEnded prints the summary and
 * picks the exit code.
 */
#include "cli/traincommand.h"

#include "cli/commandinput.h"
#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "cli/pythonchoice.h"
#include "cli/rllibtraincommand.h"
#include "scene/scene.h"
#include "training/hyperparameterfile.h"
#include "training/hyperparameters.h"
#include "training/runfile.h"
#include "training/trainer.h"
#include "training/traininglauncher.h"
#include "training/trainingprogress.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <memory>
#include <optional>

namespace {

using trainingprogram::Problem;
using trainingprogram::Range;
using trainingprogram::rangeOf;
using trainingprogram::Setting;

// Names the command in every failure message and in the session.
const QString kCommand = QStringLiteral("train");

// The count options, in the order their errors are reported, with the settings they give.
struct CountOption
{
    const char *name;
    Setting setting;
};
// The order matters twice: parse appends each given name to 'given' in this order, and
// usageProblem reports only the first unreadable count of this list.
constexpr CountOption kCounts[] = {
    {"envs", Setting::Environments},
    {"threads", Setting::Threads},
    {"eval-every", Setting::EvaluationInterval},
    {"eval-episodes", Setting::EvaluationEpisodes},
    {"checkpoint-every", Setting::CheckpointInterval},
};

// Only settings listed in kCounts are handled; any other setting falls to the default branch and
// leaves options unchanged.
void setCount(trainingprogram::Options &options, Setting setting, qint64 value)
{
    switch (setting) {
    case Setting::Environments:
        options.environments = int(value);
        break;
    case Setting::Threads:
        options.threads = int(value);
        break;
    case Setting::EvaluationInterval:
        options.evaluationInterval = value;
        break;
    case Setting::EvaluationEpisodes:
        options.evaluationEpisodes = int(value);
        break;
    case Setting::CheckpointInterval:
        options.checkpointInterval = value;
        break;
    default:
        break;
    }
}

} // namespace

TrainCommand::TrainCommand(QObject *parent)
    : QObject(parent)
{}

QString TrainCommand::description()
{
    return QStringLiteral(
        "Train an agent on a scene without a display; save the model and the run.");
}

void TrainCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("SCENE"),
                                 QStringLiteral("The scene file (.envscn)."));
    // No parser default: without --algo the value is empty, and parse chooses ppo only for rllib.
    parser.addOption({QStringLiteral("algo"),
                      QStringLiteral("ppo, sac, or a Python file defining train(env) (with "
                                     "--engine rllib: ppo, the default)."),
                      QStringLiteral("ALGO")});
    // With the default "sb3", value("engine") is empty only when an empty engine is given
    // explicitly, and usageProblem rejects that.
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
    // No parser default, so without --envs options.environments keeps the value from defaults() or
    // from the settings file.
    parser.addOption({QStringLiteral("envs"),
                      QStringLiteral("Environments trained side by side (default 8 for ppo, 1 "
                                     "otherwise); environment 0's episodes are recorded."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("subprocess"),
                      QStringLiteral("Run the environments in worker processes.")});
    parser.addOption({QStringLiteral("threads"),
                      QStringLiteral("Threads torch may use (default 1; 0: torch's choice)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    // The default text comes from defaults(), so the help shows the value that parse starts from.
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
    parser.addOption({QStringLiteral("hyperparams"),
                      QStringLiteral("A settings file (.yml) with an entry named after the scene "
                                     "or 'default' (default: SCENE.ALGO.yml or SCENE.yml beside "
                                     "the scene, when there is one)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("set"),
                      QStringLiteral("Set a hyperparameter, e.g. learning_rate=lin_0.001 or "
                                     "normalize=true; repeatable, and wins over the settings "
                                     "file and the options above."),
                      QStringLiteral("KEY=VALUE")});
    parser.addOption({QStringLiteral("resume"),
                      QStringLiteral("Continue a saved model or checkpoint (.zip) of ppo or sac."),
                      QStringLiteral("MODEL")});
}

int TrainCommand::run(const QCommandLineParser &parser)
{
    // Usage problems are reported before any scene is read or any Python interpreter is looked
    // for.
    Arguments arguments = parse(parser);
    if (const QString usage = usageProblem(arguments); !usage.isEmpty()) {
        QTextStream(stderr) << "qorv train: " << usage << "\nTry 'qorv train --help'.\n";
        return CommandSession::kWrongUsage;
    }
    if (arguments.rllib) {
        RllibTrainSettings settings;
        settings.scenePath = arguments.scenePath;
        settings.steps = arguments.options.steps;
        settings.seed = arguments.options.seed;
        // A count of 0 or less keeps RllibTrainSettings' own 2 runners.
        settings.runners =
            arguments.options.environments > 0 ? arguments.options.environments : settings.runners;
        settings.threads = arguments.options.threads;
        settings.python = arguments.python;
        settings.outDir = arguments.outDir;
        // Trimmed, as usageProblem trimmed it when checking for an empty address, so the spaces
        // around it do not reach Ray.
        settings.address = arguments.address.trimmed();
        return RllibTrainCommand::run(settings);
    }
    // exec blocks until the run ends, so a command object on the stack lives long enough for every
    // handler connected to it.
    TrainCommand command;
    return command.exec(arguments);
}

TrainCommand::Arguments TrainCommand::parse(const QCommandLineParser &parser)
{
    Arguments arguments;
    arguments.positional = parser.positionalArguments();
    // value(0) is empty when no scene was given; usageProblem reports the wrong count from
    // positional in that case.
    arguments.scenePath = arguments.positional.value(0);
    arguments.engine = parser.value(QStringLiteral("engine"));
    arguments.rllib = arguments.engine == QLatin1String("rllib");
    // For sb3 the algorithm is whatever --algo gave, possibly empty, which usageProblem rejects;
    // for rllib without --algo it is ppo.
    arguments.algorithm = parser.isSet(QStringLiteral("algo")) || !arguments.rllib
                              ? parser.value(QStringLiteral("algo"))
                              : QStringLiteral("ppo");
    // Kept apart from the value, so that an explicit blank --address can be told from no --address
    // at all.
    arguments.addressSet = parser.isSet(QStringLiteral("address"));
    arguments.address = parser.value(QStringLiteral("address"));
    arguments.python = parser.value(QStringLiteral("python"));
    arguments.outDir = parser.value(QStringLiteral("out"));

    trainingprogram::Options &options = arguments.options;
    options = trainingprogram::defaults();
    // The settings file first, the options over it, then --set over everything.
    arguments.hyperparameterFile =
        parser.isSet(QStringLiteral("hyperparams"))
            ? parser.value(QStringLiteral("hyperparams"))
            : hyperparameterfile::besideScene(arguments.scenePath, arguments.algorithm);
    // Applied only for sb3 with ppo or sac. A problem in the file is kept in fileProblem and
    // reported by exec as a failure, not as a usage error.
    if (!arguments.hyperparameterFile.isEmpty() && !arguments.rllib && !arguments.isCustom())
        arguments.fileProblem = hyperparameterfile::apply(
            arguments.hyperparameterFile, QFileInfo(arguments.scenePath).completeBaseName(),
            arguments.algorithm, options);
    // ok starts true, so an unset --steps counts as readable; every later toLongLong overwrites
    // it.
    bool ok = true;
    if (parser.isSet(QStringLiteral("steps")))
        options.steps = parser.value(QStringLiteral("steps")).toLongLong(&ok);
    if (!ok)
        arguments.unreadable.insert(Setting::Steps);
    if (parser.isSet(QStringLiteral("seed"))) {
        options.seed = parser.value(QStringLiteral("seed")).toLongLong(&ok);
        // A given seed is never "none", whatever it reads as.
        if (!ok || options.seed < 0) {
            arguments.unreadable.insert(Setting::Seed);
            // Set back to none, so usageProblem's range check skips it and only the unreadable
            // mark reports it.
            options.seed = -1;
        }
    }
    for (const CountOption &count : kCounts) {
        const QString name = QString::fromLatin1(count.name);
        if (!parser.isSet(name))
            continue;
        // Recorded as given even when unreadable, so the rllib check in usageProblem still sees
        // it.
        arguments.given.append(name);
        const qint64 value = parser.value(name).toLongLong(&ok);
        // A bad value leaves the field at its earlier value and marks the setting unreadable, and
        // usageProblem reports it.
        if (!ok || !rangeOf(count.setting).contains(value)) {
            arguments.unreadable.insert(count.setting);
            continue;
        }
        setCount(options, count.setting, value);
    }
    options.subprocesses = parser.isSet(QStringLiteral("subprocess"));
    if (options.subprocesses)
        arguments.given.append(QStringLiteral("subprocess"));
    // Empty when --resume is absent, which exec treats as starting afresh.
    options.resumeFrom = parser.value(QStringLiteral("resume"));
    if (parser.isSet(QStringLiteral("resume")))
        arguments.given.append(QStringLiteral("resume"));
    for (const char *name : {"hyperparams", "set"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            arguments.given.append(QString::fromLatin1(name));
    }
    // Each --set is applied in the order given, so a later one for the same key wins, and only the
    // first problem is kept. equals <= 0 also rejects '=VALUE', which has an empty key.
    for (const QString &setting : parser.values(QStringLiteral("set"))) {
        const qsizetype equals = setting.indexOf(u'=');
        const QString problem =
            equals <= 0
                ? QStringLiteral("takes KEY=VALUE, not '%1'").arg(setting)
                : hyperparameters::apply(arguments.algorithm, options,
                                         setting.left(equals).trimmed(), setting.mid(equals + 1));
        if (!problem.isEmpty() && arguments.setProblem.isEmpty())
            arguments.setProblem = problem;
    }
    return arguments;
}

// Checks run in a fixed order and the first problem found is returned, so a wrong engine is
// reported before a bad --steps. An empty result means the arguments can be used.
QString TrainCommand::usageProblem(const Arguments &arguments)
{
    const QString &algo = arguments.algorithm;
    if (arguments.positional.size() != 1)
        return arguments.positional.isEmpty() ? QStringLiteral("a scene file is needed")
                                              : QStringLiteral("only one scene file is taken");
    if (arguments.engine != QLatin1String("sb3") && !arguments.rllib)
        return QStringLiteral("--engine takes sb3 or rllib, not '%1'").arg(arguments.engine);
    if (arguments.rllib && algo != QLatin1String("ppo"))
        return QStringLiteral("--engine rllib trains ppo only, not '%1'").arg(algo);
    if (!arguments.rllib && arguments.addressSet)
        return QStringLiteral("--address is for --engine rllib");
    // A blank --address is rejected here rather than passed to Ray.
    if (arguments.rllib && arguments.addressSet && arguments.address.trimmed().isEmpty())
        return QStringLiteral("--address takes a Ray address (ray://HOST:PORT, HOST:PORT or auto)");
    if (algo.isEmpty())
        return QStringLiteral("--algo ppo|sac|FILE.py is needed");
    if (algo != QLatin1String("ppo") && algo != QLatin1String("sac") && !arguments.isCustom())
        return QStringLiteral("--algo takes ppo, sac or a Python file, not '%1'").arg(algo);

    // A training file refuses --hyperparams and --set before its --set problems could be reported
    // below.
    if (arguments.isCustom()) {
        for (const char *name : {"hyperparams", "set"}) {
            if (arguments.given.contains(QString::fromLatin1(name)))
                return QStringLiteral("--%1 is for ppo and sac; a training file builds its own "
                                      "model")
                    .arg(QString::fromLatin1(name));
        }
    }
    // For rllib any --set is rejected further down as an sb3-only option, so its parse problem is
    // not reported.
    if (!arguments.rllib && !arguments.setProblem.isEmpty())
        return QStringLiteral("--set ") + arguments.setProblem;

    const trainingprogram::Options &options = arguments.options;
    if (arguments.unreadable.contains(Setting::Steps)
        || !rangeOf(Setting::Steps).contains(options.steps))
        return QStringLiteral("--steps takes a positive whole number");
    // A seed of -1 means none and passes; a given negative seed is caught by its unreadable mark.
    if (arguments.unreadable.contains(Setting::Seed)
        || (options.seed >= 0 && !rangeOf(Setting::Seed).contains(options.seed)))
        return QStringLiteral("--seed takes a whole number from 0 to 4294967295");
    // Only the first unreadable count in kCounts order is reported, with its accepted range.
    for (const CountOption &count : kCounts) {
        if (!arguments.unreadable.contains(count.setting))
            continue;
        const Range range = rangeOf(count.setting);
        return QStringLiteral("--%1 takes a whole number from %2 to %3")
            .arg(QString::fromLatin1(count.name))
            .arg(range.least)
            .arg(range.most);
    }
    // Only a resume from a training file is a usage problem here; exec reports a missing resume
    // file itself.
    const std::optional<Problem> problem =
        trainingprogram::check(options, arguments.algorithmKey());
    if (problem && problem->kind == Problem::ResumeWithTrainingFile)
        return QStringLiteral("--resume continues ppo or sac, not a training file");
    if (arguments.rllib) {
        // Ray's runners are processes of their own, and RLlib keeps its own checkpoints.
        for (const char *name : {"subprocess", "resume", "eval-every", "eval-episodes",
                                 "checkpoint-every", "hyperparams", "set"}) {
            if (arguments.given.contains(QString::fromLatin1(name)))
                return QStringLiteral("--%1 is for --engine sb3").arg(QString::fromLatin1(name));
        }
    }
    return QString();
}

// Arguments arrive by value, so exec can make the resume path absolute in its own copy.
int TrainCommand::exec(Arguments arguments)
{
    QTextStream out(stdout);
    const QString &algo = arguments.algorithm;
    const bool custom = arguments.isCustom();
    trainingprogram::Options &options = arguments.options;
    if (custom && !QFileInfo(algo).isFile()) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Reading training file: %1 does not exist").arg(algo));
        return CommandSession::kFailed;
    }
    // A hyperparameter file that parse could not apply stops the command here.
    if (!arguments.fileProblem.isEmpty()) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Reading hyperparameters: ") + arguments.fileProblem);
        return CommandSession::kFailed;
    }
    const std::optional<Problem> problem =
        trainingprogram::check(options, arguments.algorithmKey());
    if (problem && problem->kind == Problem::ResumeMissing) {
        CommandLine::fail(kCommand, QStringLiteral("Reading the model to resume: %1 does not exist")
                                        .arg(options.resumeFrom));
        return CommandSession::kFailed;
    }
    // Made absolute, so the path no longer depends on the current folder of whichever process
    // reads it.
    if (!options.resumeFrom.isEmpty())
        options.resumeFrom = QFileInfo(options.resumeFrom).absoluteFilePath();

    const QString &scenePath = arguments.scenePath;
    QString error;
    const std::unique_ptr<Scene> scene = readSceneFile(scenePath, &error);
    if (!scene) {
        CommandLine::fail(kCommand, QStringLiteral("Reading scene: ") + error);
        return CommandSession::kFailed;
    }

    pythonchoice::Choice chosen;
    if (!pythonchoice::choose(arguments.python, &chosen, &error)) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    const QString python = chosen.path;
    // The interpreter line is printed only when choose reports a version.
    if (!chosen.foundVersion.isEmpty())
        out << "Python: " << python << " (" << chosen.foundVersion << ")\n";

    TrainingRequest request;
    request.scenePath = scenePath;
    request.algorithm = arguments.algorithmKey();
    request.trainingFile = custom ? algo : QString();
    request.python = python;
    request.runsFolder = arguments.outDir;
    request.options = options;
    request.savingRequired = true;
    // The step budget, kept for the progress lines and the summary after the run.
    m_steps = options.steps;

    // The session and the launcher live on exec's stack and the handlers capture them by
    // reference. This holds because session.exec blocks until the run ends, and m_session is
    // cleared afterwards.
    CommandSession session(kCommand);
    m_session = &session;
    TrainingLauncher launcher(this);
    connect(&launcher, &TrainingLauncher::failed, &session,
            [&session](const QString &message) { session.fail(message); });
    connect(
        &launcher, &TrainingLauncher::notSaved, &session,
        [&launcher, &session](const QString &folder, const QString &error) {
            // An empty error means the run's folder could not be created; otherwise the run file
            // is named along with the error.
            session.fail(
                error.isEmpty()
                    ? QStringLiteral("Saving: cannot create the folder %1").arg(QDir(folder).path())
                    : QStringLiteral("Saving: cannot create %1: %2")
                          .arg(launcher.paths().runFile, error));
        });
    // Runs once the launcher has a Trainer. It captures request, algo, custom, scenePath, out,
    // launcher and session by reference, all of which outlive the event loop.
    connect(&launcher, &TrainingLauncher::runCreated, this, [&](Trainer *run) {
        m_run = run;
        run->setOpensWindow(false);
        // Options as the run resolved them, such as the environment count actually used; the
        // summary and progress read these rather than the requested ones.
        m_options = trainingprogram::resolved(request.algorithm, run->options());
        m_modelPath = m_options.modelPath;
        m_algorithmKey = request.algorithm;
        // Built-in algorithms are shown upper-cased (ppo as PPO); a training file is shown by its
        // path as given.
        m_algorithmName = custom ? algo : algo.toUpper();
        // Watched once there is a run to stop: until then a signal ends the program as usual.
        session.watchSignals(
            QStringLiteral("stopping the training and saving what it reached..."),
            [this] { return !m_run.isNull(); },
            // Blocks until the child has saved its model and gone (or was killed after the
            // grace time).
            [this] { m_run->stop(kStopGraceMs); });
        // The clock restarts at the first data, so the speed does not count the start-up time; the
        // progress line is printed only while m_run is set.
        connect(run, &Trainer::dataStarted, this, [this] {
            m_session->clock().start();
            m_session->startProgress([this] { return m_run ? progressText() : QString(); });
        });
        connect(run, &Trainer::failed, &session, [&session](const QString &message) {
            // A stop names itself as the end of a run does; other failures get their stage.
            session.fail(message.startsWith(QLatin1String("Training stopped"))
                             ? message
                             : QStringLiteral("Training: ") + message);
        });
        // runEnded prints the summary and ends the session with the exit code.
        connect(run, &Trainer::ended, this, &TrainCommand::runEnded);
        connect(run, &Trainer::evaluated, this, [](const Evaluation &evaluation) {
            QTextStream(stdout) << "evaluation at step " << evaluation.step << ": return "
                                << QString::number(evaluation.mean, 'f', 2) << " ± "
                                << QString::number(evaluation.spread, 'f', 2) << " over "
                                << evaluation.episodes << " episodes" << Qt::endl;
        });
        // For example "Training PPO on cart.envscn for 100000 steps in 8 environments; saving the
        // run to ...", and "1 environment" without the plural s.
        out << "Training " << (custom ? algo : algo.toUpper()) << " on "
            << QFileInfo(scenePath).fileName() << " for " << m_steps << " steps in "
            << m_options.environments << " environment" << (m_options.environments == 1 ? "" : "s")
            << (m_options.subprocesses ? " (worker processes)" : "") << "; saving the run to "
            << QDir::toNativeSeparators(launcher.paths().runFile) << "\n";
        if (!m_options.hyperparameterFile.isEmpty())
            out << "Hyperparameters: " << QDir::toNativeSeparators(m_options.hyperparameterFile)
                << "\n";
        if (!m_options.resumeFrom.isEmpty())
            out << "Continuing " << QDir::toNativeSeparators(m_options.resumeFrom) << "\n";
        out.flush();
        // Started here so that elapsed time covers setup until dataStarted restarts it.
        session.clock().start();
    });
    launcher.launch(scene.get(), request);
    // Blocks until the session is ended with finish or fail, and returns the exit code they set.
    const int code = session.exec();
    m_session = nullptr;
    return code;
}

// Needs both m_run and m_session set: the progress lambda checks m_run, and runEnded checks both
// before calling this.
TrainingProgress TrainCommand::progress() const
{
    return TrainingProgress::of(m_run->records(), m_options.environments, m_steps,
                                m_session->clock().elapsed());
}

QString TrainCommand::progressText()
{
    const TrainingProgress now = progress();
    QString line = CommandSession::progressLine(now.steps, now.budget, now.episodes, now.meanText(),
                                                now.window, now.stepsPerSecond);
    // No steps come while PPO updates its policy after each rollout; the speed counts that time
    // too, and so falls until the next rollout.
    if (now.steps == m_stepsAtLastLine && now.steps > 0 && now.steps < now.budget)
        line += QStringLiteral("  (updating the model)");
    // Remembered so the next call can tell whether steps have moved since this line.
    m_stepsAtLastLine = now.steps;
    return line;
}

// Counts the steps of all environments, as TrainingProgress computes them, whereas
// records().stepCount() counts environment 0 only.
qint64 TrainCommand::totalSteps() const
{
    return progress().steps;
}

void TrainCommand::runEnded(const QString &text)
{
    // A run that failed before any data reports through failed().
    if (!m_run || m_run->hasFailed() || !m_session)
        return;
    // Progress stops first, so the final line printed below is the last one.
    m_session->stopProgress();
    QTextStream out(stdout);
    // No step count equals -1, so the final line never carries "(updating the model)".
    m_stepsAtLastLine = -1;
    out << progressText() << "\n";
    // Nonzero when a signal stopped the run; it then picks the stop text and the exit code.
    const int signal = m_session->stopSignal();
    // The model counts as saved only if its file exists now, whatever the run reports.
    const bool modelSaved = !m_modelPath.isEmpty() && QFileInfo::exists(m_modelPath);
    const int episodes = m_run->records().episodeCount();
    out << (signal ? m_session->stoppedText() : text) << ": " << m_run->records().stepCount()
        << " steps in " << episodes << (episodes == 1 ? " episode" : " episodes")
        << " of environment 0";
    if (m_options.environments > 1)
        out << " (" << totalSteps() << " steps in " << m_options.environments << " environments)";
    out << ", " << QString::number(m_session->clock().elapsed() / 1000.0, 'f', 1) << " s\n";
    const qint64 round = trainingprogram::stepsPerRound(m_algorithmKey, m_options);
    // Training proceeds in whole rounds, so a finished run can pass the budget. For example,
    // rounds of 4096 steps with a budget of 10000 end at 12288 steps, and this line explains the
    // extra 2288.
    if (m_run->outcome() == RunOutcome::Finished && round > 1 && totalSteps() > m_steps)
        out << "The budget of " << m_steps << " steps was passed: " << m_algorithmName
            << (m_algorithmKey == QLatin1String("ppo")
                    ? QStringLiteral(" learns from whole rollouts of %1 steps").arg(round)
                    : QStringLiteral(" steps all %1 environments at once").arg(round))
            << "\n";
    if (modelSaved)
        out << "Model: " << QDir::toNativeSeparators(m_modelPath) << "\n";
    else if (!m_modelPath.isEmpty())
        out << "Model: not saved (the training program ended before saving it)\n";
    out << "Run: " << QDir::toNativeSeparators(m_run->savePath()) << "\n";
    out << "Logs: " << QDir::toNativeSeparators(m_options.runFolder) << "\n";
    out.flush();
    // A save error is reported but does not by itself change the exit code.
    if (!m_run->saveError().isEmpty())
        CommandLine::fail(kCommand,
                          QStringLiteral("Saving the run stopped: ") + m_run->saveError());

    if (signal) {
        // 128 plus the signal's number, so SIGINT (2) ends with 130.
        m_session->finish(128 + signal);
    } else if (m_run->outcome() != RunOutcome::Finished
               || (!m_modelPath.isEmpty() && !modelSaved)) {
        // A run that did not finish, or that should have saved a model and did not, fails with the
        // run's text and its error tail.
        const QString tail = m_run->errorTail();
        m_session->fail(text + (tail.isEmpty() ? QString() : QStringLiteral("\n") + tail));
    } else {
        m_session->finish(CommandSession::kDone);
    }
}
