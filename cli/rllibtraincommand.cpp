/*
 * Trains PPO with RLlib through a Python driver. exec() finds an interpreter with Ray and exports
 * the scene as a package into a short temporary folder. It copies the driver script there and runs
 * it with its settings as one JSON argument. Output chunks reach readOutput, which splits them
 * into lines and passes markers to handleEvent; that updates steps, episodes, checkpoint state and
 * the first error. driverEnded runs at most once when the runner finishes or fails, or when the
 * stop grace runs out, and it sets the exit code. The temporary folder is removed when exec
 * returns.
 */
#include "cli/rllibtraincommand.h"

#include "cli/commandinput.h"
#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "core/filewriter.h"
#include "export/packageexport.h"
#include "python/interpreterdiscovery.h"
#include "python/pythonrunner.h"
#include "scene/scene.h"
#include "training/runoutcome.h"
#include "training/runpaths.h"
#include "training/trainingmarker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

const QString kCommand = QStringLiteral("train");
// Names inside the private folder; the package folder's name is what the workers import.
const QString kPackage = QStringLiteral("qorvscene");
const QString kModule = QStringLiteral("scene");
const QString kClass = QStringLiteral("QorvSceneEnv");
// A line of the driver's output longer than this is no event of ours and is dropped.
constexpr qsizetype kMaxLine = 1024 * 1024;
// The last 64 KiB of the driver's stderr is kept to show when training fails.
constexpr qsizetype kErrorTailBytes = 64 * 1024;
constexpr int kProbeTimeoutMs = 15000;

// True when python finds the ray package (looked up only: importing Ray takes seconds).
bool hasRay(const QString &python)
{
    // A path that is not executable is rejected without starting a process.
    if (!QFileInfo(python).isExecutable())
        return false;
    PythonJob job;
    job.interpreter = python;
    // Runs in isolated mode (-I) and exits 0 when ray can be found and 3 otherwise.
    job.arguments = {QStringLiteral("-I"), QStringLiteral("-c"),
                     QStringLiteral("import importlib.util, sys\n"
                                    "sys.exit(0 if importlib.util.find_spec('ray') else 3)")};
    job.timeoutMs = kProbeTimeoutMs;
    job.ownProcessGroup = true;
    PythonRunner runner;
    QEventLoop loop;
    bool found = false;
    // Only finished sets found; failed quits the loop with found still false.
    QObject::connect(&runner, &PythonRunner::finished, &loop, [&] {
        found = true;
        loop.quit();
    });
    QObject::connect(&runner, &PythonRunner::failed, &loop, &QEventLoop::quit);
    runner.start(job);
    // A nested event loop: blocks until the probe ends one way or the other.
    loop.exec();
    return found;
}

// The interpreter the run uses: the one named, else the Ray venv made by the install script
// beside the checkout the program was built from or in the working folder, else the first
// interpreter found that has ray. Empty with *error when there is none.
QString rayPython(const QString &named, QString *error)
{
    // %1 becomes "another" for a named interpreter without ray and "one" when none was found.
    const QString advice = QStringLiteral("run scripts/install-ray.sh or name %1 with --python");
    if (!named.isEmpty()) {
        if (!QFileInfo(named).isExecutable())
            *error = QStringLiteral("Finding Python: %1 is not an executable file").arg(named);
        else if (!hasRay(named))
            *error = QStringLiteral("Finding Python: ray is not installed for %1; ")
                         .arg(QDir::toNativeSeparators(named))
                     + advice.arg(QStringLiteral("another"));
        // The named interpreter is returned only when neither check wrote to *error.
        return error->isEmpty() ? named : QString();
    }
    // Candidates are tried in order: the checkout's venv, then the current folder's venv, then
    // every discovered interpreter. Each is probed with hasRay.
    const QString rayVenv = QStringLiteral("/.venv-ray/bin/python");
    QStringList candidates;
    const QString checkout = checkoutDirFor(QCoreApplication::applicationDirPath());
    // checkoutDirFor gives an empty path when there is no checkout, and then that candidate is
    // skipped.
    if (!checkout.isEmpty())
        candidates << checkout + rayVenv;
    candidates << QDir::currentPath() + rayVenv;
    for (const QString &candidate : std::as_const(candidates)) {
        if (hasRay(candidate))
            return QDir::toNativeSeparators(candidate);
    }
    for (const Interpreter &found : discoverInterpreters(DiscoveryOptions::fromEnvironment())) {
        if (hasRay(found.path))
            return found.path;
    }
    *error = QStringLiteral("Finding Python: ray is not installed in any interpreter found; ")
             + advice.arg(QStringLiteral("one"));
    return QString();
}

// A folder for temporary files whose paths stay short: Ray puts its session's Unix sockets
// under its temporary folder, and a socket path may not pass 107 bytes.
QString shortTempBase()
{
    const QString base = QDir::tempPath();
    // A temporary path of up to 24 characters is kept; a longer one, such as a 60-character
    // per-user folder, is replaced by /tmp.
    return base.size() <= 24 ? base : QStringLiteral("/tmp");
}

bool copyResource(const QString &resource, const QString &path)
{
    QFile file(resource);
    // False when the resource cannot be opened or the file cannot be written.
    return file.open(QIODevice::ReadOnly)
           && filewriter::replaceText(path, QString::fromUtf8(file.readAll()));
}

} // namespace

RllibTrainCommand::RllibTrainCommand(const RllibTrainSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{}

int RllibTrainCommand::run(const RllibTrainSettings &settings)
{
    RllibTrainCommand command(settings);
    return command.exec();
}

int RllibTrainCommand::exec()
{
    QTextStream out(stdout);
    // Its clock counts from here: the time to start Ray is part of the run's.
    CommandSession session(kCommand);
    // Kept so that the signal lambdas and driverEnded can reach the session on the stack.
    m_session = &session;
    QString error;
    const std::unique_ptr<Scene> scene = readExportableScene(m_settings.scenePath, &error);
    if (!scene) {
        CommandLine::fail(kCommand, error);
        return 1;
    }
    const QString python = rayPython(m_settings.python, &error);
    if (python.isEmpty()) {
        CommandLine::fail(kCommand, error);
        return 1;
    }
    // The interpreter is printed only when it was chosen automatically.
    if (m_settings.python.isEmpty())
        out << "Python: " << python << "\n";
    SceneExport result;
    // result.merge is passed on to the package export below.
    if (!exportSceneNow(scene.get(), &result, &error)) {
        CommandLine::fail(kCommand, error);
        return 1;
    }

    // The package, the driver and a local Ray's session files, gone with the run.
    QTemporaryDir work(shortTempBase() + QStringLiteral("/qorv-XXXXXX"));
    const QString packageDir = work.filePath(QStringLiteral("p/") + kPackage);
    const QString driver = work.filePath(QStringLiteral("train_rllib.py"));
    // Each step needs the previous one. On failure the message is the export's error or, if that
    // stayed empty, the temporary folder's error text.
    if (!work.isValid() || !QDir().mkpath(packageDir)
        || !QDir().mkpath(work.filePath(QStringLiteral("r")))
        || exportScenePackage(scene.get(), packageDir, kModule, kClass, result.merge, &error)
               .isEmpty()
        || !copyResource(QStringLiteral(":/train_rllib.py"), driver)) {
        CommandLine::fail(kCommand, QStringLiteral("Writing the package: ")
                                        + (error.isEmpty() ? work.errorString() : error));
        return 1;
    }

    const QDir outDir(m_settings.outDir);
    const QString sceneName = QFileInfo(m_settings.scenePath).fileName();
    // The checkpoint path is built from the output folder, the scene file name and the current
    // time.
    m_checkpointPath =
        RunPaths::in(outDir.path(), sceneName, QDateTime::currentDateTime()).rllibCheckpoint;
    if (!QDir().mkpath(outDir.path())) {
        CommandLine::fail(kCommand, QStringLiteral("Saving: cannot create the folder %1")
                                        .arg(QDir::toNativeSeparators(outDir.path())));
        return 1;
    }
    // An existing checkpoint path is refused rather than overwritten.
    if (QFileInfo::exists(m_checkpointPath)) {
        CommandLine::fail(kCommand, QStringLiteral("Saving: %1 exists already")
                                        .arg(QDir::toNativeSeparators(m_checkpointPath)));
        return 1;
    }

    // seed and address become JSON null when unset (a negative seed, an empty address). "parent"
    // is the folder that holds the qorvscene package.
    QJsonObject driverSettings{
        {QStringLiteral("parent"), work.filePath(QStringLiteral("p"))},
        {QStringLiteral("package"), kPackage},
        {QStringLiteral("module"), kModule},
        {QStringLiteral("steps"), m_settings.steps},
        {QStringLiteral("runners"), m_settings.runners},
        {QStringLiteral("threads"), m_settings.threads},
        {QStringLiteral("seed"), m_settings.seed < 0 ? QJsonValue() : QJsonValue(m_settings.seed)},
        {QStringLiteral("address"),
         m_settings.address.isEmpty() ? QJsonValue() : QJsonValue(m_settings.address)},
        {QStringLiteral("temp"), work.filePath(QStringLiteral("r"))},
        {QStringLiteral("checkpoint"), m_checkpointPath},
    };
    PythonJob job;
    job.interpreter = python;
    // The driver gets its settings as one compact JSON argument after the script path.
    job.arguments = {
        QStringLiteral("-I"), driver,
        QString::fromUtf8(QJsonDocument(driverSettings).toJson(QJsonDocument::Compact))};
    // Output arrives in chunks through outputRead while the driver runs.
    job.streamOutput = true;
    job.ownProcessGroup = true;
    job.standardErrorTail = kErrorTailBytes;

    // Parented to the command, so it is deleted with it at the end of run().
    m_runner = new PythonRunner(this);
    // While the driver runs, a signal interrupts the driver and starts a grace of kStopGraceMs,
    // after which stopGraceOver forces the end.
    session.watchSignals(
        QStringLiteral(
            "stopping after the current training iteration and saving the checkpoint..."),
        [this] { return m_runner->isRunning(); },
        [this] {
            // The driver alone: it shuts its Ray workers down itself once the checkpoint is
            // saved.
            m_runner->interrupt();
            m_session->startGrace(kStopGraceMs, [this] { stopGraceOver(); });
        });
    connect(m_runner, &PythonRunner::outputRead, this, &RllibTrainCommand::readOutput);
    connect(m_runner, &PythonRunner::finished, this,
            [this](const QByteArray &, const QByteArray &tail) {
                // The tail is stored before driverEnded, which reads m_errorTail for the failure
                // text.
                m_errorTail = tail;
                driverEnded(true, QString());
            });
    connect(m_runner, &PythonRunner::failed, this,
            [this](const QString &message, int, bool, const QByteArray &tail) {
                m_errorTail = tail;
                driverEnded(false, message);
            });
    out << "Training PPO with RLlib on " << sceneName << " for " << m_settings.steps
        << " steps with " << m_settings.runners << " environment runners on "
        << (m_settings.address.isEmpty()
                ? QStringLiteral("a local Ray instance")
                : QStringLiteral("the Ray cluster at ") + m_settings.address)
        << "; saving the checkpoint to " << QDir::toNativeSeparators(m_checkpointPath) << "\n";
    out.flush();
    m_runner->start(job);
    const int code = session.exec();
    // Cleared after the loop so that a late finished, failed or grace callback does nothing in
    // driverEnded or stopGraceOver.
    m_running = false;
    // Whatever of the driver's group is left (Ray's own processes end with its shutdown).
    m_runner->stop(0);
    return code;
}

void RllibTrainCommand::readOutput(const QByteArray &chunk)
{
    // Handles every complete line and keeps the rest. For example, "A\nB" handles "A" and leaves
    // "B" waiting for its newline.
    m_pending += chunk;
    qsizetype from = 0;
    for (qsizetype end; (end = m_pending.indexOf('\n', from)) >= 0; from = end + 1) {
        const QByteArrayView line = QByteArrayView(m_pending).sliced(from, end - from);
        if (const std::optional<TrainingMarker> marker = TrainingMarker::read(line))
            handleEvent(marker->name, marker->payload);
    }
    m_pending.remove(0, from);
    // An unfinished line longer than 1 MiB is thrown away rather than buffered.
    if (m_pending.size() > kMaxLine)
        m_pending.clear();
}

void RllibTrainCommand::handleEvent(const QByteArray &kind, const QJsonObject &event)
{
    QTextStream out(stdout);
    if (kind == "RAY") {
        const int cpus = event.value(QStringLiteral("cpus")).toInt();
        if (m_settings.address.isEmpty())
            out << "Ray: a local instance with " << cpus << " CPUs" << Qt::endl;
        else
            out << "Ray: connected to " << m_settings.address << ", "
                << event.value(QStringLiteral("nodes")).toInt() << " nodes with " << cpus << " CPUs"
                << Qt::endl;
    } else if (kind == "ITERATION") {
        m_stepsDone = event.value(QStringLiteral("steps")).toInteger();
        m_episodes = event.value(QStringLiteral("episodes")).toInteger();
        const QJsonValue mean = event.value(QStringLiteral("mean_return"));
        // The floor of 0.001 s keeps the division below from being by zero. For example, 40000
        // steps over 20 s print 2000 steps per second.
        const double seconds = std::max(0.001, event.value(QStringLiteral("seconds")).toDouble());
        out << CommandSession::progressLine(
            m_stepsDone, m_settings.steps, m_episodes,
            mean.isDouble() ? QString::number(mean.toDouble(), 'f', 2) : QStringLiteral("-"),
            event.value(QStringLiteral("window")).toInt(), qRound64(m_stepsDone / seconds))
            << Qt::endl;
    } else if (kind == "CHECKPOINT") {
        // The checkpoint counts as saved only if its folder is really there.
        m_checkpointSaved = QFileInfo(m_checkpointPath).isDir();
    } else if (kind == "ERROR" && m_failure.isEmpty()) {
        m_failure = event.value(QStringLiteral("stage")).toString() + QStringLiteral(": ")
                    + event.value(QStringLiteral("message")).toString();
    }
}

void RllibTrainCommand::stopGraceOver()
{
    // Does nothing when the driver already ended or the session loop returned.
    if (!m_running || !m_runner->isRunning())
        return;
    // Ending the driver by force counts as a failure with its own message.
    m_runner->stop();
    driverEnded(false, QStringLiteral("the driver did not stop within %1 s and was ended")
                           .arg(kStopGraceMs / 1000));
}

void RllibTrainCommand::driverEnded(bool succeeded, const QString &message)
{
    // Guards against running twice: finished or failed can arrive after a forced end.
    if (!m_running)
        return;
    m_running = false;
    // Cancels the pending grace timer.
    m_session->stopGrace();
    // Events written just before the end.
    if (!m_pending.isEmpty())
        readOutput(QByteArrayLiteral("\n"));
    QTextStream out(stdout);
    const int signal = m_session->stopSignal();
    // An ERROR marker without a signal skips the summary, and only the error is printed below.
    const bool failedEarly = !m_failure.isEmpty() && !signal;
    if (!failedEarly) {
        // For example: "Finished: 50000 steps in 120 episodes, 84.3 s".
        out << (signal ? m_session->stoppedText()
                       : outcomeText(succeeded ? RunOutcome::Finished : RunOutcome::Stopped))
            << ": " << m_stepsDone << " steps in " << m_episodes
            << (m_episodes == 1 ? " episode, " : " episodes, ")
            << QString::number(m_session->clock().elapsed() / 1000.0, 'f', 1) << " s\n";
        if (m_checkpointSaved)
            out << "Checkpoint: " << QDir::toNativeSeparators(m_checkpointPath) << "\n";
        else
            out << "Checkpoint: not saved (the run ended before saving it)\n";
        out.flush();
    }

    int code = CommandSession::kDone;
    // An error reported by the driver wins, but a signal still decides the code (128 + its
    // number).
    if (!m_failure.isEmpty()) {
        CommandLine::fail(kCommand, m_failure);
        code = signal ? 128 + signal : CommandSession::kFailed;
    } else if (signal) {
        code = 128 + signal;
    } else if (!succeeded || !m_checkpointSaved) {
        // The failure text is the message, or "no checkpoint was saved" when there is none,
        // followed by the last 12 lines of stderr after trailing blank lines are dropped.
        QStringList tail = QString::fromUtf8(m_errorTail).split(QLatin1Char('\n'));
        while (!tail.isEmpty() && tail.last().trimmed().isEmpty())
            tail.removeLast();
        tail = tail.mid(std::max<qsizetype>(0, tail.size() - 12));
        CommandLine::fail(
            kCommand,
            QStringLiteral("Training: ")
                + (message.isEmpty() ? QStringLiteral("no checkpoint was saved") : message)
                + (tail.isEmpty() ? QString() : QLatin1Char('\n') + tail.join(QLatin1Char('\n'))));
        code = CommandSession::kFailed;
    }
    // Ends the session loop that exec() is waiting in, with the code chosen above.
    m_session->finish(code);
}
