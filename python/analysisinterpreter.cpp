/*
 * Picks the analysis interpreter from two file-level settings, an override and the user's chosen
 * interpreter, plus the program folder and PATH. path() returns the override if set, otherwise
 * applies resolve(), and job() wraps the result in an isolated, time-limited PythonJob.
 */
#include "python/analysisinterpreter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVersionNumber>

namespace {

// When non-empty, path() returns this without checking it.
QString overridePath;
Interpreter chosenInterpreter;

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

namespace analysisinterpreter {

QString path()
{
    if (!overridePath.isEmpty())
        return overridePath;
    return resolve(QCoreApplication::applicationDirPath(), chosenInterpreter,
                   qEnvironmentVariable("PATH"));
}

QString resolve(const QString &applicationDir, const Interpreter &chosen, const QString &pathValue)
{
    // The bundled interpreter wins over everything, python3 before python, as long as it is an
    // executable file.
    for (const char *name : {"/python/python3", "/python/python"}) {
        const QString beside = applicationDir + QLatin1String(name);
        if (isExecutableFile(beside))
            return beside;
    }
    if (!chosen.path.isEmpty() && isRecentEnough(chosen.version) && isExecutableFile(chosen.path))
        return chosen.path;
    // Empty entries, as in "a::b", are skipped rather than read as the current folder.
    const QStringList dirs = pathValue.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // With no folders findExecutable would search the program's own PATH instead.
    return dirs.isEmpty() ? QString()
                          : QStandardPaths::findExecutable(QStringLiteral("python3"), dirs);
}

void setOverride(const QString &path)
{
    overridePath = path;
}

void setChosen(const Interpreter &chosen)
{
    chosenInterpreter = chosen;
}

bool isRecentEnough(const QString &version)
{
    const QVersionNumber number = QVersionNumber::fromString(version);
    // "3.9" and "3.11.4" pass. "3" has one segment and is refused, and so is "3.8.10"; text that
    // parses to no number is refused too.
    return number.segmentCount() >= 2 && number >= QVersionNumber(3, 9);
}

PythonJob job(const QStringList &arguments, const QByteArray &standardInput)
{
    PythonJob job;
    job.interpreter = path();
    // -I runs Python in isolated mode, so files in the working folder cannot shadow standard
    // modules.
    job.arguments = QStringList{QStringLiteral("-I")} + arguments;
    job.standardInput = standardInput;
    job.timeoutMs = timeoutMs;
    job.ownProcessGroup = true;
    return job;
}

} // namespace analysisinterpreter
