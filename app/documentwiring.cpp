/*
 * Connects the scene and script managers, the editor tab widget, the explorer and the inspector
 * with signals and slots so that each reacts to the others. The constructor does all the wiring;
 * afterwards the object only runs the slots it connected to itself. These slots save a tab through
 * the right manager, move the current document between the managers when the tab changes, release
 * a closed workspace and open explorer files. A tab's type decides which manager handles it, and
 * the signals both managers share through WorkspaceManager are wired in one loop.
 */
#include "app/documentwiring.h"

#include "core/workspacefolder.h"
#include "editor/view.h"
#include "inspector/inspector.h"
#include "scripteditor/scripteditor.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QDir>

DocumentWiring::DocumentWiring(QObject *parent, SceneManager *scenes, ScriptManager *scripts,
                               EditorTab *tabs, Explorer *explorer, Inspector *inspector,
                               WorkspaceFolder *folder)
    : QObject(parent)
    , m_scenes(scenes)
    , m_scripts(scripts)
    , m_tabs(tabs)
    , m_explorer(explorer)
    , m_inspector(inspector)
    , m_folder(folder)
{
    wireManagers();
    wireTabs();
    wireExplorer();
}

void DocumentWiring::wireManagers()
{
    connect(m_scenes, &WorkspaceManager::workspaceLoaded, m_tabs, &EditorTab::addScene);
    connect(m_scripts, &WorkspaceManager::workspaceLoaded, m_tabs, &EditorTab::addScript);
    // The braced list needs one element type, hence the casts to the common base; everything in
    // the loop applies to both managers.
    for (WorkspaceManager *manager :
         {static_cast<WorkspaceManager *>(m_scenes), static_cast<WorkspaceManager *>(m_scripts)}) {
        connect(manager, &WorkspaceManager::workspaceSaved, m_tabs, &EditorTab::saveWorkspace);
        connect(manager, &WorkspaceManager::workspaceReplaced, m_tabs,
                &EditorTab::discardWorkspace);
        connect(manager, &WorkspaceManager::setSelectPath, m_explorer, &Explorer::setSelectPath);
        connect(manager, &WorkspaceManager::workspaceFocused, m_tabs, [this](Workspace *workspace) {
            // A workspace that is not also a widget cannot be shown as a tab, so nothing happens
            // for it.
            if (auto *page = dynamic_cast<QWidget *>(workspace)) {
                m_tabs->setCurrentWidget(page);
                page->setFocus();
            }
        });
    }
    connect(m_scripts, &ScriptManager::attachScriptToScene, m_scenes,
            &SceneManager::attachScriptToScene);
    // The same signal reaches the scene manager first and the tabs second, in the order of
    // connection.
    connect(m_scripts, &ScriptManager::attachScriptToScene, m_tabs,
            &EditorTab::attachScriptToScene);
    connect(m_scripts, &ScriptManager::removeScriptFromScene, m_scenes,
            &SceneManager::removeScriptFromScene);
    // For the tabs, detaching is passed on as attaching an empty script path.
    connect(
        m_scripts, &ScriptManager::removeScriptFromScene, m_tabs,
        [this](const QString &scenePath) { m_tabs->attachScriptToScene(scenePath, QString()); });
    // Lets the script manager reach an open scene's document; the lookup yields null when no
    // document is open at that path or when that document is not a View.
    m_scripts->setOpenSceneLookup([this](const QString &scenePath) -> const Scene * {
        auto *view = dynamic_cast<View *>(m_scenes->findDocument(scenePath));
        return view ? view->sceneDocument() : nullptr;
    });
    connect(m_scenes, &SceneManager::inspectObject, m_inspector, &Inspector::inspect);
}

void DocumentWiring::wireTabs()
{
    connect(m_tabs, &EditorTab::requestSave, this, [this](int index) { saveTab(index, false); });
    connect(m_tabs, &EditorTab::requestSaveAs, this, [this](int index) { saveTab(index, true); });
    connect(m_tabs, &EditorTab::requestOpenDir, m_explorer, &Explorer::openDir);
    connect(m_tabs, &QTabWidget::currentChanged, this, &DocumentWiring::currentTabChanged);
    // A closed tab reaches closed(), which lets both managers drop the workspace.
    connect(m_tabs, &EditorTab::workspaceClosed, this, &DocumentWiring::closed);
}

void DocumentWiring::wireExplorer()
{
    connect(m_explorer, &Explorer::dirOpened, this, [this](const QString &path) {
        // The folder opens even when the user keeps some tabs by cancelling.
        m_tabs->closeAll();
        m_folder->setPath(path);
    });
    connect(m_explorer, &Explorer::fileRenamed, m_tabs, &EditorTab::renameFile);
    connect(m_explorer, &Explorer::pathDeleted, m_tabs, &EditorTab::fileDeleted);
    // The explorer reports a folder and two bare names, and the manager needs full paths, e.g.
    // folder /w with a.py renamed b.py gives /w/a.py and /w/b.py.
    connect(m_explorer, &Explorer::fileRenamed, m_scenes,
            [this](const QString &path, const QString &oldName, const QString &newName) {
                m_scenes->followMovedScripts(QDir(path).filePath(oldName),
                                             QDir(path).filePath(newName));
            });
    connect(m_explorer, &Explorer::addScript, m_scripts, &ScriptManager::createScriptForScene);
    connect(m_explorer, &Explorer::setScript, m_scripts, &ScriptManager::chooseScriptForScene);
    connect(m_explorer, &Explorer::removeScript, m_scripts, &ScriptManager::removeScriptOfScene);
    connect(m_explorer, &Explorer::missingScript, m_scenes, &SceneManager::dropMissingScript);
    connect(m_explorer, &Explorer::sceneOpened, this,
            [this](const QString &path) { openFromExplorer(path, true); });
    connect(m_explorer, &Explorer::scriptOpened, this,
            [this](const QString &path) { openFromExplorer(path, false); });
}

void DocumentWiring::openFromExplorer(const QString &path, bool scene)
{
    // The path is compared after WorkspaceManager::normalizedPath, so a file already in a tab is
    // focused instead of being opened again.
    if (m_tabs->focusWorkspace(WorkspaceManager::normalizedPath(path)))
        return;
    if (scene)
        m_scenes->openWorkspaceFromPath(path);
    else
        m_scripts->openWorkspaceFromPath(path);
}

void DocumentWiring::saveTab(int index, bool as)
{
    const TabInfo info = m_tabs->tabInfo(index);
    WorkspaceManager *manager = nullptr;
    // Tabs of any other type have no manager and are not saved.
    if (info.type == int(WorkspaceType::Scene))
        manager = m_scenes;
    else if (info.type == int(WorkspaceType::Script))
        manager = m_scripts;
    if (!manager)
        return;
    if (as)
        manager->saveSpecificWorkspaceAs(info.workspace);
    else
        manager->saveSpecificWorkspace(info.workspace);
}

void DocumentWiring::currentTabChanged(int index)
{
    const TabInfo info = m_tabs->tabInfo(index);
    auto *view =
        info.type == int(WorkspaceType::Scene) ? dynamic_cast<View *>(info.workspace) : nullptr;
    auto *editor = info.type == int(WorkspaceType::Script)
                       ? dynamic_cast<ScriptEditor *>(info.workspace)
                       : nullptr;
    // The manager that loses its document goes first, so the inspector ends on the new state.
    if (view) {
        m_scripts->setCurrentEditor(nullptr);
        m_scenes->setCurrentView(view);
    } else {
        m_scenes->setCurrentView(nullptr);
        m_scripts->setCurrentEditor(editor);
    }
    // A tab with no workspace clears the explorer's selection with an empty path.
    m_explorer->selectFile(info.workspace ? info.workspace->filePath : QString());
}

void DocumentWiring::closed(Workspace *workspace)
{
    // Both managers are told, since the workspace's type is not checked here.
    m_scenes->dropDocument(workspace);
    m_scripts->dropDocument(workspace);
    // With no scene current the panel may still show an object of the closed one.
    if (!m_scenes->currentView())
        m_inspector->clear();
}
