#include "app/loadingwindow.h"
#include "app/mainwindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestLoadingWindow : public QObject
{
    Q_OBJECT

private slots:
    void stages_data();
    void stages();
    void failureReport_data();
    void failureReport();
    void escapeClosesMainWindow();
    void orderlyEndKeepsMainWindow();
    void failureWithoutWindowIsIgnored();
    void mainWindowDestroyedDuringStart();
};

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
    QCOMPARE(window.size(), QSize(300, 120));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);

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

void TestLoadingWindow::failureReport_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("scene") << 0 << ""
                           << "Compile-time error"
                           << "Failed to process scene!";
    QTest::newRow("script") << 1 << "line 3: invalid syntax"
                            << "Compile-time error"
                            << "Failed to parse script!";
    QTest::newRow("generate") << 2 << ""
                              << "Compile-time error"
                              << "Failed to generate environment!";
    QTest::newRow("import") << 3 << "No module named 'Box2D'"
                            << "Runtime error"
                            << "Failed to import modules!";
    QTest::newRow("run") << 4 << ""
                         << "Runtime error"
                         << "Failed to run!          ";
}

void TestLoadingWindow::failureReport()
{
    QFETCH(int, stage);
    QFETCH(QString, msg);
    QFETCH(QString, title);
    QFETCH(QString, text);
    MainWindow main;
    QPointer<LoadingWindow> loading = main.openLoadingWindow();
    loading->setStatus(Status(stage));

    QString shownTitle, shownText, shownDetails;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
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
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, text);
    QCOMPARE(shownDetails, msg);
    QCOMPARE(icon, QMessageBox::Warning);
    QTRY_VERIFY(!loading);
    QVERIFY(main.isVisible());
}

void TestLoadingWindow::escapeClosesMainWindow()
{
    MainWindow main;
    QVERIFY(main.isVisible());
    LoadingWindow *loading = main.openLoadingWindow();
    QTest::keyClick(loading, Qt::Key_Escape);
    QTRY_VERIFY(!main.currentLoadingWindow());
    QTRY_VERIFY(!main.isVisible());
}

void TestLoadingWindow::orderlyEndKeepsMainWindow()
{
    MainWindow main;
    main.openLoadingWindow()->setStatus(ImportingModules);
    main.closeLoadingWindow();
    QTRY_VERIFY(!main.currentLoadingWindow());
    QCoreApplication::processEvents();
    QVERIFY(main.isVisible());
}

void TestLoadingWindow::failureWithoutWindowIsIgnored()
{
    MainWindow main;
    // No box may appear: a modal one would block this test.
    main.handleLoadFailure(QStringLiteral("late"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(main.isVisible());
}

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
