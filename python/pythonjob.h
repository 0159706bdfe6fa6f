#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of a Python interpreter (or any helper program) as PythonRunner carries it out.
struct PythonJob
{
    QString interpreter;
    // After the interpreter; the caller puts "-I" first where the job allows it, so that files in
    // the working folder cannot shadow standard modules.
    QStringList arguments;
    // Written, then stdin is closed; when empty, stdin is the null device. Long texts go here:
    // Linux refuses a single argument over 128 KiB.
    QByteArray standardInput;
    // True: stdin stays open for PythonRunner::write() while the child runs (standardInput is
    // written first), for a child that is talked to.
    bool interactiveInput = false;
    // Empty: the child inherits the program's working folder.
    QString workingDirectory;
    // 0: no limit; past it the process is killed and the job fails.
    int timeoutMs = 0;
    // More output than this fails the job instead of being cut silently.
    qint64 maxStandardOutput = 64 * 1024 * 1024;
    // Only the last bytes of standard error are kept for the outcome.
    qint64 standardErrorTail = 64 * 1024;
    // A line of standard error longer than this is cut, so a child writing without line ends
    // cannot make the program hold all of it.
    qsizetype errorLineLimit = 64 * 1024;
    // True: standard output arrives through outputRead() chunks and is not kept.
    bool streamOutput = false;
    // True: the child leads its own process group, which stop() signals as a whole, and it is
    // killed when this program dies.
    bool ownProcessGroup = false;
    // Empty: the child inherits the program's environment.
    QProcessEnvironment environment;
};
