/*
 * Builds the main window's File, Edit and Scene menus, and the Help menu on request, and routes
 * each item to the scene manager, the script manager, the tab widget, the explorer or the training
 * strip. Each Edit item records what it needs: a selection, undo or redo history, or clipboard
 * content. Each time the File or Edit menu opens, updateEnabled greys items out according to the
 * current scene. When a menu closes, every item in it is enabled again so that shortcuts keep
 * working. Saving goes back through the tab widget's save signals rather than straight to a
 * manager.
 */
#include "app/maincommands.h"

#include "app/mainwindow.h"
#include "app/trainingstrip.h"
#include "editor/view.h"
#include "inspector/baselineedit.h"
#include "scene/physics.h"
#include "scene/scene.h"
#include "workspace/documentprompts.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

MainCommands::MainCommands(MainWindow *window, SceneManager *scenes, ScriptManager *scripts,
                           EditorTab *tabs, Explorer *explorer)
    : QObject(window)
    , m_window(window)
    , m_scenes(scenes)
    , m_scripts(scripts)
    , m_tabs(tabs)
    , m_explorer(explorer)
{
    // File and Edit are added before the Scene menu, so the bar reads File, Edit, Scene, then Help
    // if addHelpMenu is called.
    m_fileMenu = window->menuBar()->addMenu(QStringLiteral("&File"));
    m_editMenu = window->menuBar()->addMenu(QStringLiteral("&Edit"));
    buildFileMenu();
    buildEditMenu();
    buildSceneMenu();
    for (QMenu *menu : {m_fileMenu, m_editMenu}) {
        connect(menu, &QMenu::aboutToShow, this, &MainCommands::updateEnabled);
        // An item greyed out when its menu was last open must not swallow its shortcut later:
        // outside the menu every command is offered, and refuses itself when it cannot act.
        connect(menu, &QMenu::aboutToHide, this, [menu] {
            for (QAction *action : menu->actions())
                action->setEnabled(true);
        });
    }
}

void MainCommands::addHelpMenu()
{
    QMenu *help = m_window->menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About Qorv"), this, [this] {
        QMessageBox::about(m_window, QStringLiteral("About Qorv"),
                           QStringLiteral("Qorv: 2D physics environments for reinforcement "
                                          "learning, drawn, scripted, trained and exported.\n\n")
                               + versionsText());
    });
}

// WindowShortcut makes the keys work anywhere in the main window, not only while the menu has
// focus.
QAction *MainCommands::addItem(QMenu *menu, const QString &text, const QKeySequence &keys)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

void MainCommands::buildFileMenu()
{
    QMenu *menu = m_fileMenu;
    // keys is a portable key string, and an empty one gives no shortcut; the action is returned so
    // that some can be kept for updateEnabled.
    const auto item = [this, menu](const char *text, const char *keys, auto &&command) {
        QAction *action = addItem(menu, QString::fromLatin1(text), QKeySequence(keys));
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    // Without a folder open a new document asks where its file goes.
    item("&New Scene", "Ctrl+N", [this] { m_scenes->newWorkspace(); });
    item("New Scrip&t", "Ctrl+Shift+N", [this] { m_scripts->newWorkspace(); });
    menu->addSeparator();
    item("&Open...", "Ctrl+O", [this] { openFile(); });
    m_openFolderAction = item("Open &Folder...", "Ctrl+Shift+O", [this] { m_explorer->openDir(); });
    menu->addSeparator();
    // updateEnabled enables Save, Save As and both Close items together; Export is handled
    // separately.
    m_documentActions = {
        item("&Save", "Ctrl+S", [this] { requestSave(false); }),
        item("Save &As...", "Ctrl+Shift+S", [this] { requestSave(true); }),
    };
    m_exportAction = item("&Export as Gym Environment...", "", [this] { m_scenes->exportScene(); });
    menu->addSeparator();
    m_documentActions.append(item("&Close Tab", "Ctrl+W", [this] { m_tabs->closeCurrentTab(); }));
    m_documentActions.append(
        item("Close A&ll Tabs", "Ctrl+Shift+W", [this] { m_tabs->closeAll(); }));
    // Quit works by closing the window, so whatever the window does on close runs as well.
    item("&Quit", "Ctrl+Q", [this] { m_window->close(); });
}

void MainCommands::buildSceneMenu()
{
    m_sceneMenu = m_window->menuBar()->addMenu(QStringLiteral("&Scene"));
    m_tryAction =
        addItem(m_sceneMenu, QStringLiteral("&Try"), QKeySequence(QStringLiteral("Ctrl+T")));
    connect(m_tryAction, &QAction::triggered, this,
            [this] { m_window->trainingStrip()->startTry(); });
}

void MainCommands::buildEditMenu()
{
    QMenu *menu = m_editMenu;
    const auto add = [this, menu](const char *text, QList<QKeySequence> keys,
                                  void (SceneManager::*slot)(), Needs needs) {
        // The first sequence is set as the shortcut, then setShortcuts installs all of them, e.g.
        // Redo answers to both Ctrl+Y and Ctrl+Shift+Z.
        QAction *action = addItem(menu, QString::fromLatin1(text), keys.value(0));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, m_scenes, slot);
        m_editActions.append({action, needs});
    };
    add("Select &All", {QKeySequence("Ctrl+A")}, &SceneManager::selectAll, Needs::Nothing);
    add("&Deselect All", {QKeySequence("Ctrl+D")}, &SceneManager::deselectAll, Needs::Nothing);
    menu->addSeparator();
    add("&Undo", {QKeySequence("Ctrl+Z")}, &SceneManager::undo, Needs::Undo);
    add("&Redo", {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}, &SceneManager::redo,
        Needs::Redo);
    menu->addSeparator();
    add("&Copy", {QKeySequence("Ctrl+C")}, &SceneManager::copy, Needs::Selection);
    add("C&opy Recursively", {QKeySequence("Ctrl+Shift+C")}, &SceneManager::copyRecursive,
        Needs::Selection);
    add("Cu&t", {QKeySequence("Ctrl+X")}, &SceneManager::cut, Needs::Selection);
    add("Cut Recursi&vely", {QKeySequence("Ctrl+Shift+X")}, &SceneManager::cutRecursive,
        Needs::Selection);
    add("&Paste", {QKeySequence("Ctrl+V")}, &SceneManager::paste, Needs::Clipboard);
    menu->addSeparator();
    add("De&lete", {QKeySequence("Del")}, &SceneManager::destroy, Needs::Selection);
    add("Delete Recursivel&y", {QKeySequence("Shift+Del")}, &SceneManager::destroyRecursive,
        Needs::Selection);
}

QString MainCommands::versionsText()
{
    const std::array<int, 3> box2d = physics::version();
    // The first arg fills %1 and %2 together, and the next three fill %3 to %5 in turn;
    // QORV_VERSION must be a string literal for QStringLiteral to accept it.
    return QStringLiteral("Qorv %1, Qt %2, Box2D %3.%4.%5")
        .arg(QStringLiteral(QORV_VERSION), QString::fromLatin1(qVersion()))
        .arg(box2d[0])
        .arg(box2d[1])
        .arg(box2d[2]);
}

void MainCommands::updateEnabled()
{
    // Document actions are enabled only when the tab widget holds more than one tab.
    const bool documentOpen = m_tabs->count() > 1;
    for (QAction *action : std::as_const(m_documentActions))
        action->setEnabled(documentOpen);

    const TabInfo tab = m_tabs->currentTabInfo();
    View *view = m_scenes->currentView();
    // A scene counts only when the current tab is a scene and the manager has a current view.
    Scene *scene = tab.type == int(WorkspaceType::Scene) && view ? view->sceneDocument() : nullptr;
    m_exportAction->setEnabled(scene != nullptr);
    // Every Edit item needs the scene to be in select mode; outside that mode all of them are
    // greyed out.
    const bool selectMode = scene && scene->mode() == Scene::Mode::Select;
    const bool selection = selectMode && !scene->selectedObjects().isEmpty();
    for (const auto &[action, needs] : std::as_const(m_editActions)) {
        // Items that need nothing keep the select-mode default; the rest narrow it, e.g. Paste
        // also needs canPaste.
        bool enabled = selectMode;
        switch (needs) {
        case Needs::Nothing:
            break;
        case Needs::Undo:
            enabled = selectMode && scene->canUndo();
            break;
        case Needs::Redo:
            enabled = selectMode && scene->canRedo();
            break;
        case Needs::Selection:
            enabled = selection;
            break;
        case Needs::Clipboard:
            enabled = selectMode && scene->canPaste();
            break;
        }
        action->setEnabled(enabled);
    }
}

void MainCommands::openFile()
{
    // The dialog uses the scene manager's prompts and dialog folder, even when a script is chosen.
    const QString path = m_scenes->prompts()->askOpenPath(
        m_window, QStringLiteral("Open"), m_scenes->dialogDir(),
        QStringLiteral("Environment Scene (*.envscn);;Python file (*.py);;All Files (*)"));
    if (path.isEmpty())
        return;
    // Only a lowercase py suffix goes to the script manager; everything else, including files
    // picked under All Files, is opened as a scene.
    if (QFileInfo(path).suffix() == QLatin1String("py"))
        m_scripts->openWorkspaceFromPath(path);
    else
        m_scenes->openWorkspaceFromPath(path);
}

void MainCommands::requestSave(bool as)
{
    // A property field applies its typed value when it loses the focus; the save must see it.
    if (auto *field = qobject_cast<BaseLineEdit *>(QApplication::focusWidget()))
        field->clearFocus();
    // The index is forwarded through the tab widget's signals, so whatever is connected to them
    // decides which manager saves.
    const int index = m_tabs->currentIndex();
    if (as)
        emit m_tabs->requestSaveAs(index);
    else
        emit m_tabs->requestSave(index);
}
