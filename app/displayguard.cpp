/*
 * Installs a Qt message handler for the time the QApplication is constructed. Ordinary messages
 * are queued, and a fatal one ends the process with a short explanation. release() restores the
 * previous handler and prints what was queued.
 */
#include "app/displayguard.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// State at file level is shared with the static handler, which has no guard object to reach.
QtMessageHandler previousHandler = nullptr;
QStringList heldBack;

// Checks in order: a platform other than xcb or wayland; a set DISPLAY; neither DISPLAY nor
// WAYLAND_DISPLAY set; otherwise a generic reason, e.g. when only WAYLAND_DISPLAY is set.
QString reason()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))
        && !platform.startsWith(QLatin1String("wayland")))
        return QStringLiteral("the platform \"%1\" cannot be started").arg(platform);
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty())
        return QStringLiteral("the display \"%1\" cannot be reached").arg(display);
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("no display is set (DISPLAY is empty)");
    return QStringLiteral("the window system cannot be reached");
}

} // namespace

DisplayGuard::DisplayGuard()
{
    previousHandler = qInstallMessageHandler(&DisplayGuard::handle);
}

DisplayGuard::~DisplayGuard()
{
    release();
}

void DisplayGuard::release()
{
    // A second call, or the destructor after an explicit release, does nothing.
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(previousHandler);
    for (const QString &line : std::as_const(heldBack))
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    heldBack.clear();
}

void DisplayGuard::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        heldBack.append(qFormatLogMessage(type, context, message));
        return;
    }
    // Qt's own advice here (reinstalling the program) does not help anyone without a display.
    std::fprintf(stderr,
                 "qorv: cannot open the editor's window: %s.\n"
                 "The commands work without a display: see 'qorv --help'.\n",
                 qUtf8Printable(reason()));
    std::fflush(stderr);
    // _Exit skips atexit handlers and destructors, so the queued messages are never printed and
    // Qt's abort never runs.
    std::_Exit(1);
}
