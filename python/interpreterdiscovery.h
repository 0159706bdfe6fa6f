#pragma once

#include "python/interpreter.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where interpreter discovery looks, and how long it may take.
struct DiscoveryOptions
{
    // Its virtual environments (.venv, venv, env, .env) are listed first.
    QString projectDir;
    // Qorv's own source checkout when the program runs from its build; its .venv comes before all.
    QString checkoutDir;
    // The PATH value, ":"-separated.
    QString path;
    // The conda program asked for its environments; empty when there is none.
    QString condaExe;
    // All probes run at once; discovery ends by this time at the latest.
    int deadlineMs = 3000;
    int condaTimeoutMs = 1000;

    // The working folder, the checkout holding the executable's build, PATH and conda
    // ($CONDA_EXE, else conda on PATH).
    static DiscoveryOptions fromEnvironment();
};

// Candidate executables in one folder: python, python2, python3 and python2.N, python3.N;
// a versioned name hides the plain one of its family and a family hides "python".
QStringList findPythonExecutables(const QString &dir);

// Folder and file name with the folder resolved, so /bin/python3 and /usr/bin/python3 are one
// file when /bin links to /usr/bin, while a virtual environment's python (a link to the system
// one, but another environment) stays distinct.
QString interpreterKey(const QString &path);

// The source folder of the build holding applicationDir, or empty when it is not a build tree.
QString checkoutDirFor(const QString &applicationDir);

// Every interpreter that answered its version probe in time, in discovery order: the checkout's
// .venv, the project's environments, conda environments, then PATH; each file once.
QList<Interpreter> discoverInterpreters(const DiscoveryOptions &options);
