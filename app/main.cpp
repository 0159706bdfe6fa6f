#include "app/appsetup.h"
#include "app/mainwindow.h"
#include "cli/commandline.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (CommandLine::wantsCommand(argc, argv))
        return CommandLine::run(argc, argv);

    QApplication app(argc, argv);
    setUpApplication(app);

    MainWindow window;
    window.show();
    window.guardDocuments();
    // Saved runs named on the command line open in their replay.
    for (const QString &argument : app.arguments().mid(1))
        window.openRunFile(argument);
    return app.exec();
}
