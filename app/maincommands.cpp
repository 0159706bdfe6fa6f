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
#include <QShortcut>

MainCommands::MainCommands(MainWindow *window, SceneManager *scenes, ScriptManager *scripts,
                           EditorTab *tabs, Explorer *explorer)
    : QObject(window)
    , m_window(window)
    , m_scenes(scenes)
    , m_scripts(scripts)
    , m_tabs(tabs)
    , m_explorer(explorer)
{
    m_fileMenu = window->menuBar()->addMenu(QStringLiteral("File"));
    m_editMenu = window->menuBar()->addMenu(QStringLiteral("Edit"));
    buildFileMenu();
    buildEditMenu();
    buildSceneMenu();
    QMenu *help = window->menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("About Qorv"), this, [this] {
        QMessageBox::about(m_window, QStringLiteral("About Qorv"),
                           QStringLiteral("Qorv: 2D physics environments for reinforcement "
                                          "learning, drawn, scripted, trained and exported.\n\n")
                               + versionsText());
    });
    addShortcuts();
    connect(m_fileMenu, &QMenu::aboutToShow, this, &MainCommands::updateEnabled);
    connect(m_editMenu, &QMenu::aboutToShow, this, &MainCommands::updateEnabled);
    updateEnabled();
}

void MainCommands::buildFileMenu()
{
    QMenu *menu = m_fileMenu;
    m_newActions = {
        menu->addAction(QStringLiteral("New Scene"), m_scenes, &WorkspaceManager::newWorkspace),
        menu->addAction(QStringLiteral("New Script"), m_scripts, &WorkspaceManager::newWorkspace),
    };
    menu->addSeparator();
    menu->addAction(QStringLiteral("Open"), this, &MainCommands::openFile);
    m_openFolderAction =
        menu->addAction(QStringLiteral("Open Folder"), m_explorer, &Explorer::openDir);
    menu->addSeparator();
    m_documentActions = {
        menu->addAction(QStringLiteral("Save"), this, [this] { requestSave(false); }),
        menu->addAction(QStringLiteral("Save As"), this, [this] { requestSave(true); }),
    };
    m_exportAction = menu->addAction(QStringLiteral("Export as Gym Environment..."), m_scenes,
                                     &SceneManager::exportScene);
    menu->addSeparator();
    m_documentActions.append(
        menu->addAction(QStringLiteral("Close Tab"), m_tabs, &EditorTab::closeCurrentTab));
    m_documentActions.append(
        menu->addAction(QStringLiteral("Close All Tabs"), m_tabs, &EditorTab::closeAll));
    menu->addAction(QStringLiteral("Close Window"), m_window, &QWidget::close);
}

void MainCommands::buildSceneMenu()
{
    m_sceneMenu = m_window->menuBar()->addMenu(QStringLiteral("Scene"));
    m_tryAction = m_sceneMenu->addAction(QStringLiteral("Try"), this,
                                         [this] { m_window->trainingStrip()->startTry(); });
    m_tryAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    m_tryAction->setShortcutContext(Qt::WindowShortcut);
}

void MainCommands::buildEditMenu()
{
    QMenu *menu = m_editMenu;
    const auto add = [this, menu](const char *text, void (SceneManager::*slot)(), Needs needs) {
        m_editActions.append({menu->addAction(QString::fromLatin1(text), m_scenes, slot), needs});
    };
    add("Select All", &SceneManager::selectAll, Needs::Nothing);
    add("Deselect All", &SceneManager::deselectAll, Needs::Nothing);
    menu->addSeparator();
    add("Undo", &SceneManager::undo, Needs::Undo);
    add("Redo", &SceneManager::redo, Needs::Redo);
    menu->addSeparator();
    add("Copy", &SceneManager::copy, Needs::Selection);
    add("Copy Recursively", &SceneManager::copyRecursive, Needs::Selection);
    add("Cut", &SceneManager::cut, Needs::Selection);
    add("Cut Recursively", &SceneManager::cutRecursive, Needs::Selection);
    add("Paste", &SceneManager::paste, Needs::Clipboard);
    menu->addSeparator();
    add("Delete", &SceneManager::destroy, Needs::Selection);
    add("Delete Recursively", &SceneManager::destroyRecursive, Needs::Selection);
}

void MainCommands::addShortcuts()
{
    const auto shortcut = [this](const char *keys, auto &&command) {
        auto *sc = new QShortcut(QKeySequence(QString::fromLatin1(keys)), m_window);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, command);
    };
    // New documents need a folder to live in; the managers refuse without one.
    shortcut("Ctrl+N", [this] { m_scenes->newWorkspace(); });
    shortcut("Ctrl+Shift+N", [this] { m_scripts->newWorkspace(); });
    shortcut("Ctrl+O", [this] { openFile(); });
    shortcut("Ctrl+Q", [this] { m_window->close(); });
    shortcut("Ctrl+Shift+O", [this] { m_explorer->openDir(); });
    shortcut("Ctrl+S", [this] { requestSave(false); });
    shortcut("Ctrl+Shift+S", [this] { requestSave(true); });
    shortcut("Ctrl+W", [this] { m_tabs->closeCurrentTab(); });
    shortcut("Ctrl+Shift+W", [this] { m_tabs->closeAll(); });
    shortcut("Ctrl+Z", [this] { m_scenes->undo(); });
    shortcut("Ctrl+Y", [this] { m_scenes->redo(); });
    shortcut("Ctrl+Shift+Z", [this] { m_scenes->redo(); });
    shortcut("Ctrl+A", [this] { m_scenes->selectAll(); });
    shortcut("Ctrl+D", [this] { m_scenes->deselectAll(); });
    shortcut("Ctrl+C", [this] { m_scenes->copy(); });
    shortcut("Ctrl+Shift+C", [this] { m_scenes->copyRecursive(); });
    shortcut("Ctrl+X", [this] { m_scenes->cut(); });
    shortcut("Ctrl+Shift+X", [this] { m_scenes->cutRecursive(); });
    shortcut("Ctrl+V", [this] { m_scenes->paste(); });
    shortcut("Del", [this] { m_scenes->destroy(); });
    shortcut("Shift+Del", [this] { m_scenes->destroyRecursive(); });
}

QString MainCommands::versionsText()
{
    const std::array<int, 3> box2d = physics::version();
    return QStringLiteral("Qorv %1, Qt %2, Box2D %3.%4.%5")
        .arg(QStringLiteral(QORV_VERSION), QString::fromLatin1(qVersion()))
        .arg(box2d[0])
        .arg(box2d[1])
        .arg(box2d[2]);
}

void MainCommands::updateEnabled()
{
    for (QAction *action : std::as_const(m_newActions))
        action->setEnabled(!m_scenes->workspaceDir().isEmpty());
    const bool documentOpen = m_tabs->count() > 1;
    for (QAction *action : std::as_const(m_documentActions))
        action->setEnabled(documentOpen);

    const TabInfo tab = m_tabs->currentTabInfo();
    View *view = m_scenes->currentView();
    Scene *scene = tab.type == int(WorkspaceType::Scene) && view ? view->sceneDocument() : nullptr;
    m_exportAction->setEnabled(scene != nullptr);
    const bool selectMode = scene && scene->mode() == Scene::Mode::Select;
    const bool selection = selectMode && !scene->selectedObjects().isEmpty();
    for (const auto &[action, needs] : std::as_const(m_editActions)) {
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
    const QString path = m_scenes->prompts()->askOpenPath(
        m_window, QStringLiteral("Open"), m_scenes->dialogDir(),
        QStringLiteral("Environment Scene (*.envscn);;Python file (*.py);;All Files (*)"));
    if (path.isEmpty())
        return;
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
    const int index = m_tabs->currentIndex();
    if (as)
        emit m_tabs->requestSaveAs(index);
    else
        emit m_tabs->requestSave(index);
}
