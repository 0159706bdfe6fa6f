#include "app/mainwindow.h"
#include "core/folders.h"
#include "core/recentplaces.h"
#include "inspector/inspector.h"
#include "scene/scene.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/welcomepage.h"

#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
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
    void menusShowKeysAndMnemonics();
    void panelsShareANarrowWindow();
    void welcomePageOffersRecentPlaces();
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
    QStringList titles;
    for (const QAction *menu : menus)
        titles.append(menu->text());
    QCOMPARE(titles.constFirst(), QStringLiteral("&File"));
    QCOMPARE(titles.constLast(), QStringLiteral("&Help"));
    QVERIFY(titles.contains(QStringLiteral("&Edit")));
    QVERIFY(titles.contains(QStringLiteral("&View")));
    QVERIFY(titles.contains(QStringLiteral("&Scene")));
    // The package export is offered only while a scene is shown: not on the welcome page.
    emit menus.at(0)->menu()->aboutToShow();
    const QList<QAction *> fileEntries = menus.at(0)->menu()->actions();
    const auto exportEntry =
        std::find_if(fileEntries.cbegin(), fileEntries.cend(), [](const QAction *a) {
            return a->text() == QStringLiteral("&Export as Gym Environment...");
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

void TestMainWindow::menusShowKeysAndMnemonics()
{
    MainWindow window;
    QHash<QString, QString> keysOf;
    QStringList taken;
    for (QAction *entry : window.menuBar()->actions()) {
        QVERIFY2(entry->text().contains(QLatin1Char('&')), qPrintable(entry->text()));
        QSet<QChar> mnemonics;
        for (QAction *action : entry->menu()->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
            // Two items of one menu on one letter would make the letter pick neither.
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!mnemonics.contains(letter), qPrintable(text));
            mnemonics.insert(letter);
            for (const QKeySequence &keys : action->shortcuts()) {
                const QString key = keys.toString();
                // A key claimed twice in one window would trigger neither.
                QVERIFY2(!taken.contains(key), qPrintable(key + QStringLiteral(": ") + text));
                taken.append(key);
            }
            keysOf.insert(QString(text).remove(QLatin1Char('&')), action->shortcut().toString());
        }
    }
    for (const QShortcut *other : window.findChildren<QShortcut *>())
        QVERIFY2(!taken.contains(other->key().toString()), qPrintable(other->key().toString()));
    const QList<std::pair<const char *, const char *>> expected = {
        {"New Scene", "Ctrl+N"},   {"Open...", "Ctrl+O"},     {"Save", "Ctrl+S"},
        {"Quit", "Ctrl+Q"},        {"Undo", "Ctrl+Z"},        {"Redo", "Ctrl+Y"},
        {"Delete", "Del"},         {"Zoom to Fit", "Ctrl+0"}, {"Zoom In", "Ctrl++"},
        {"Actual Size", "Ctrl+1"},
    };
    for (const auto &[item, keys] : expected)
        QCOMPARE(keysOf.value(QString::fromLatin1(item)), QString::fromLatin1(keys));
}

void TestMainWindow::panelsShareANarrowWindow()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("qorv.ini")), QSettings::IniFormat);
    int explorerWidth = 0;
    {
        MainWindow window;
        window.setSessionSettings(&settings);
        window.showNormal();
        window.resize(800, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *splitter = window.findChild<QSplitter *>(QStringLiteral("BodySplitter"));
        auto *tabs = window.findChild<EditorTab *>();
        auto *explorer = window.findChild<Explorer *>();
        auto *inspector = window.findChild<Inspector *>();
        QVERIFY(splitter && tabs && explorer && inspector);
        inspector->setExpanded(true);
        // Both panels open, and still most of a narrow window for the documents.
        QTRY_VERIFY(tabs->width() >= window.width() * 3 / 8);
        QVERIFY(inspector->content()->width() >= Inspector::kNarrowestRows);

        // The user widens the explorer by its edge; folding the properties gives their room
        // to the documents, and opening them again gives it back.
        QList<int> sizes = splitter->sizes();
        sizes[0] += 40;
        sizes[1] -= 40;
        splitter->setSizes(sizes);
        explorerWidth = explorer->content()->width();
        const int propertiesWidth = inspector->content()->width();
        const int tabsWidth = tabs->width();
        inspector->setExpanded(false);
        QTRY_VERIFY(tabs->width() >= tabsWidth + propertiesWidth - 5);
        inspector->setExpanded(true);
        QTRY_COMPARE(inspector->content()->width(), propertiesWidth);
        QCOMPARE(explorer->content()->width(), explorerWidth);
        window.close();
    }
    // The next window starts with the widths the last one closed with.
    MainWindow again;
    again.setSessionSettings(&settings);
    again.showNormal();
    again.resize(800, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTRY_COMPARE(again.findChild<Explorer *>()->content()->width(), explorerWidth);
}

void TestMainWindow::welcomePageOffersRecentPlaces()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("qorv.ini")), QSettings::IniFormat);
    RecentPlaces places(&settings);
    QStringList made;
    for (int i = 0; i < RecentPlaces::kMaxEntries + 2; ++i) {
        made.append(dir.filePath(QStringLiteral("f%1").arg(i)));
        QVERIFY(QDir().mkpath(made.last()));
        places.addFolder(made.last());
    }
    // Newest first, at most the limit, a place opened again moves to the front.
    places.addFolder(made.at(5));
    QStringList folders = places.folders();
    QCOMPARE(folders.size(), RecentPlaces::kMaxEntries);
    QCOMPARE(folders.first(), made.at(5));
    QCOMPARE(folders.at(1), made.last());
    QCOMPARE(folders.count(made.at(5)), 1);
    // What is gone from the disk is not offered.
    QVERIFY(QDir(made.last()).removeRecursively());
    QVERIFY(!places.folders().contains(made.last()));

    const QString scene = dir.filePath(QStringLiteral("f5/arena.envscn"));
    {
        Scene source;
        QFile file(scene);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        source.writeToStream(out);
    }
    places.addFile(scene);

    MainWindow window;
    window.setSessionSettings(&settings);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WelcomePage *page = window.findChild<WelcomePage *>();
    QVERIFY(page);
    const auto offered = [page] {
        QList<QPushButton *> shown;
        for (QPushButton *button : page->findChildren<QPushButton *>(QStringLiteral("RecentPlace")))
            if (!button->isHidden())
                shown.append(button);
        return shown;
    };
    QList<QPushButton *> recent = offered();
    QCOMPARE(recent.size(), places.folders().size() + 1);
    // The file is offered last, under its own heading; a click opens it.
    recent.last()->click();
    auto *tabs = window.findChild<EditorTab *>();
    QCOMPARE(tabs->currentTabInfo().workspace->filePath, scene);
    // The list is rebuilt under the click that opened the file; once the page shows again, a
    // folder opens from it too.
    QVERIFY(tabs->closeAll());
    recent = offered();
    recent.first()->click();
    QCOMPARE(window.workspaceFolder().path(), made.at(5));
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
