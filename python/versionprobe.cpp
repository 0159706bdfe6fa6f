/*
 * Runs each interpreter path as a PythonRunner child and keeps what it printed in a hash keyed by
 * path. add starts one runner per path and counts it in running; that runner's finished or failed
 * signal ends the probe through end, which stores the version, schedules the runner's deletion and
 * emits done when the count reaches zero. probeAll drives this synchronously with a local event
 * loop bounded by the deadline, then stopAll kills the rest. isPythonInterpreter uses the same
 * runner and loop pattern for a single "--version" check.
 */
#include "python/versionprobe.h"

#include "python/pythonrunner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

const QStringList VersionProbe::probeArguments = {
    QStringLiteral("-I"), QStringLiteral("-c"),
    QStringLiteral("import platform; print(platform.python_version())")};

VersionProbe::VersionProbe(QObject *parent)
    : QObject(parent)
{}

VersionProbe::~VersionProbe()
{
    stopAll();
}

void VersionProbe::add(const QString &path, int deadlineMs)
{
    // A repeated path is ignored, even with a different deadline.
    if (probes.contains(path))
        return;
    Probe &probe = probes[path];
    // No runner is made and running is not counted, so the path keeps an empty version and allDone
    // is unaffected; the entry still exists, so a later add of the path does nothing.
    if (deadlineMs <= 0) {
        probe.ended = true;
        return;
    }
    probe.runner = new PythonRunner(this);
    ++running;
    // The output is trimmed before the check, so "3.11.4\n" becomes "3.11.4"; text that fails
    // looksLikeVersion ends the probe with an empty version.
    connect(probe.runner, &PythonRunner::finished, this, [this, path](const QByteArray &output) {
        const QString text = QString::fromUtf8(output).trimmed();
        end(path, looksLikeVersion(text) ? text : QString());
    });
    connect(probe.runner, &PythonRunner::failed, this, [this, path] { end(path, QString()); });

    PythonJob job;
    job.interpreter = path;
    job.arguments = probeArguments;
    job.timeoutMs = deadlineMs;
    job.maxStandardOutput = 4096;
    job.standardErrorTail = 4096;
    // A launcher script may start the real interpreter as its child: the kill must reach it too.
    job.ownProcessGroup = true;
    // running is already counted and the runner queues its outcome, so end cannot run before add
    // returns.
    probe.runner->start(job);
}

QString VersionProbe::version(const QString &path) const
{
    return probes.value(path).version;
}

bool VersionProbe::allDone() const
{
    return running == 0;
}

void VersionProbe::stopAll()
{
    for (Probe &probe : probes) {
        if (probe.ended)
            continue;
        probe.ended = true;
        // After stop nothing is emitted, so end never runs for these probes: running is lowered
        // here, done is not emitted, and the runner is left to be destroyed with this object, its
        // parent.
        probe.runner->stop(0);
        --running;
    }
}

void VersionProbe::end(const QString &path, const QString &version)
{
    // Only the lambdas connected in add call this, so path is always already in the hash.
    Probe &probe = probes[path];
    if (probe.ended)
        return;
    probe.ended = true;
    probe.version = version;
    // end runs inside the runner's own signal, so the runner is deleted later rather than here.
    probe.runner->deleteLater();
    probe.runner = nullptr;
    // With three paths added, the third call to end takes running from 1 to 0 and emits done once.
    if (--running == 0)
        emit done();
}

QStringList VersionProbe::probeAll(const QStringList &paths, int deadlineMs)
{
    VersionProbe probe;
    for (const QString &path : paths)
        probe.add(path, deadlineMs);
    // With no paths, or only non-positive deadlines, nothing runs and no loop is needed.
    if (!probe.allDone()) {
        QEventLoop loop;
        connect(&probe, &VersionProbe::done, &loop, &QEventLoop::quit);
        // The loop is the timer's context, so the timer is dropped with the loop once done has
        // quit it first.
        QTimer::singleShot(deadlineMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Probes still running at the deadline are killed here and keep empty versions.
    probe.stopAll();
    QStringList versions;
    for (const QString &path : paths)
        versions.append(probe.version(path));
    return versions;
}

bool VersionProbe::looksLikeVersion(const QString &text)
{
    // 3.11.4, 3.13.0rc1, 3.14.0a1+
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]+\\.[0-9]+(\\.[0-9]+)?[0-9a-z+]*$"));
    // "3.13.0rc1" matches as 3, .13, .0 and then "rc1"; a bare "3", uppercase letters or inner
    // spaces do not match.
    return pattern.match(text).hasMatch();
}

bool isPythonInterpreter(const QString &path)
{
    const QFileInfo info(path);
    // No process is started for a missing, non-regular or non-executable file.
    if (!info.exists() || !info.isFile() || !info.isExecutable())
        return false;

    PythonRunner runner;
    bool accepted = false;
    QEventLoop loop;
    QObject::connect(&runner, &PythonRunner::finished, &loop,
                     [&](const QByteArray &output, const QByteArray &errorTail) {
                         accepted = output.trimmed().startsWith("Python")
                                    || errorTail.trimmed().startsWith("Python");
                         loop.quit();
                     });
    // Failure only quits the loop, so accepted stays false.
    QObject::connect(&runner, &PythonRunner::failed, &loop, &QEventLoop::quit);

    PythonJob job;
    job.interpreter = path;
    job.arguments = {QStringLiteral("--version")};
    job.timeoutMs = 3000;
    job.maxStandardOutput = 4096;
    job.ownProcessGroup = true;
    runner.start(job);
    // The runner's outcome is always queued, so the quit it triggers arrives inside exec rather
    // than being lost before it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return accepted;
}
