#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;
class SignalWatcher;

// What a training command does while its run goes, whichever engine trains: it waits in an
// event loop, turns SIGINT and SIGTERM into a stop, gives a stopping run its grace time,
// prints the progress line and ends with the command's exit code.
class CommandSession final : public QObject
{
    Q_OBJECT

public:
    // The exit codes of every command; a run stopped by signal N ends with 128 + N.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;
    static constexpr int kWrongUsage = 2;
    static constexpr int kProgressIntervalMs = 1000;

    // `command` is the name in messages: "qorv COMMAND: ...".
    explicit CommandSession(const QString &command, QObject *parent = nullptr);
    ~CommandSession() override;

    // Waits until finish(); a session finished already (a start that failed at once) returns at
    // once. Returns the exit code.
    int exec();
    // Ends the session with the code; the first call counts.
    void finish(int code);
    // Writes "qorv COMMAND: message" to standard error and finishes with the code.
    void fail(const QString &message, int code = kFailed);

    // From now on the first SIGINT or SIGTERM that comes while canStop() holds is announced as
    // "SIGNAL received; <stopping>" and handed to stop(); the others are ignored.
    void watchSignals(const QString &stopping, std::function<bool()> canStop,
                      std::function<void()> stop);
    // The signal that stopped the run, or 0.
    int stopSignal() const { return m_signal; }
    // "Stopped by SIGTERM" and the like.
    QString stoppedText() const;
    static QString signalName(int number);

    // Calls over() after ms unless the session has finished by then.
    void startGrace(int ms, std::function<void()> over);
    void stopGrace();

    // Prints line() every second from now on (an empty one is skipped), until stopProgress().
    void startProgress(std::function<QString()> line);
    void stopProgress();
    // The progress line of both engines.
    static QString progressLine(qint64 steps, qint64 budget, qint64 episodes, const QString &mean,
                                int window, qint64 stepsPerSecond);

    // Time since the run's clock was (re)started.
    QElapsedTimer &clock() { return m_clock; }

private:
    QString m_command;
    QEventLoop m_loop;
    std::unique_ptr<SignalWatcher> m_signals;
    QTimer *m_grace;
    QTimer *m_progress;
    std::function<void()> m_graceOver;
    std::function<QString()> m_progressLine;
    QElapsedTimer m_clock;
    int m_signal = 0;
    int m_code = -1;
};
