#include "app/mainwindow.h"
#include "core/folders.h"
#include "inspector/inspector.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void rootDirIsParentOfExecutableDir();
    void resourceTreeHoldsStyleAndIcons_data();
    void resourceTreeHoldsStyleAndIcons();
    void styleSheetParses();
    void frame();
    void menuBarFollowsResize_data();
    void menuBarFollowsResize();
    void pressOnMenuTitleStillOpensMenu();
};

void TestMainWindow::rootDirIsParentOfExecutableDir()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = QDir(tmp.path()).absolutePath();
    QVERIFY(QDir(root).mkpath(QStringLiteral("bin")));

    QCOMPARE(rootDirFor(root + QStringLiteral("/bin")), root);
    QCOMPARE(rootDirFor(root + QStringLiteral("/bin/")), root);
    // Nothing lies above the file system root; the result must still be a usable folder.
    QCOMPARE(rootDirFor(QStringLiteral("/")), QStringLiteral("/"));
}

void TestMainWindow::resourceTreeHoldsStyleAndIcons_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"logo", "scene", "script", "tick", "plus", "right_arrow", "down_arrow", "play", "pause",
          "play_btn", "pause_btn", "close_btn", "close_btn_selected", "mode_select", "mode_rect",
          "mode_polygon", "mode_circle", "mode_joint", "run_settings"})
        QTest::newRow(name) << QStringLiteral(":/assets/%1.svg").arg(QLatin1String(name));
}

void TestMainWindow::resourceTreeHoldsStyleAndIcons()
{
    QFETCH(QString, name);
    QVERIFY2(QFile::exists(name), qPrintable(name));
    // Both routes must work: widgets draw QIcons, the style sheet loads images by file name.
    QVERIFY(!QPixmap(name).isNull());
    const QIcon icon(name);
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(16, 16).toImage();
    QVERIFY(!image.isNull());
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y)
        for (int x = 0; x < image.width() && !painted; ++x)
            painted = qAlpha(image.pixel(x, y)) > 0;
    QVERIFY2(painted, "the icon renders fully transparent");
}

void TestMainWindow::styleSheetParses()
{
    QFile style(QStringLiteral(":/style.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString sheet = QString::fromUtf8(style.readAll());
    QVERIFY(sheet.contains(QLatin1String("#4d7db8")));

    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Cc]ould not parse")));
    qApp->setStyleSheet(sheet);
    {
        MainWindow window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window takes the dark theme's background and the top strip's button look.
        QCOMPARE(window.palette().color(QPalette::Window), QColor(QStringLiteral("#242424")));
        auto *box = window.findChild<QComboBox *>(QStringLiteral("ComboBox"));
        QVERIFY(box);
        QCOMPARE(box->currentData().toString(), QStringLiteral("ppo"));
    }
    qApp->setStyleSheet(QString());
}

void TestMainWindow::frame()
{
    MainWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Qorv"));
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QVERIFY(window.isMaximized());
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.statusBar());
    QVERIFY(!window.menuBar()->isNativeMenuBar());

    const QList<QAction *> menus = window.menuBar()->actions();
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("File"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("Edit"));
    QCOMPARE(menus.at(2)->text(), QStringLiteral("Scene"));
    QCOMPARE(menus.at(3)->text(), QStringLiteral("Help"));
    // The package export is offered only while a scene is shown: not on the welcome page.
    const QList<QAction *> fileEntries = menus.at(0)->menu()->actions();
    const auto exportEntry =
        std::find_if(fileEntries.cbegin(), fileEntries.cend(), [](const QAction *a) {
            return a->text() == QStringLiteral("Export as Gym Environment...");
        });
    QVERIFY(exportEntry != fileEntries.cend());
    QVERIFY(!(*exportEntry)->isEnabled());

    // Nothing is open: the properties panel starts folded.
    auto *inspector = window.findChild<Inspector *>();
    QVERIFY(inspector);
    QVERIFY(!inspector->isExpanded());

    QWidget *top = window.findChild<QWidget *>(QStringLiteral("TopWidget"));
    QVERIFY(top);
    // The top strip sits right under the menu bar and above everything else.
    QCOMPARE(top->mapTo(&window, QPoint(0, 0)).y(), MainWindow::menuBarHeight);
}

void TestMainWindow::menuBarFollowsResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("initial") << QSize(800, 600);
    QTest::newRow("narrow") << QSize(320, 240);
    QTest::newRow("wide") << QSize(1500, 400);
}

void TestMainWindow::menuBarFollowsResize()
{
    QFETCH(QSize, size);
    MainWindow window;
    window.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(size);
    QCoreApplication::processEvents();
    QCOMPARE(window.menuBar()->geometry(), QRect(0, 0, window.width(), MainWindow::menuBarHeight));

    // A later layout pass (for example after a widget is added) must not undo it.
    window.menuBar()->addMenu(QStringLiteral("Extra"));
    window.resize(window.size() + QSize(37, 11));
    QCoreApplication::processEvents();
    QCOMPARE(window.menuBar()->geometry(), QRect(0, 0, window.width(), MainWindow::menuBarHeight));
}

void TestMainWindow::pressOnMenuTitleStillOpensMenu()
{
    MainWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenuBar *bar = window.menuBar();
    QAction *file = bar->actions().constFirst();

    // A press on the empty part of the bar belongs to the window move, not to a menu.
    const QPoint empty(bar->width() - 5, MainWindow::menuBarHeight / 2);
    QVERIFY(!bar->actionAt(empty));
    QTest::mouseClick(bar, Qt::LeftButton, {}, empty);
    QVERIFY(!file->menu()->isVisible());

    QTest::mousePress(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    QTRY_VERIFY(file->menu()->isVisible());
    file->menu()->close();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
