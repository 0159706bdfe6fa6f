#pragma once

#include <QObject>

class EditorTab;
class Explorer;
class Inspector;
class SceneManager;
class ScriptManager;
class Workspace;
class WorkspaceFolder;

// Keeps the document managers, the editor tabs, the explorer and the inspector in step: who
// shows a new document, who saves a tab, which document is current, who lets go of a closed one.
class DocumentWiring final : public QObject
{
    Q_OBJECT

public:
    // The folder the explorer opens becomes folder's path.
    DocumentWiring(QObject *parent, SceneManager *scenes, ScriptManager *scripts, EditorTab *tabs,
                   Explorer *explorer, Inspector *inspector, WorkspaceFolder *folder);

    // The tab at index became current: its manager gets its document, the other none.
    void currentTabChanged(int index);

private:
    void wireManagers();
    void wireTabs();
    void wireExplorer();
    void saveTab(int index, bool as);
    void openFromExplorer(const QString &path, bool scene);
    void closed(Workspace *workspace);

    SceneManager *m_scenes;
    ScriptManager *m_scripts;
    EditorTab *m_tabs;
    Explorer *m_explorer;
    Inspector *m_inspector;
    WorkspaceFolder *m_folder;
};
