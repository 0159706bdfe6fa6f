#include "app/appsetup.h"

#include "app/darktheme.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

void setUpApplication(QApplication &app)
{
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/logo.svg")));
    applyDarkPalette(app);

    // A missing style sheet leaves the program unstyled but usable.
    QFile style(QStringLiteral(":/style.qss"));
    if (style.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    // The settings that remember the session live under this name.
    QCoreApplication::setOrganizationName(QStringLiteral("qorv"));
    QCoreApplication::setApplicationName(QStringLiteral("qorv"));
}
