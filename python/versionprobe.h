#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class PythonRunner;

// Asks interpreters for their versions, all at once, each probe bounded by one shared deadline.
class VersionProbe final : public QObject
{
    Q_OBJECT

public:
    // The probe runs isolated (-I) so nothing in the working folder is imported.
    static const QStringList probeArguments;

    explicit VersionProbe(QObject *parent = nullptr);
    // Kills and reaps the probes still running.
    ~VersionProbe() override;

    // Starts probing path (once per path); the probe is killed when deadlineMs from now is over.
    void add(const QString &path, int deadlineMs);
    // The version path printed, or empty when it printed none, failed or is still running.
    QString version(const QString &path) const;
    bool allDone() const;
    // Kills what is still running; those paths keep no version.
    void stopAll();

    // Probes every path in parallel and waits for all of them, at most deadlineMs in total.
    // The answer lists the versions in the order of paths.
    static QStringList probeAll(const QStringList &paths, int deadlineMs);
    // Only output that looks like a version number counts as one.
    static bool looksLikeVersion(const QString &text);

signals:
    // Every probe added so far has ended.
    void done();

private:
    struct Probe
    {
        PythonRunner *runner = nullptr;
        QString version;
        bool ended = false;
    };
    void end(const QString &path, const QString &version);

    QHash<QString, Probe> probes;
    int running = 0;
};

// A file the user picked counts as a Python interpreter when "--version" exits 0 within 3 s and
// its output (on either channel) begins with "Python".
bool isPythonInterpreter(const QString &path);
