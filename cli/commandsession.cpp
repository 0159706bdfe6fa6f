/*
 * Runs a command's wait as a nested event loop. exec() blocks until finish() stores a code, and
 * the timers, the signal watcher and the callbacks all lead to that one exit point. m_code stays
 * -1 until the first finish(). That call then stops both timers, so no grace callback or progress
 * line follows the end.
 */
#include "cli/commandsession.h"

#include "cli/commandline.h"
#include "cli/signalwatcher.h"

#include <QTextStream>
#include <QTimer>

#include <csignal>

CommandSession::CommandSession(const QString &command, QObject *parent)
    : QObject(parent)
    , m_command(command)
    , m_grace(new QTimer(this))
    , m_progress(new QTimer(this))
{
    m_grace->setSingleShot(true);
    // Does nothing if the session has already ended or no callback was given.
    connect(m_grace, &QTimer::timeout, this, [this] {
        if (m_code < 0 && m_graceOver)
            m_graceOver();
    });
    m_progress->setInterval(kProgressIntervalMs);
    connect(m_progress, &QTimer::timeout, this, [this] {
        if (!m_progressLine)
            return;
        if (const QString line = m_progressLine(); !line.isEmpty())
            QTextStream(stdout) << line << Qt::endl;
    });
    m_clock.start();
}

CommandSession::~CommandSession() = default;

int CommandSession::exec()
{
    // exit() on a loop that is not running is lost, and a later exec() would wait forever, so the
    // loop is entered only while no code is stored.
    if (m_code < 0)
        m_loop.exec();
    return m_code;
}

void CommandSession::finish(int code)
{
    // A stored code of 0 or more marks the end; a negative code passed here would leave the
    // session looking unfinished.
    if (m_code >= 0)
        return;
    m_code = code;
    m_grace->stop();
    m_progress->stop();
    m_loop.exit(code);
}

void CommandSession::fail(const QString &message, int code)
{
    CommandLine::fail(m_command, message);
    finish(code);
}

void CommandSession::watchSignals(const QString &stopping, std::function<bool()> canStop,
                                  std::function<void()> stop)
{
    // A second call replaces the watcher, and destroying the old one drops its connection.
    m_signals = std::make_unique<SignalWatcher>();
    connect(m_signals.get(), &SignalWatcher::received, this,
            [this, stopping, canStop = std::move(canStop), stop = std::move(stop)](int number) {
                // m_signal is set only once, so any later signal is ignored, even one that comes
                // while the stop is under way; a signal refused by canStop() is not recorded, so a
                // later one can still stop the run.
                if (m_signal || !canStop())
                    return;
                m_signal = number;
                QTextStream(stderr) << "qorv " << m_command << ": " << signalName(number)
                                    << " received; " << stopping << Qt::endl;
                stop();
            });
}

QString CommandSession::stoppedText() const
{
    return QStringLiteral("Stopped by %1").arg(signalName(m_signal));
}

QString CommandSession::signalName(int number)
{
    // Any other number is shown as is, e.g. 1 gives 'signal 1'.
    return number == SIGINT    ? QStringLiteral("SIGINT")
           : number == SIGTERM ? QStringLiteral("SIGTERM")
                               : QStringLiteral("signal %1").arg(number);
}

void CommandSession::startGrace(int ms, std::function<void()> over)
{
    // A second call replaces both the callback and the pending timeout.
    m_graceOver = std::move(over);
    m_grace->start(ms);
}

void CommandSession::stopGrace()
{
    m_grace->stop();
}

void CommandSession::startProgress(std::function<QString()> line)
{
    m_progressLine = std::move(line);
    m_progress->start();
}

void CommandSession::stopProgress()
{
    m_progress->stop();
}

QString CommandSession::progressLine(qint64 steps, qint64 budget, qint64 episodes,
                                     const QString &mean, int window, qint64 stepsPerSecond)
{
    return QStringLiteral("steps %1/%2  episodes %3  mean return %4 (last %5)  %6 steps/s")
        .arg(steps)
        .arg(budget)
        .arg(episodes)
        .arg(mean)
        .arg(window)
        .arg(stepsPerSecond);
}
