#include "app/traincommand.h"

#include "app/commandinput.h"
#include "app/commandline.h"
#include "app/rllibtraincommand.h"
#include "app/signalwatcher.h"
#include "python/interpreterdiscovery.h"
#include "scene/scene.h"
#include "training/runfile.h"
#include "training/trainer.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

const QString kCommand = QStringLiteral("train");
// The mean return is taken over this many of the last finished episodes.
constexpr int kReturnWindow = 10;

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
    parser.addOption({QStringLiteral("algo"),
                      QStringLiteral("ppo, sac, or a Python file defining train(env) (with "
                                     "--engine rllib: ppo, the default)."),
                      QStringLiteral("ALGO")});
    parser.addOption({QStringLiteral("engine"),
                      QStringLiteral("sb3 (stable-baselines3, the default) or rllib (Ray's "
                                     "RLlib; saves an RLlib checkpoint, no run file)."),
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
}

int TrainCommand::run(const QCommandLineParser &parser)
{
    TrainCommand command;
    return command.exec(parser);
}

int TrainCommand::exec(const QCommandLineParser &parser)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    const QString engine = parser.value(QStringLiteral("engine"));
    const bool rllib = engine == QLatin1String("rllib");
    const QString algo = parser.isSet(QStringLiteral("algo")) || !rllib
                             ? parser.value(QStringLiteral("algo"))
                             : QStringLiteral("ppo");
    bool stepsOk = false;
    m_steps = parser.value(QStringLiteral("steps")).toLongLong(&stepsOk);
    bool seedOk = true;
    const qint64 seed = parser.isSet(QStringLiteral("seed"))
                            ? parser.value(QStringLiteral("seed")).toLongLong(&seedOk)
                            : -1;
    QString usage;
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
        usage = QStringLiteral("--address takes a Ray address (ray://HOST:PORT, HOST:PORT or auto)");
    else if (algo.isEmpty())
        usage = QStringLiteral("--algo ppo|sac|FILE.py is needed");
    else if (algo != QLatin1String("ppo") && algo != QLatin1String("sac")
             && !algo.endsWith(QLatin1String(".py")))
        usage = QStringLiteral("--algo takes ppo, sac or a Python file, not '%1'").arg(algo);
    else if (!stepsOk || m_steps <= 0)
        usage = QStringLiteral("--steps takes a positive whole number");
    else if (parser.isSet(QStringLiteral("seed")) && (!seedOk || seed < 0 || seed > 0xffffffffLL))
        usage = QStringLiteral("--seed takes a whole number from 0 to 4294967295");
    if (!usage.isEmpty()) {
        err << "qorv train: " << usage << "\nTry 'qorv train --help'.\n";
        return 2;
    }
    if (rllib) {
        RllibTrainSettings settings;
        settings.scenePath = positional.first();
        settings.steps = m_steps;
        settings.seed = seed;
        settings.python = parser.value(QStringLiteral("python"));
        settings.outDir = parser.value(QStringLiteral("out"));
        settings.address = parser.value(QStringLiteral("address")).trimmed();
        return RllibTrainCommand::run(settings);
    }
    const bool custom = algo.endsWith(QLatin1String(".py"));
    if (custom && !QFileInfo(algo).isFile()) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Reading training file: %1 does not exist").arg(algo));
        return 1;
    }

    const QString scenePath = positional.first();
    QString error;
    const std::unique_ptr<Scene> scene = readSceneFile(scenePath, &error);
    if (!scene) {
        CommandLine::fail(kCommand, QStringLiteral("Reading scene: ") + error);
        return 1;
    }

    QString python = parser.value(QStringLiteral("python"));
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

    SceneExport result;
    if (!exportSceneNow(scene.get(), &result, &error)) {
        CommandLine::fail(kCommand, error);
        return 1;
    }

    const QDir outDir(parser.value(QStringLiteral("out")));
    if (!QDir().mkpath(outDir.path())) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Saving: cannot create the folder %1").arg(outDir.path()));
        return 1;
    }
    const QString runName =
        runfile::fileNameFor(QFileInfo(scenePath).fileName(), QDateTime::currentDateTime());
    const QString runPath = QDir::cleanPath(outDir.absoluteFilePath(runName));
    if (!custom)
        m_modelPath = runPath.left(runPath.size() - qsizetype(sizeof runfile::kSuffix))
                      + QStringLiteral(".zip");

    auto *run =
        new Trainer(python, result.module, recordLayoutOf(result.meta),
                    custom ? QStringLiteral("custom") : algo, custom ? algo : QString(), this);
    m_run = run;
    run->setOpensWindow(false);
    trainingprogram::Options options;
    options.steps = m_steps;
    options.seed = seed;
    options.modelPath = m_modelPath;
    run->setOptions(options);
    if (!run->saveTo(runPath, QFileInfo(scenePath).fileName(), &error)) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Saving: cannot create %1: %2").arg(runPath, error));
        return 1;
    }

    QEventLoop loop;
    m_loop = &loop;
    SignalWatcher signals_;
    connect(&signals_, &SignalWatcher::received, this, &TrainCommand::stopOnSignal);
    m_progress = new QTimer(this);
    m_progress->setInterval(kProgressIntervalMs);
    connect(m_progress, &QTimer::timeout, this, &TrainCommand::printProgress);
    connect(run, &Trainer::dataStarted, this, [this] {
        m_clock.start();
        m_progress->start();
    });
    connect(run, &Trainer::failed, this, [this](const QString &message) {
        CommandLine::fail(kCommand, QStringLiteral("Training: ") + message);
        m_loop->exit(1);
    });
    connect(run, &Trainer::ended, this, &TrainCommand::runEnded);
    out << "Training " << (custom ? algo : algo.toUpper()) << " on "
        << QFileInfo(scenePath).fileName() << " for " << m_steps << " steps; saving the run to "
        << QDir::toNativeSeparators(runPath) << "\n";
    out.flush();
    m_clock.start();
    run->start();
    const int code = loop.exec();
    m_loop = nullptr;
    return code;
}

QString TrainCommand::progressText() const
{
    const TrainingRecordReader &records = m_run->records();
    // Finished episodes only: the one under way has no return yet.
    const int finished = std::max(0, records.episodeCount() - 1);
    QString mean = QStringLiteral("-");
    if (finished > 0) {
        const int first = std::max(0, finished - kReturnWindow);
        double sum = 0;
        for (int e = first; e < finished; ++e) {
            for (int i = 0; i < records.rewardCount(); ++i)
                sum += records.episodeReturns(e)[i];
        }
        mean = QString::number(sum / (finished - first), 'f', 2);
    }
    const double seconds = std::max<qint64>(1, m_clock.elapsed()) / 1000.0;
    return QStringLiteral("steps %1/%2  episodes %3  mean return %4 (last %5)  %6 steps/s")
        .arg(records.stepCount())
        .arg(m_steps)
        .arg(finished)
        .arg(mean)
        .arg(std::min(finished, kReturnWindow))
        .arg(qRound64(records.stepCount() / seconds));
}

void TrainCommand::printProgress()
{
    if (!m_run)
        return;
    QTextStream(stdout) << progressText() << Qt::endl;
}

void TrainCommand::stopOnSignal(int signalNumber)
{
    if (!m_run || m_signal)
        return;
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
    m_progress->stop();
    QTextStream out(stdout);
    out << progressText() << "\n";
    const bool modelSaved = !m_modelPath.isEmpty() && QFileInfo::exists(m_modelPath);
    out << (m_signal ? QStringLiteral("Stopped by %1").arg(signalName(m_signal)) : text) << ": "
        << m_run->records().stepCount() << " steps in " << m_run->records().episodeCount()
        << " episodes, " << QString::number(m_clock.elapsed() / 1000.0, 'f', 1) << " s\n";
    if (modelSaved)
        out << "Model: " << QDir::toNativeSeparators(m_modelPath) << "\n";
    else if (!m_modelPath.isEmpty())
        out << "Model: not saved (the training program ended before saving it)\n";
    out << "Run: " << QDir::toNativeSeparators(m_run->savePath()) << "\n";
    out.flush();
    if (!m_run->saveError().isEmpty())
        CommandLine::fail(kCommand,
                          QStringLiteral("Saving the run stopped: ") + m_run->saveError());

    int code = 0;
    if (m_signal)
        code = 128 + m_signal;
    else if (text != QLatin1String("Training finished")
             || (!m_modelPath.isEmpty() && !modelSaved)) {
        const QString tail = m_run->errorTail();
        CommandLine::fail(kCommand,
                          text + (tail.isEmpty() ? QString() : QStringLiteral("\n") + tail));
        code = 1;
    }
    m_loop->exit(code);
}
