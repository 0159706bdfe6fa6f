// The start without a command: what its arguments open, and the workspace and files remembered
// from one launch to the next.
#include "app/mainwindow.h"
#include "app/session.h"
#include "cli/startarguments.h"
#include "tests/answeringprompts.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Each private slot runs as its own test case, and initTestCase runs once before all of them, so
// the test-mode redirection of QStandardPaths locations is in place for every test.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Nothing here may touch the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void arguments_data();
    void arguments();
    void sessionIsRemembered();
};

// Each row gives the raw arguments and the expected parse: the workspace folder, the documents
// (scenes and scripts, in argument order), the saved runs, and the error text. When the error is
// not empty, the other columns go unchecked.
void TestStartup::arguments_data()
{
    // The arguments name files of the fixture folder as <dir>/NAME.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList() << "" << QStringList() << QStringList() << "";
    QTest::newRow("folder") << QStringList{"<dir>/ws"} << "<dir>/ws" << QStringList()
                            << QStringList() << "";
    // The folder may come anywhere among the files, and its trailing slash is dropped: "<dir>/ws/"
    // parses to "<dir>/ws".
    QTest::newRow("folder, scene, script and run")
        << QStringList{"<dir>/a.envscn", "<dir>/ws/", "<dir>/b.py", "<dir>/r.envrun"} << "<dir>/ws"
        << QStringList{"<dir>/a.envscn", "<dir>/b.py"} << QStringList{"<dir>/r.envrun"} << "";
    // Qt's own options are skipped along with their values: "-platform" takes "offscreen", while
    // "--style=Fusion" and "-reverse" take none, so only the scene is left.
    QTest::newRow("Qt's options pass")
        << QStringList{"-platform", "offscreen", "--style=Fusion", "-reverse", "<dir>/a.envscn"}
        << "" << QStringList{"<dir>/a.envscn"} << QStringList() << "";
    QTest::newRow("unknown command") << QStringList{"chekc"} << "" << QStringList() << QStringList()
                                     << "unknown command 'chekc'";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "" << QStringList()
                                    << QStringList() << "unknown option '--bogus'";
    // "-platform" is the last argument here, so its value is missing.
    QTest::newRow("Qt option without its value")
        << QStringList{"-platform"} << "" << QStringList() << QStringList()
        << "option '-platform' needs a value";
    // The fixture never creates gone.envscn, so this path exists in no row's setup.
    QTest::newRow("missing file") << QStringList{"<dir>/gone.envscn"} << "" << QStringList()
                                  << QStringList() << "no such file or folder: '<dir>/gone.envscn'";
    QTest::newRow("other kind of file")
        << QStringList{"<dir>/notes.txt"} << "" << QStringList() << QStringList()
        << "'<dir>/notes.txt' is not a scene (.envscn), a script (.py), a saved run (.envrun) or "
           "a folder";
    // The first folder is taken, and the error names the second one.
    QTest::newRow("two folders") << QStringList{"<dir>/ws", "<dir>/ws2"} << "" << QStringList()
                                 << QStringList()
                                 << "only one folder opens as the workspace: '<dir>/ws2'";
}

void TestStartup::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QStringList, documents);
    QFETCH(QStringList, runs);
    QFETCH(QString, error);

    // The fixture folder holds both workspace candidates and one empty file of each kind the rows
    // name. Every row gets its own temporary folder, which is removed when the test returns.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ws")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ws2")));
    for (const char *name : {"a.envscn", "b.py", "r.envrun", "notes.txt"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Replaces every "<dir>" with the temporary path, so "<dir>/ws" becomes something like
    // "/tmp/xyz/ws". The text is taken by value, so the fetched data stays unchanged for the later
    // compares.
    const auto place = [&dir](QString text) {
        return text.replace(QLatin1String("<dir>"), dir.path());
    };
    const auto placeAll = [&place](QStringList list) {
        for (QString &item : list)
            item = place(item);
        return list;
    };

    const StartArguments start = StartArguments::parse(placeAll(arguments));
    QCOMPARE(start.error, place(error));
    // Error rows stop after the message, since the other fields are not compared for them.
    if (!error.isEmpty())
        return;
    QCOMPARE(start.folder, place(folder));
    QCOMPARE(start.documents, placeAll(documents));
    QCOMPARE(start.runs, placeAll(runs));
    // Runs alone do not count as documents: "nothing" gives false, while "folder" and "Qt's
    // options pass" give true.
    QCOMPARE(start.opensDocuments(), !folder.isEmpty() || !documents.isEmpty());
}

// Two launches share one settings file. The first opens files and closes, and the second reopens
// the session it left.
void TestStartup::sessionIsRemembered()
{
    QTemporaryDir dir;
    // The examples are copied into the temporary folder, so removing pendulum.envscn later leaves
    // the source tree alone.
    const QDir examples(QStringLiteral(QORV_SOURCE_DIR "/examples"));
    for (const char *name : {"cartpole.envscn", "cartpole.py", "pendulum.envscn"})
        QVERIFY(
            QFile::copy(examples.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name))));
    // The session goes to an INI file in the temporary folder rather than to default settings.
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const QString cartpole = dir.filePath(QStringLiteral("cartpole.envscn"));
    const QString script = dir.filePath(QStringLiteral("cartpole.py"));
    const QString pendulum = dir.filePath(QStringLiteral("pendulum.envscn"));

    {
        // The first window lives in this block, so it is destroyed before the settings are read
        // back.
        AnsweringPrompts prompts;
        MainWindow window;
        window.setPrompts(&prompts);
        window.setSessionSettings(&settings);
        // As "qorv FOLDER SCENE SCRIPT" opens them.
        const StartArguments start = StartArguments::parse({dir.path(), cartpole, script});
        QVERIFY(start.error.isEmpty());
        // The session gets the parsed folder and documents and an empty third field.
        window.openSession({start.folder, start.documents, {}});
        QCOMPARE(window.workspaceFolder().path(), QDir::cleanPath(dir.path()));
        QCOMPARE(window.findChild<Explorer *>()->rootPath(), QDir::cleanPath(dir.path()));
        // Opening pendulum after launch makes three documents and places it last in the remembered
        // order.
        window.findChild<SceneManager *>()->openWorkspaceFromPath(pendulum);
        auto *tabs = window.findChild<EditorTab *>();
        QCOMPARE(tabs->documents().size(), 3);
        // Focusing cartpole makes it the current document that the session stores.
        tabs->focusWorkspace(WorkspaceManager::normalizedPath(cartpole));
        QVERIFY(window.close());
        // No run and nothing modified: nothing to ask.
        QVERIFY(prompts.asked.isEmpty());
    }

    // The files keep the order they were opened in: the two from the arguments, then pendulum.
    const Session remembered = Session::read(settings);
    QCOMPARE(remembered.folder, QDir::cleanPath(dir.path()));
    QCOMPARE(remembered.files, QStringList({cartpole, script, pendulum}));
    QCOMPARE(remembered.current, cartpole);

    // A file gone since is left out; the others open in their order, the shown one in front.
    QVERIFY(QFile::remove(pendulum));
    // This second window is given no session settings; it is opened only from what the first one
    // stored.
    AnsweringPrompts prompts;
    MainWindow window;
    window.setPrompts(&prompts);
    window.openSession(Session::read(settings));
    // The removed pendulum is dropped without a warning to the user.
    QVERIFY(prompts.warnings.isEmpty());
    QCOMPARE(window.workspaceFolder().path(), QDir::cleanPath(dir.path()));
    QCOMPARE(window.findChild<ScriptManager *>()->workspaceDir(), QDir::cleanPath(dir.path()));
    auto *tabs = window.findChild<EditorTab *>();
    QStringList open;
    // Tabs with no workspace behind them are skipped, so only document tabs are listed.
    for (int index = 0; index < tabs->count(); ++index) {
        if (const Workspace *document = tabs->tabInfo(index).workspace)
            open.append(document->filePath);
    }
    QCOMPARE(open, QStringList({cartpole, script}));
    QCOMPARE(tabs->currentTabInfo().workspace->filePath, cartpole);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
