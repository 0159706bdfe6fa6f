#pragma once

#include "python/pythonjob.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

class QTimer;

// The one way Qorv starts a Python process: runs a PythonJob and reports exactly one outcome.
//
// finished() or failed() arrives once per start(), always queued, so a slot may start the next
// job or delete the runner (with deleteLater). After stop() or destruction nothing is emitted;
// a child that ends within stop()'s grace time has what it wrote meanwhile emitted before
// stop() returns (its saved model, its last records).
// started(), outputRead() and errorLineRead() are emitted as data arrives; a slot may call stop()
// from them.
class PythonRunner final : public QObject
{
    Q_OBJECT

public:
    explicit PythonRunner(QObject *parent = nullptr);
    // Kills and reaps a running child.
    ~PythonRunner() override;

    // A job still running is stopped first, without an outcome.
    void start(const PythonJob &job);
    // Terminates the child (its whole group when it has one), kills it after graceMs, reaps it.
    // What a child that ended within graceMs wrote meanwhile is emitted first.
    void stop(int graceMs = 2000);
    // Sends SIGTERM to the child alone, not to its group, while it runs: a child that started
    // helpers of its own can then end them in order. Its outcome is reported as usual.
    void interrupt();
    bool isRunning() const;
    qint64 processId() const;
    // Sends bytes to the standard input of an interactiveInput job's child; false when there is
    // no running child to take them.
    bool write(const QByteArray &bytes);

signals:
    void started();
    // streamOutput jobs only.
    void outputRead(const QByteArray &chunk);
    // Each complete line of standard error, without its line end; a very long line is cut.
    void errorLineRead(const QByteArray &line);
    // Normal exit with code 0.
    void finished(const QByteArray &standardOutput, const QByteArray &standardErrorTail);
    void failed(const QString &message, int exitCode, bool crashed,
                const QByteArray &standardErrorTail);

private:
    void readOutput();
    void readError();
    void takeError(const QByteArray &chunk);
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processError(QProcess::ProcessError error);
    void timedOut();
    void signalChild(int signal);
    void fail(const QString &message, int exitCode, bool crashed);
    void succeed();
    void abandonProcess();

    PythonJob job;
    QProcess *process = nullptr;
    QTimer *timer = nullptr;
    // Each start and stop moves to a new generation; a queued outcome of an older one is dropped.
    quint64 generation = 0;
    qint64 pid = 0;
    QByteArray output;
    QByteArray errorTail;
    QByteArray pendingErrorLine;
    // Why the job was ended early (timeout, too much output); empty when it was not.
    QString killReason;
    bool outcomeQueued = false;
};
