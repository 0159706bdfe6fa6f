#include "app/commandline.h"
#include "app/darktheme.h"
#include "app/globals.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

int main(int argc, char *argv[])
{
    if (CommandLine::wantsCommand(argc, argv))
        return CommandLine::run(argc, argv);

    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/logo.svg")));
    applyDarkPalette(app);

    // A missing style sheet leaves the program unstyled but usable.
    QFile style(QStringLiteral(":/style.qss"));
    if (style.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    rootDir = rootDirFor(QCoreApplication::applicationDirPath());

    MainWindow window;
    window.show();
    // Saved runs named on the command line open in their replay.
    for (const QString &argument : app.arguments().mid(1))
        window.openRunFile(argument);
    return app.exec();
}
