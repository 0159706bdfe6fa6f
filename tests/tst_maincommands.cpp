/*
 * Drives the main window through its menus, keyboard shortcuts, explorer, mode tool bar, status
 * bar and view options. The Window helper adds shortcuts to what WindowDesk supplies: the window,
 * a scripted prompts object, a temporary dir, the explorer, scene and script managers, and the
 * tabs. Prompts take their answers from queued lists (paths, saveAnswers, confirmAnswers) and
 * record each question asked, so no dialog blocks a test. init clears the shared scene clipboard
 * before every test, so a copy made in one test cannot enable Paste in the next.
 */
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "app/statusfields.h"
#include "editor/history/sceneclipboard.h"
#include "editor/view.h"
#include "inspector/inspector.h"
#include "scene/itemtypes.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/shape.h"
#include "tests/answeringprompts.h"
#include "tests/editorinput.h"
#include "tests/panelinput.h"
#include "tests/scenebuilder.h"
#include "tests/windowdesk.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/filteredtreeview.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using SaveAnswer = DocumentPrompts::SaveAnswer;

struct Window : WindowDesk
{

    // Queues the temporary dir as the answer to the folder prompt, then opens it in the explorer.
    void openFolder()
    {
        prompts.paths.append(dir.path());
        explorer->openDir();
    }
    // Queues the name the new-scene prompt will read, and gives nullptr when creating the scene
    // fails.
    View *newScene(const QString &name)
    {
        prompts.paths.append(name);
        return scenes->newWorkspace() ? scenes->currentView() : nullptr;
    }
    // Looks a menu up by its position in the menu bar; enabledItems uses the first two.
    QMenu *menu(int which) const { return window.menuBar()->actions().at(which)->menu(); }
    // Compares titles with the '&' mnemonic marks removed, so "&Help" matches "Help".
    QMenu *menu(const QString &title) const
    {
        for (QAction *entry : window.menuBar()->actions()) {
            if (entry->text().remove(QLatin1Char('&')) == title)
                return entry->menu();
        }
        return nullptr;
    }
    // The items of both menus enabled when they open.
    QStringList enabledItems() const
    {
        QStringList names;
        for (int which : {0, 1}) {
            // Emitting aboutToShow lets each menu update which items are enabled, as it would when
            // opened by the user.
            emit menu(which)->aboutToShow();
            for (QAction *action : menu(which)->actions()) {
                if (!action->isSeparator() && action->isEnabled())
                    names.append(action->text().remove(QLatin1Char('&')));
            }
        }
        return names;
    }
    // Looks through the first tool bar's actions for an exact text match, and gives nullptr when
    // none matches.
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
    void init() { SceneClipboard::clear(); }
    void menuEnabling_data();
    void menuEnabling();
    void modifiedMarkFollowsHistory_data();
    void modifiedMarkFollowsHistory();
    void shortcutsReachCurrentScene();
    void closingWindowGoesThroughPrompts();
    void explorerKeepsItsKeys();
    void modeToolBarFitsNarrowWindow();
    void tabSwitchKeepsSelection();
    void firstEditKeepsTheView();
    void helpAboutAndQuit();
    void viewMenuAndStatusBar();
    void jointLinksOnRequest();
};

// Each row is a state to set up and the enabled items of the first two menus, in menu order. The
// scene list inserts into the document list: "Play Agent..." goes in at index 5, before "Compare
// Runs...". After that shift, index 9 places "Export as Gym Environment..." between "Save As..."
// and "Close Tab".
void TestMainCommands::menuEnabling_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("enabled");

    const QStringList always{"New Scene",   "New Script",      "Open...", "Open Folder...",
                             "Open Run...", "Compare Runs...", "Quit"};
    const QStringList folder = always;
    const QStringList document{"New Scene",   "New Script",      "Open...", "Open Folder...",
                               "Open Run...", "Compare Runs...", "Save",    "Save As...",
                               "Close Tab",   "Close All Tabs",  "Quit"};
    QStringList scene = document;
    scene.insert(5, QStringLiteral("Play Agent..."));
    scene.insert(9, QStringLiteral("Export as Gym Environment..."));
    const QStringList selection{"Copy", "Copy Recursively", "Cut", "Cut Recursively"};
    const QStringList deletion{"Delete", "Delete Recursively"};

    QTest::newRow("no folder") << "no folder" << always;
    QTest::newRow("welcome page") << "welcome" << folder;
    // Creating the body puts one step on the history, so Undo is on; copy and cut also need a
    // selection.
    QTest::newRow("Select, nothing selected")
        << "select" << scene + QStringList{"Select All", "Deselect All", "Undo"};
    QTest::newRow("Select, a selection")
        << "selection"
        << scene + QStringList{"Select All", "Deselect All", "Undo"} + selection + deletion;
    // The undo removes the only body, so nothing is selected and only Redo and Paste remain. The
    // copy itself adds no history step.
    QTest::newRow("Select, after copy and undo")
        << "clipboard" << scene + QStringList{"Select All", "Deselect All", "Redo", "Paste"};
    // The new scene has no history yet, but the clipboard filled in the first scene still enables
    // Paste there.
    QTest::newRow("Select, copied in another scene")
        << "other scene" << scene + QStringList{"Select All", "Deselect All", "Paste"};
    QTest::newRow("Create Rect") << "create rect" << scene;
    QTest::newRow("script tab") << "script" << document;
}

// Sets up only what each state needs: a folder for every state except "no folder", then a script
// tab or a scene with one body.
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
        if (state == "other scene") {
            scene->selectAllObjects();
            w.scenes->copy();
            QVERIFY(w.newScene(QStringLiteral("maze")));
        }
    }
    QCOMPARE(w.enabledItems(), enabled);
}

// The tab's "*" says whether the scene differs from its file, following the history through
// undo, redo and saves. Each op is a key press on the window (b adds a body instead); marks has
// one character per op, '*' for a marked tab after it and '-' for a clean one.
void TestMainCommands::modifiedMarkFollowsHistory_data()
{
    // Trace of the "bbsuurr" row: each body marks the tab, the save clears it, the first undo
    // leaves the saved state, the second moves further, the first redo comes back to the second
    // state, and the last redo reaches the saved state again, giving "**-***-".
    QTest::addColumn<QString>("ops"); // b body, u Ctrl+Z, r Ctrl+Y, s Ctrl+S, v Ctrl+V
    QTest::addColumn<QString>("marks");

    QTest::newRow("undone back to the saved state") << "bu"
                                                    << "*-";
    QTest::newRow("redone past it") << "bur"
                                    << "*-*";
    QTest::newRow("saved in the middle") << "bbsuurr"
                                         << "**-***-";
    QTest::newRow("an edit after undoing past the save") << "bsubu"
                                                         << "*-***";
    // Because init emptied the clipboard, Ctrl+V changes nothing, and the redo after it still
    // brings the body back.
    QTest::newRow("nothing to paste keeps the mark and the redo") << "buvr"
                                                                  << "*--*";
    QTest::newRow("nothing to undo") << "uv"
                                     << "--";
}

void TestMainCommands::modifiedMarkFollowsHistory()
{
    QFETCH(QString, ops);
    QFETCH(QString, marks);
    Window w;
    // Key clicks reach the window's shortcuts only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.openFolder();
    View *view = w.newScene(QStringLiteral("arena"));
    QVERIFY(view);
    Scene *scene = view->sceneDocument();
    // A changed scene is shown by a '*' at the start of its tab text.
    const auto marked = [&w] { return w.tabs->tabText(w.tabs->currentIndex()).startsWith(u'*'); };
    QVERIFY(!marked());

    for (qsizetype i = 0; i < ops.size(); ++i) {
        switch (ops.at(i).toLatin1()) {
        case 'b':
            // Each new body is placed 40 units further right, so bodies do not overlap.
            scene->createBody(nullptr, QRectF(40.0 * i, 0, 30, 30), ItemType::RectShape);
            break;
        case 'u':
            QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
            break;
        case 'r':
            QTest::keyClick(&w.window, Qt::Key_Y, Qt::ControlModifier);
            break;
        case 's':
            QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
            break;
        case 'v':
            QTest::keyClick(&w.window, Qt::Key_V, Qt::ControlModifier);
            break;
        }
        QVERIFY2(marked() == (marks.at(i) == u'*'),
                 qPrintable(QStringLiteral("after op %1 of %2").arg(i + 1).arg(ops)));
    }
}

// Checks that window-wide shortcuts act on the current scene: new scene, undo of a drag, select
// all and delete, redo through both Ctrl+Y and Ctrl+Shift+Z, and save.
void TestMainCommands::shortcutsReachCurrentScene()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Without a folder Ctrl+N asks where the file goes, and makes it there.
    const QString outside = w.dir.filePath(QStringLiteral("elsewhere/first.envscn"));
    QVERIFY(QDir().mkpath(QFileInfo(outside).path()));
    w.prompts.paths.append(outside);
    // Without a folder, Ctrl+N asks one "New Scene" question and takes the queued path as the full
    // file path.
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.prompts.asked, QStringList{QStringLiteral("New Scene")});
    QVERIFY(QFileInfo::exists(outside));
    QVERIFY(w.scenes->currentView());
    QCOMPARE(w.scenes->currentView()->filePath, outside);
    w.openFolder();
    w.prompts.paths.append(QStringLiteral("arena"));
    // With a folder open, the bare name "arena" gets the .envscn extension.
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
    // Nothing is there to redo yet, so Ctrl+Y leaves the scene empty. Ctrl+Shift+Z then acts as
    // redo once the undo has restored the body.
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

    // A number still being typed into a property field is part of what Ctrl+S saves.
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scene->sceneObjects().size(), 1);
    auto *shape = static_cast<Shape *>(scene->sceneObjects().constFirst());
    scene->inspectObject(shape);
    InfoFloatEdit *density = panelinput::field(w.window.findChild<Inspector *>()->childWidget(),
                                               QStringLiteral("Density:"));
    QVERIFY(density);
    density->setFocus();
    QTRY_VERIFY(density->hasFocus());
    density->selectAll();
    // The "3" is only typed into the field, not yet committed, when Ctrl+S is pressed.
    QTest::keyClicks(density, "3");
    QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shape->density(), 3.0f);
    QCOMPARE(w.tabs->tabText(w.tabs->currentIndex()), QStringLiteral("arena.envscn"));
}

// Closing a window with an unsaved scene goes through the save question. Cancel keeps the window
// and its tabs, and Save writes the file and lets the close go ahead.
void TestMainCommands::closingWindowGoesThroughPrompts()
{
    Window w;
    w.openFolder();
    View *view = w.newScene(QStringLiteral("arena"));
    QVERIFY(view);
    // The file's content right after creation is kept, so the later save can be detected as a
    // change.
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

// With the explorer focused, the edit shortcuts act on its files and not on the scene, even while
// the scene has bodies and a selection. Once the view has focus again, the same keys edit the
// scene.
void TestMainCommands::explorerKeepsItsKeys()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.openFolder();
    const QString sub = w.dir.filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkdir(sub));
    View *view = w.newScene(QStringLiteral("arena"));
    QVERIFY(view);
    Scene *scene = view->sceneDocument();
    scene->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
    scene->createBody(nullptr, QRectF(200, 0, 80, 40), ItemType::RectShape);
    // The file model fills in asynchronously, so the test waits until both the folder and the
    // scene file have rows.
    QTRY_VERIFY(w.explorer->model()->index(sub).isValid());
    QTRY_VERIFY(w.explorer->model()->index(view->filePath).isValid());
    FilteredTreeView *tree = w.explorer->view();
    w.explorer->selectFile(sub);
    tree->setFocus();
    QTRY_VERIFY(tree->hasFocus());

    // Ctrl+A selects the explorer's rows, and Delete asks about the files selected there; the
    // scene's bodies are not touched.
    QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(scene->selectedObjects().isEmpty());
    QCOMPARE(tree->selectionModel()->selectedRows().size(), 3);
    // Declining the queued confirmation keeps the files, so only the question text is checked.
    w.prompts.confirmAnswers = {false};
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(scene->sceneObjects().size(), 2);
    const QString question = w.prompts.asked.last();
    QVERIFY2(question.contains(QStringLiteral("these 2 items")) && question.contains(u"\nsub")
                 && question.contains(QStringLiteral("arena.envscn")),
             qPrintable(question));
    QVERIFY(QFileInfo::exists(sub) && QFileInfo::exists(view->filePath));

    // The other edit keys do not reach the scene either.
    scene->selectAllObjects();
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_D,
                                       Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::Key_Z}) {
        // A refusal is queued before each key, so any key that asks a question is answered without
        // blocking.
        w.prompts.confirmAnswers = {false};
        QTest::keyClick(tree, keys.key(), keys.keyboardModifiers());
        QCOMPARE(scene->sceneObjects().size(), 2);
        QCOMPARE(scene->selectedObjects().size(), 2);
    }

    // One selected row: the question names it.
    w.explorer->selectFile(sub);
    w.prompts.confirmAnswers = {true};
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(w.prompts.asked.last().contains(QStringLiteral("\"sub\"")));
    QVERIFY(!QFileInfo::exists(sub));
    QCOMPARE(scene->sceneObjects().size(), 2);

    // With the scene focused the keys are the scene's again.
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(scene->sceneObjects().size(), 0);
}

// The tool bar must show every mode button at 800 pixels wide, with its tooltip, and must leave
// none to the overflow menu.
void TestMainCommands::modeToolBarFitsNarrowWindow()
{
    // The buttons take their size from the program's style sheet.
    QFile style(QStringLiteral(":/style.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly | QIODevice::Text));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    // The guard clears the style sheet when the test ends, so later tests run unstyled.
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
    // "qt_toolbar_ext_button" is the object name Qt gives a tool bar's overflow button, which may
    // not exist at all.
    auto *overflow = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!overflow || !overflow->isVisible());
}

// The '*' added to the tab label on the first edit must not move or resize the scene view.
void TestMainCommands::firstEditKeepsTheView()
{
    // The tabs take their size from the program's style sheet.
    QFile style(QStringLiteral(":/style.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly | QIODevice::Text));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Window w;
    w.window.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.openFolder();
    View *view = w.newScene(QStringLiteral("arena"));
    QVERIFY(view);
    const auto place = [&w, view] {
        // What the new tab and the edit set going: timers due now, then the layouts.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        return QRect(view->mapTo(&w.window, QPoint(0, 0)), view->size());
    };
    const QRect before = place();
    view->sceneDocument()->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
    QCOMPARE(w.tabs->tabText(w.tabs->currentIndex()), QStringLiteral("*arena.envscn"));
    QCOMPARE(place(), before);
}

// Switching away to a second scene and back keeps the first scene's selection. The return also
// sends the selected body to the inspector again.
void TestMainCommands::tabSwitchKeepsSelection()
{
    Window w;
    w.openFolder();
    View *first = w.newScene(QStringLiteral("first"));
    QVERIFY(first);
    Scene *scene = first->sceneDocument();
    scene->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
    scene->createBody(nullptr, QRectF(200, 0, 80, 40), ItemType::RectShape);
    SceneObject *body = scene->sceneObjects().constLast();
    body->setSelected(true);
    QVERIFY(w.newScene(QStringLiteral("second")));

    QSignalSpy inspected(scene, &Scene::inspectObject);
    w.tabs->setCurrentWidget(first);
    QCOMPARE(scene->selectedObjects(), QList<SceneObject *>{body});
    QVERIFY(!inspected.isEmpty());
    QCOMPARE(inspected.last().at(0).value<SceneObject *>(), body);
}

void TestMainCommands::helpAboutAndQuit()
{
    Window w;
    QVERIFY(w.menu(QStringLiteral("Help")));
    QCOMPARE(w.menu(QStringLiteral("Help"))->actions().constFirst()->text(),
             QStringLiteral("&About Qorv"));
    // The version text names the Qt version in use at run time and a Box2D 2.4 release.
    const QString versions = MainCommands::versionsText();
    QVERIFY2(versions.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()))
                 && versions.contains(QStringLiteral("Box2D 2.4.")),
             qPrintable(versions));

    w.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w.window.isVisible());
}

// The status bar follows zoom, selection, pointer position and save messages, and the View menu's
// Properties item stays in step with the inspector's own toggle.
void TestMainCommands::viewMenuAndStatusBar()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto *status = w.window.findChild<StatusFields *>();
    QVERIFY(status);
    w.openFolder();
    View *view = w.newScene(QStringLiteral("arena"));
    QVERIFY(view);
    QCOMPARE(status->zoomText(), QStringLiteral("100%"));
    QCOMPARE(status->selectionText(), QString());

    // Two bodies far outside the view: Ctrl+0 brings both in, and the zoom field follows.
    Scene *scene = view->sceneDocument();
    scene->createBody(nullptr, QRectF(-800, -400, 80, 40), ItemType::RectShape);
    scene->createBody(nullptr, QRectF(700, 300, 80, 40), ItemType::RectShape);
    // Ctrl+0 fits both distant bodies into the viewport, which needs a zoom below 50 percent here;
    // Ctrl+1 goes back to 100 percent.
    QTest::keyClick(&w.window, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(view->zoom() < 0.5);
    QCOMPARE(status->zoomText(), QString::number(qRound(view->zoom() * 100)) + QLatin1Char('%'));
    for (const SceneObject *body : scene->sceneObjects()) {
        const QRect shown = view->mapFromScene(body->sceneBoundingRect()).boundingRect();
        QVERIFY(view->viewport()->rect().contains(shown));
    }
    QTest::keyClick(&w.window, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(status->zoomText(), QStringLiteral("100%"));

    QTest::keyClick(&w.window, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(status->selectionText(), QStringLiteral("2 selected"));
    // The pointer's place in metres, y up, two decimals.
    editorinput::move(view, QPointF(80, -40), Qt::NoButton);
    QVERIFY2(QRegularExpression(QStringLiteral("^x (0\\.99|1\\.00|1\\.01) m, y 0\\.(49|50|51) m$"))
                 .match(status->positionText())
                 .hasMatch(),
             qPrintable(status->positionText()));

    QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.window.statusBar()->currentMessage(), QStringLiteral("Saved arena.envscn"));

    // View > Properties folds the panel, and the item follows the panel's own toggle.
    QAction *properties = nullptr;
    for (QAction *action : w.menu(QStringLiteral("View"))->actions()) {
        if (action->text() == QStringLiteral("&Properties"))
            properties = action;
    }
    QVERIFY(properties);
    auto *inspector = w.window.findChild<Inspector *>();
    QVERIFY(inspector->isExpanded() && properties->isChecked());
    properties->trigger();
    QVERIFY(!inspector->isExpanded());
    inspector->toggleButton()->click();
    QVERIFY(inspector->isExpanded() && properties->isChecked());
}

// Checks that Ctrl+J shows the links between jointed bodies, that scenes opened later take the
// same setting, and that pressing it again hides them.
void TestMainCommands::jointLinksOnRequest()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.openFolder();
    View *view = w.newScene(QStringLiteral("arm"));
    QVERIFY(view);
    Scene *scene = view->sceneDocument();
    // A parent on the left, its child on the right, the joint above the line between them.
    Shape *base = scenebuilder::addRect(*scene, QStringLiteral("base"), -2, 0, 0.4, 0.4);
    Shape *link = scenebuilder::addRect(*scene, QStringLiteral("link"), 2, 0, 0.4, 0.4);
    scenebuilder::addJoint(*scene, QStringLiteral("hinge"), 0, 1.5, link, base);
    // Between the parent's centre and the joint: empty canvas unless the link is drawn.
    const QLineF line(view->mapFromScene(scenebuilder::px(-1.6, 0.3)),
                      view->mapFromScene(scenebuilder::px(-0.4, 1.2)));
    // Samples 21 evenly spaced points on the line and counts the orange ones. At least 5 orange
    // points mean a link is drawn there; otherwise that canvas stays empty.
    const auto orange = [view, line] {
        const QImage image = view->viewport()->grab().toImage();
        int count = 0;
        for (int i = 0; i <= 20; ++i) {
            const QColor colour = image.pixelColor(line.pointAt(i / 20.0).toPoint());
            count += colour.red() > 180 && colour.green() > 120 && colour.blue() < 140;
        }
        return count >= 5;
    };
    QVERIFY(!view->jointLinksShown());
    QVERIFY(!orange());

    QTest::keyClick(&w.window, Qt::Key_J, Qt::ControlModifier);
    QVERIFY(view->jointLinksShown());
    QVERIFY(orange());
    // A scene shown afterwards takes the choice too; Ctrl+J again hides them.
    View *other = w.newScene(QStringLiteral("second"));
    QVERIFY(other && other->jointLinksShown());
    QTest::keyClick(&w.window, Qt::Key_J, Qt::ControlModifier);
    QVERIFY(!other->jointLinksShown());
}

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
