#pragma once

#include "python/interpreter.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class PythonRunner;
class QTimer;
class VersionProbe;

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

// Finds the interpreters that answer their version probe in time, in discovery order: the
// checkout's .venv, the project's environments, conda environments, then PATH; each file once.
// Runs in the event loop: every probe and the conda query at once, all ended by one deadline.
class InterpreterDiscovery final : public QObject
{
    Q_OBJECT

public:
    explicit InterpreterDiscovery(QObject *parent = nullptr);
    // Kills and reaps the probes still running.
    ~InterpreterDiscovery() override;

    // A discovery still running is abandoned without a result.
    void start(const DiscoveryOptions &options);
    bool isRunning() const { return running; }
    QList<Interpreter> result() const { return found; }

signals:
    // Once per start, never from inside start().
    void finished(const QList<Interpreter> &found);

private:
    void probeEach(const QStringList &candidates);
    void condaEnded();
    void finish();
    void abandon();

    PythonRunner *conda = nullptr;
    QTimer *deadlineTimer = nullptr;
    VersionProbe *probe = nullptr;
    QDeadlineTimer deadline;
    QStringList venvCandidates;
    QStringList condaCandidates;
    QStringList pathCandidates;
    // Probed path of each file, by interpreterKey.
    QHash<QString, QString> probedPath;
    QList<Interpreter> found;
    bool running = false;
    // Asked conda and its answer has not come yet.
    bool condaPending = false;
};

// Runs a discovery and waits for its result (at most the deadline and the kill of what is late).
QList<Interpreter> discoverInterpreters(const DiscoveryOptions &options);
