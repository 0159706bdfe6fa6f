#pragma once

// Runs the built program as a user runs it from a shell, and looks at the processes it leaves.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QProcess>
#include <QProcessEnvironment>

namespace commandrun {

// What a finished process wrote, as bytes; exitCode is -1 for a crash or a timeout.
struct Output
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

// As on a server: no display at all, and no platform chosen.
inline QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// Waits for a started process; one that does not end in time is killed and said so in err.
inline Output finishBytes(QProcess &process, int timeoutMs)
{
    Output result;
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish: " + process.errorString().toUtf8();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline Result finish(QProcess &process, int timeoutMs)
{
    const Output output = finishBytes(process, timeoutMs);
    return {output.exitCode, QString::fromUtf8(output.out), QString::fromUtf8(output.err)};
}

// The processes descending from pid: its children, theirs, and so on.
inline QList<qint64> descendantsOf(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 candidate = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, the fields after it do not.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), candidate);
    }
    QList<qint64> found = children.values(pid);
    for (qsizetype i = 0; i < found.size(); ++i)
        found += children.values(found[i]);
    return found;
}

// A process that has ended but was not yet reaped by its new parent counts as gone.
inline bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace commandrun
