#pragma once

// Runs the repository's Python on the export test drivers.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace exportpython {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QString driver(const QString &name)
{
    return QStringLiteral(QORV_SOURCE_DIR "/tests/python/") + name;
}

inline Run run(const QStringList &arguments, int timeoutMs = 120000,
               const QString &workingDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral(QORV_VENV_PYTHON), arguments);
    Run result;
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

} // namespace exportpython
