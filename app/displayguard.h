#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

// Watches Qt's messages while the application object is made. Without a display to reach, Qt
// would abort with a core dump; the program says why on standard error and exits with 1
// instead. The platform's warnings are held back until release(), and dropped on that exit.
class DisplayGuard final
{
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

    // The application exists: the held messages go out, and Qt's handler is back.
    void release();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    bool m_active = true;
};
