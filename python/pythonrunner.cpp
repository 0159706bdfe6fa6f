#include "python/pythonrunner.h"

#include <QMetaObject>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace {

// How long a killed child may take to be reaped before the program stops waiting for it.
constexpr int reapMs = 5000;

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4);
}

} // namespace

PythonRunner::PythonRunner(QObject *parent)
    : QObject(parent)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    // A coarse timer may fire 5% early, killing a job before its time is over.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &PythonRunner::timedOut);
}

PythonRunner::~PythonRunner()
{
    stop(0);
}

void PythonRunner::start(const PythonJob &newJob)
{
    stop(0);
    job = newJob;
    output.clear();
    errorTail.clear();
    pendingErrorLine.clear();
    killReason.clear();
    outcomeQueued = false;
    pid = 0;

    if (job.interpreter.isEmpty()) {
        fail(QStringLiteral("No Python interpreter was given"), -1, false);
        return;
    }

    process = new QProcess(this);
    process->setProgram(job.interpreter);
    process->setArguments(job.arguments);
    if (!job.workingDirectory.isEmpty())
        process->setWorkingDirectory(job.workingDirectory);
    if (!job.environment.isEmpty())
        process->setProcessEnvironment(job.environment);
    if (job.standardInput.isEmpty() && !job.interactiveInput)
        process->setStandardInputFile(QProcess::nullDevice());
    if (job.ownProcessGroup) {
        const pid_t parentPid = getpid();
        // Runs in the child between fork and exec: only async-signal-safe calls.
        process->setChildProcessModifier([parentPid] {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have died before the line above took effect.
            if (getppid() != parentPid)
                _exit(127);
        });
    }

    connect(process, &QProcess::started, this, [this, gen = generation] {
        if (gen == generation)
            emit started();
    });
    connect(process, &QProcess::readyReadStandardOutput, this, &PythonRunner::readOutput);
    connect(process, &QProcess::readyReadStandardError, this, &PythonRunner::readError);
    connect(process, &QProcess::finished, this, &PythonRunner::processFinished);
    connect(process, &QProcess::errorOccurred, this, &PythonRunner::processError);

    const quint64 gen = generation;
    process->start();
    // A failure to start may already have been reported, and a slot may have stopped the job.
    if (gen != generation || !process || process->state() == QProcess::NotRunning)
        return;

    pid = process->processId();
    if (job.ownProcessGroup) {
        // Also set from this side, so that a stop() before the child ran its own setpgid still
        // reaches the group; refused harmlessly once the child has done it and exec'd.
        setpgid(static_cast<pid_t>(pid), static_cast<pid_t>(pid));
    }
    if (!job.standardInput.isEmpty())
        process->write(job.standardInput);
    if (!job.standardInput.isEmpty() && !job.interactiveInput)
        process->closeWriteChannel();
    if (job.timeoutMs > 0)
        timer->start(job.timeoutMs);
}

void PythonRunner::stop(int graceMs)
{
    ++generation;
    timer->stop();
    if (!process)
        return;
    QProcess *ending = process;
    process = nullptr;
    disconnect(ending, nullptr, this, nullptr);
    if (ending->state() != QProcess::NotRunning) {
        const pid_t target = static_cast<pid_t>(ending->processId());
        const bool group = job.ownProcessGroup;
        auto signalTarget = [&](int signal) {
            if (!group || ::kill(-target, signal) != 0)
                ::kill(target, signal);
        };
        bool ended = false;
        if (graceMs > 0) {
            signalTarget(SIGTERM);
            ended = ending->waitForFinished(graceMs);
        }
        if (!ended) {
            signalTarget(SIGKILL);
            ending->waitForFinished(reapMs);
        } else {
            if (group) {
                // Children of the group that outlived their leader.
                ::kill(-target, SIGKILL);
            }
            // What it wrote while it ended, as it would have come had it ended by itself.
            const quint64 gen = generation;
            const QByteArray out = ending->readAllStandardOutput();
            if (job.streamOutput && !out.isEmpty())
                emit outputRead(out);
            if (gen == generation)
                takeError(ending->readAllStandardError());
            if (gen == generation && !pendingErrorLine.isEmpty())
                emit errorLineRead(std::exchange(pendingErrorLine, {}));
        }
    }
    // Deferred: stop() may be called from a slot run inside this process's own signal.
    ending->deleteLater();
}

void PythonRunner::interrupt()
{
    // Only while QProcess has not reaped the child, so the id cannot belong to another process.
    if (isRunning() && pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
}

bool PythonRunner::isRunning() const
{
    return process && process->state() != QProcess::NotRunning;
}

bool PythonRunner::write(const QByteArray &bytes)
{
    if (!job.interactiveInput || !isRunning())
        return false;
    return process->write(bytes) == bytes.size();
}

qint64 PythonRunner::processId() const
{
    return isRunning() ? pid : 0;
}

void PythonRunner::readOutput()
{
    if (!process)
        return;
    const QByteArray chunk = process->readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    if (job.streamOutput) {
        emit outputRead(chunk);
        return;
    }
    if (!killReason.isEmpty())
        return;
    if (output.size() + chunk.size() > job.maxStandardOutput) {
        killReason = QStringLiteral("%1 wrote more than %2 bytes of output")
                         .arg(job.interpreter)
                         .arg(job.maxStandardOutput);
        signalChild(SIGKILL);
        return;
    }
    output += chunk;
}

void PythonRunner::readError()
{
    if (!process)
        return;
    takeError(process->readAllStandardError());
}

void PythonRunner::takeError(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;

    errorTail += chunk;
    if (errorTail.size() > job.standardErrorTail)
        errorTail.remove(0, errorTail.size() - qMax<qint64>(job.standardErrorTail, 0));

    const quint64 gen = generation;
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype end = chunk.indexOf('\n', from);
        const qsizetype lineEnd = end < 0 ? chunk.size() : end;
        const qsizetype room = job.errorLineLimit - pendingErrorLine.size();
        if (room > 0)
            pendingErrorLine += chunk.mid(from, qMin(room, lineEnd - from));
        if (end < 0)
            break;
        QByteArray line = std::move(pendingErrorLine);
        pendingErrorLine.clear();
        if (line.endsWith('\r'))
            line.chop(1);
        emit errorLineRead(line);
        if (gen != generation)
            return;
        from = end + 1;
    }
}

void PythonRunner::processFinished(int exitCode, QProcess::ExitStatus status)
{
    const quint64 gen = generation;
    readOutput();
    readError();
    if (gen != generation)
        return;
    if (!pendingErrorLine.isEmpty()) {
        // The last line of standard error may lack its line end.
        emit errorLineRead(std::exchange(pendingErrorLine, {}));
        if (gen != generation)
            return;
    }
    timer->stop();

    const bool crashed = status == QProcess::CrashExit;
    // A child this runner killed is reported by the reason, whether or not the kill won the race
    // with its own exit.
    if (!killReason.isEmpty())
        fail(killReason, -1, false);
    else if (crashed)
        fail(QStringLiteral("%1 crashed").arg(job.interpreter), -1, true);
    else if (exitCode != 0)
        fail(QStringLiteral("%1 exited with code %2").arg(job.interpreter).arg(exitCode), exitCode,
             false);
    else
        succeed();
    abandonProcess();
}

void PythonRunner::processError(QProcess::ProcessError error)
{
    // Other errors are followed by finished(), which reports them.
    if (error != QProcess::FailedToStart || !process)
        return;
    timer->stop();
    fail(QStringLiteral("Could not start %1: %2").arg(job.interpreter, process->errorString()), -1,
         false);
    abandonProcess();
}

void PythonRunner::timedOut()
{
    if (!isRunning() || !killReason.isEmpty())
        return;
    killReason = QStringLiteral("%1 ran longer than %2 s and was stopped")
                     .arg(job.interpreter, secondsText(job.timeoutMs));
    signalChild(SIGKILL);
}

void PythonRunner::signalChild(int signal)
{
    // Only while QProcess has not reaped the child, so the id cannot belong to another process.
    if (!isRunning() || pid <= 0)
        return;
    const auto target = static_cast<pid_t>(pid);
    if (!job.ownProcessGroup || ::kill(-target, signal) != 0)
        ::kill(target, signal);
}

void PythonRunner::fail(const QString &message, int exitCode, bool crashed)
{
    if (outcomeQueued)
        return;
    outcomeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, gen = generation, message, exitCode, crashed, tail = errorTail] {
            if (gen == generation)
                emit failed(message, exitCode, crashed, tail);
        },
        Qt::QueuedConnection);
}

void PythonRunner::succeed()
{
    if (outcomeQueued)
        return;
    outcomeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, gen = generation, out = std::exchange(output, {}), tail = errorTail] {
            if (gen == generation)
                emit finished(out, tail);
        },
        Qt::QueuedConnection);
}

void PythonRunner::abandonProcess()
{
    if (!process)
        return;
    disconnect(process, nullptr, this, nullptr);
    process->deleteLater();
    process = nullptr;
}
