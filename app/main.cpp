#include "app/appsetup.h"
#include "app/displayguard.h"
#include "app/mainwindow.h"
#include "cli/commandline.h"
#include "cli/startarguments.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char *argv[])
{
    if (CommandLine::wantsCommand(argc, argv))
        return CommandLine::run(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartArguments start = StartArguments::parse(arguments);
    if (!start.error.isEmpty()) {
        CommandLine::usageError(start.error);
        return 2;
    }

    DisplayGuard guard;
    QApplication app(argc, argv);
    guard.release();
    setUpApplication(app);

    QSettings settings;
    MainWindow window;
    window.setSessionSettings(&settings);
    window.show();
    // Recovered documents open first: the session's files then find them in their tabs.
    window.guardDocuments();
    // Documents named on the command line take the place of the ones open last time.
    if (start.opensDocuments())
        window.openSession({start.folder, start.documents, {}});
    else
        window.openSession(Session::read(settings));
    for (const QString &run : start.runs)
        window.openRunFile(run);
    return app.exec();
}
