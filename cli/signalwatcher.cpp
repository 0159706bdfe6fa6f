/*
 * Turns SIGINT and SIGTERM into a Qt signal using a pipe. The constructor makes a non-blocking
 * pipe and installs one handler for both signals, and the handler writes each signal's number into
 * the pipe as one byte. A QSocketNotifier on the read end calls readPipe in the event loop, and
 * readPipe emits received once for each byte. The pipe ends and the replaced handlers are
 * file-level globals, so only the first watcher that succeeds installs anything, and its
 * destructor puts the earlier handlers back.
 */
#include "cli/signalwatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

int writeEnd = -1;
int readEnd = -1;
struct sigaction previousInt;
struct sigaction previousTerm;

void handleSignal(int number)
{
    // The handler can interrupt code that is about to read errno, so errno is restored after the
    // write.
    const int saved = errno;
    const char byte = char(number);
    // Non-blocking: with the pipe full, further signals are dropped, the first is already queued.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
{
    // One watcher at a time: the handler has only one pipe to write to.
    if (writeEnd >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = fds[0];
    writeEnd = fds[1];
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts start again instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::readPipe);
}

SignalWatcher::~SignalWatcher()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    delete m_notifier;
    ::close(readEnd);
    ::close(writeEnd);
    // Resetting the globals to -1 lets a later watcher install the handlers again.
    readEnd = writeEnd = -1;
}

void SignalWatcher::readPipe()
{
    char byte = 0;
    while (::read(readEnd, &byte, 1) == 1)
        emit received(int(byte));
}
