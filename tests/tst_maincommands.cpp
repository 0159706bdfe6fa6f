#include "app/mainwindow.h"
#include "core/folders.h"
#include "editor/view.h"
#include "scene/itemtypes.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "tests/answeringprompts.h"
#include "tests/editorinput.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

using SaveAnswer = DocumentPrompts::SaveAnswer;

struct Window
{
    QTemporaryDir dir;
    AnsweringPrompts prompts;
    MainWindow window;
    SceneManager *scenes = window.findChild<SceneManager *>();
    ScriptManager *scripts = window.findChild<ScriptManager *>();
    EditorTab *tabs = window.findChild<EditorTab *>();
    Explorer *explorer = window.findChild<Explorer *>();

    Window() { window.setPrompts(&prompts); }

    void openFolder()
    {
        prompts.paths.append(dir.path());
        explorer->openDir();
    }
    View *newScene(const QString &name)
    {
        prompts.paths.append(name);
        return scenes->newWorkspace() ? scenes->currentView() : nullptr;
    }
    QMenu *menu(int which) const { return window.menuBar()->actions().at(which)->menu(); }
    // The items of both menus enabled when they open.
    QStringList enabledItems() const
    {
        QStringList names;
        for (int which : {0, 1}) {
            emit menu(which)->aboutToShow();
            for (QAction *action : menu(which)->actions()) {
                if (!action->isSeparator() && action->isEnabled())
                    names.append(action->text());
            }
        }
        return names;
    }
    QAction *modeAction(const QString &text) const
    {
        for (QAction *action : window.findChild<QToolBar *>()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

} // namespace

class TestMainCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { workspaceDir.clear(); }
    void menuEnabling_data();
    void menuEnabling();
    void shortcutsReachCurrentScene();
    void closingWindowGoesThroughPrompts();
    void modeToolBarFitsNarrowWindow();
};

void TestMainCommands::menuEnabling_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("enabled");

    const QStringList always{"Open", "Open Folder", "Open Run...", "Close Window"};
    const QStringList folder = QStringList{"New Scene", "New Script"} + always;
    const QStringList document{"New Scene",      "New Script",  "Open",    "Open Folder",
                               "Open Run...",    "Save",        "Save As", "Close Tab",
                               "Close All Tabs", "Close Window"};
    QStringList scene = document;
    scene.insert(7, QStringLiteral("Export as Gym Environment..."));
    const QStringList selection{"Copy", "Copy Recursively", "Cut", "Cut Recursively"};
    const QStringList deletion{"Delete", "Delete Recursively"};

    QTest::newRow("no folder") << "no folder" << always;
    QTest::newRow("welcome page") << "welcome" << folder;
    QTest::newRow("Select, nothing selected")
        << "select" << scene + QStringList{"Select All", "Deselect All", "Undo"};
    QTest::newRow("Select, a selection")
        << "selection"
        << scene + QStringList{"Select All", "Deselect All", "Undo"} + selection + deletion;
    QTest::newRow("Select, after copy and undo")
        << "clipboard" << scene + QStringList{"Select All", "Deselect All", "Redo", "Paste"};
    QTest::newRow("Create Rect") << "create rect" << scene;
    QTest::newRow("script tab") << "script" << document;
}

void TestMainCommands::menuEnabling()
{
    QFETCH(QString, state);
    QFETCH(QStringList, enabled);
    Window w;
    if (state != "no folder")
        w.openFolder();
    if (state == "script") {
        w.prompts.paths.append(QStringLiteral("agent"));
        QVERIFY(w.scripts->newWorkspace());
    } else if (state != "no folder" && state != "welcome") {
        View *view = w.newScene(QStringLiteral("arena"));
        QVERIFY(view);
        Scene *scene = view->sceneDocument();
        scene->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
        if (state == "selection" || state == "clipboard")
            scene->selectAllObjects();
        if (state == "clipboard") {
            w.scenes->copy();
            w.scenes->undo();
        }
        if (state == "create rect")
            w.modeAction(QStringLiteral("Create Rect"))->trigger();
    }
    QCOMPARE(w.enabledItems(), enabled);
}

void TestMainCommands::shortcutsReachCurrentScene()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Without a folder there is nowhere for a new file: Ctrl+N asks nothing.
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w.prompts.asked.isEmpty());
    w.openFolder();
    w.prompts.paths.append(QStringLiteral("arena"));
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    View *view = w.scenes->currentView();
    QVERIFY(view);
    QCOMPARE(view->fileName, QStringLiteral("arena.envscn"));

    Scene *scene = view->sceneDocument();
    scene->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
    QCOMPARE(scene->sceneObjects().size(), 1);
    SceneObject *body = scene->sceneObjects().constFirst();
    const QPointF start = body->pos();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    editorinput::drag(view, body->sceneBoundingRect().center(),
                      body->sceneBoundingRect().center() + QPointF(100, 60));
    QVERIFY(body->pos() != start);
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(body->pos(), start);

    QTest::keyClick(&w.window, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(scene->selectedObjects().size(), 1);
    QTest::keyClick(&w.window, Qt::Key_Delete);
    QCOMPARE(scene->sceneObjects().size(), 0);
    QTest::keyClick(&w.window, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(scene->sceneObjects().size(), 0);
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scene->sceneObjects().size(), 1);
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(scene->sceneObjects().size(), 0);

    // Ctrl+S writes the current tab's document and clears its mark.
    QVERIFY(w.tabs->tabText(w.tabs->currentIndex()).startsWith(u'*'));
    QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.tabs->tabText(w.tabs->currentIndex()), QStringLiteral("arena.envscn"));
}

void TestMainCommands::closingWindowGoesThroughPrompts()
{
    Window w;
    w.openFolder();
    View *view = w.newScene(QStringLiteral("arena"));
    QVERIFY(view);
    const QString path = view->filePath;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    view->sceneDocument()->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);

    w.prompts.saveAnswers = {SaveAnswer::Cancel};
    QVERIFY(!w.window.close());
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.tabs->count(), 2);

    w.prompts.saveAnswers = {SaveAnswer::Save};
    QVERIFY(w.window.close());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() != before);
}

void TestMainCommands::modeToolBarFitsNarrowWindow()
{
    // The buttons take their size from the program's style sheet.
    QFile style(QStringLiteral(":/style.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly | QIODevice::Text));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Window w;
    w.window.showNormal();
    w.window.resize(800, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTRY_COMPARE(w.window.width(), 800);
    auto *bar = w.window.findChild<QToolBar *>();
    // Every mode keeps its own button: none is pushed into the overflow menu.
    for (QAction *action : bar->actions()) {
        QWidget *button = bar->widgetForAction(action);
        QVERIFY(button);
        QTRY_VERIFY2(button->isVisible(), qPrintable(action->text()));
        QVERIFY(!action->toolTip().isEmpty());
    }
    auto *overflow = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!overflow || !overflow->isVisible());
}

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
