/*
 * driver builds the path of a script in the source tree's tests/python folder, and run starts the
 * configured venv Python with the given arguments and returns its exit code and captured output
 * through commandrun::finishBytes.
 */
#pragma once

// Runs the repository's Python on the export test drivers.

#include "tests/commandrun.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace exportpython {

using Run = commandrun::Output;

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
    return commandrun::finishBytes(process, timeoutMs);
}

} // namespace exportpython
