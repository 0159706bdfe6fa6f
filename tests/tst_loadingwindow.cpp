/*
 * Checks the loading window that covers the start of a training run. The tests cover its stage
 * texts and progress bar, the warning MainWindow shows when a stage fails, the ways a start can be
 * cancelled, and closing or destroying it with the main window. escapeStopsTheStart runs a real
 * start with the source directory's .venv Python and is skipped when that interpreter is missing.
 */
#include "app/loadingwindow.h"
#include "app/mainwindow.h"
#include "app/trainingstrip.h"
#include "tests/answeringprompts.h"
#include "tests/commandrun.h"
#include "training/trainer.h"
#include "workspace/scenemanager.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestLoadingWindow : public QObject
{
    Q_OBJECT

private slots:
    void stages_data();
    void stages();
    void failureReport_data();
    void failureReport();
    void cancelKeepsMainWindow_data();
    void cancelKeepsMainWindow();
    void escapeStopsTheStart_data();
    void escapeStopsTheStart();
    void orderlyEndKeepsMainWindow();
    void failureWithoutWindowIsIgnored();
    void mainWindowDestroyedDuringStart();
};

// Each row is a stage number, the text of the second label and the expected progress bar value;
// the bar's maximum is 5.
void TestLoadingWindow::stages_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");
    QTest::newRow("0") << 0 << "Processing scene..." << 0;
    QTest::newRow("1") << 1 << "Parsing script..." << 1;
    QTest::newRow("2") << 2 << "Generating environment..." << 2;
    QTest::newRow("3") << 3 << "Importing modules..." << 3;
    QTest::newRow("4") << 4 << "Running..." << 4;
    // Outside the table: no text; the bar cannot show it and keeps the last stage.
    QTest::newRow("unknown") << 9 << "" << 4;
}

void TestLoadingWindow::stages()
{
    QFETCH(int, stage);
    QFETCH(QString, text);
    QFETCH(int, bar);
    LoadingWindow window;
    QCOMPARE(window.status(), ProcessingScene);
    QCOMPARE(window.findChildren<QLabel *>().at(1)->text(), QStringLiteral("Processing scene..."));
    // The window has a fixed 300 by 120 size with no frame, checked before any stage is set.
    QCOMPARE(window.size(), QSize(300, 120));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);

    // Setting Running first puts the bar at 4, so the unknown stage 9 shows that the bar keeps its
    // last value while the label empties.
    window.setStatus(Running);
    window.setStatus(Status(stage));
    QCOMPARE(window.status(), Status(stage));
    const QList<QLabel *> labels = window.findChildren<QLabel *>();
    QCOMPARE(labels.at(0)->text(), QStringLiteral("Loading..."));
    QCOMPARE(labels.at(1)->text(), text);
    auto *progress = window.findChild<QProgressBar *>();
    QCOMPARE(progress->maximum(), 5);
    QCOMPARE(progress->value(), bar);
}

// Stages 0 to 2 report a compile-time error and stages 3 and 4 a runtime error. The message passed
// in becomes the box's informative text, and an empty message gives empty details.
void TestLoadingWindow::failureReport_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("text");
    // The kind of error leads the text: a window title that long was cut short.
    QTest::newRow("scene") << 0 << ""
                           << "Compile-time error: Failed to process scene!";
    QTest::newRow("script") << 1 << "line 3: invalid syntax"
                            << "Compile-time error: Failed to parse script!";
    QTest::newRow("generate") << 2 << ""
                              << "Compile-time error: Failed to generate environment!";
    QTest::newRow("import") << 3 << "No module named 'Box2D'"
                            << "Runtime error: Failed to import modules!";
    QTest::newRow("run") << 4 << ""
                         << "Runtime error: Failed to run!";
}

void TestLoadingWindow::failureReport()
{
    QFETCH(int, stage);
    QFETCH(QString, msg);
    QFETCH(QString, text);
    MainWindow main;
    QPointer<LoadingWindow> loading = main.openLoadingWindow();
    loading->setStatus(Status(stage));

    QString shownTitle, shownText, shownDetails;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The warning is modal and handleLoadFailure does not return while it is open, so a queued
    // call reads the box and accepts it.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownTitle = box->windowTitle();
        shownText = box->text();
        shownDetails = box->informativeText();
        icon = box->icon();
        box->accept();
    });
    main.handleLoadFailure(msg);
    QCOMPARE(shownTitle, QStringLiteral("Train"));
    QCOMPARE(shownText, text);
    QCOMPARE(shownDetails, msg);
    QCOMPARE(icon, QMessageBox::Warning);
    // The loading window is removed after the failure, while the main window stays visible; QTRY
    // polls because the removal may be deferred.
    QTRY_VERIFY(!loading);
    QVERIFY(main.isVisible());
}

void TestLoadingWindow::cancelKeepsMainWindow_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "button";
    QTest::newRow("window manager") << "close";
}

// Escape, the cancelStart button and an ordinary close each emit cancelRequested exactly once, and
// each leaves no current loading window behind.
void TestLoadingWindow::cancelKeepsMainWindow()
{
    QFETCH(QString, way);
    MainWindow main;
    LoadingWindow *loading = main.openLoadingWindow();
    QSignalSpy cancelled(loading, &LoadingWindow::cancelRequested);
    if (way == QLatin1String("escape"))
        QTest::keyClick(loading, Qt::Key_Escape);
    else if (way == QLatin1String("button"))
        loading->findChild<QToolButton *>(QStringLiteral("cancelStart"))->click();
    else
        loading->close();
    QCOMPARE(cancelled.count(), 1);
    QTRY_VERIFY(!main.currentLoadingWindow());
    QCoreApplication::processEvents();
    QVERIFY(main.isVisible());
}

void TestLoadingWindow::escapeStopsTheStart_data()
{
    QTest::addColumn<bool>("withScript");
    // The script's analysis is under way, or the run's process is importing its modules.
    QTest::newRow("analysing the script") << true;
    QTest::newRow("run importing") << false;
}

// With the script beside the scene, the start is still analysing it at stage ParsingScript.
// Without it, the start moves on to a Trainer process whose id and run file are recorded. Escape
// must then end the process and remove the run file.
void TestLoadingWindow::escapeStopsTheStart()
{
    QFETCH(bool, withScript);
    if (!QFileInfo::exists(QStringLiteral(QORV_VENV_PYTHON)))
        QSKIP("no .venv");
    QTemporaryDir dir;
    const QDir examples(QStringLiteral(QORV_SOURCE_DIR "/examples"));
    QStringList files = {QStringLiteral("cartpole.envscn")};
    // Without its script beside it the scene opens without one.
    if (withScript)
        files.append(QStringLiteral("cartpole.py"));
    for (const QString &name : files)
        QVERIFY(QFile::copy(examples.filePath(name), dir.filePath(name)));

    AnsweringPrompts prompts;
    MainWindow main;
    main.setPrompts(&prompts);
    auto *scenes = main.findChild<SceneManager *>();
    scenes->openWorkspaceFromPath(dir.filePath(QStringLiteral("cartpole.envscn")));
    QVERIFY(scenes->currentView());
    TrainingStrip *strip = main.trainingStrip();
    strip->setInterpreter({QStringLiteral(QORV_VENV_PYTHON), QStringLiteral("3"), true});

    strip->startTraining();
    QVERIFY(strip->isStarting());
    QPointer<LoadingWindow> loading = main.currentLoadingWindow();
    QVERIFY(loading);
    qint64 pid = 0;
    QString runFile;
    if (withScript) {
        QCOMPARE(loading->status(), ParsingScript);
    } else {
        // The check before training comes first; the run starts once it passes.
        QTRY_VERIFY_WITH_TIMEOUT(main.findChild<Trainer *>(), 60000);
        QPointer<Trainer> run = main.findChild<Trainer *>();
        QVERIFY(run && run->isRunning());
        pid = run->processId();
        runFile = run->savePath();
        QVERIFY(QFile::exists(runFile));
    }

    // After Escape, the start and its Trainer must be gone straight away, with no warning and no
    // modal box left open.
    QTest::keyClick(loading, Qt::Key_Escape);
    QVERIFY(!strip->isStarting());
    QVERIFY(!main.findChild<Trainer *>());
    if (pid > 0)
        QVERIFY(!commandrun::isRunning(pid));
    // Nothing to replay is left behind in the explorer.
    if (!runFile.isEmpty())
        QVERIFY(!QFile::exists(runFile));
    QTRY_VERIFY(!loading);
    QVERIFY(main.isVisible());
    QVERIFY(prompts.warnings.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());

    // Nothing of the cancelled start is left to cross the next one.
    strip->startTraining();
    QVERIFY(strip->isStarting());
    strip->cancelStart();
    QVERIFY(!strip->isStarting());
}

// Closing through MainWindow while modules import removes the window without cancelling anything
// visible and keeps the main window.
void TestLoadingWindow::orderlyEndKeepsMainWindow()
{
    MainWindow main;
    main.openLoadingWindow()->setStatus(ImportingModules);
    main.closeLoadingWindow();
    QTRY_VERIFY(!main.currentLoadingWindow());
    QCoreApplication::processEvents();
    QVERIFY(main.isVisible());
}

// With no loading window open, a late failure report is dropped instead of shown.
void TestLoadingWindow::failureWithoutWindowIsIgnored()
{
    MainWindow main;
    // No box may appear: a modal one would block this test.
    main.handleLoadFailure(QStringLiteral("late"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(main.isVisible());
}

// Deleting the main window takes the open loading window with it, and the main window is destroyed
// once.
void TestLoadingWindow::mainWindowDestroyedDuringStart()
{
    auto *main = new MainWindow;
    QPointer<LoadingWindow> loading = main->openLoadingWindow();
    QSignalSpy closed(main, &QObject::destroyed);
    delete main;
    QVERIFY(!loading);
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(TestLoadingWindow)
#include "tst_loadingwindow.moc"
