#pragma once

#include <QObject>

class EditorTab;
class Explorer;
class MainWindow;
class QAction;
class QKeySequence;
class QMenu;
class SceneManager;
class ScriptManager;

// The File, Edit and Help menus of the main window, with their keyboard shortcuts. The menus'
// items show as enabled by the state at the moment a menu opens.
class MainCommands final : public QObject
{
    Q_OBJECT

public:
    MainCommands(MainWindow *window, SceneManager *scenes, ScriptManager *scripts, EditorTab *tabs,
                 Explorer *explorer);

    QMenu *fileMenu() const { return m_fileMenu; }
    // File > Open Folder: the other ways of opening go beside it.
    QAction *openFolderAction() const { return m_openFolderAction; }
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *sceneMenu() const { return m_sceneMenu; }
    // "Qorv 0.1, Qt 6.x, Box2D 2.4.x": what Help > About names.
    static QString versionsText();
    // An item of menu whose keys work while the window is active.
    static QAction *addItem(QMenu *menu, const QString &text, const QKeySequence &keys);
    // The Help menu goes last in the bar, after what others add.
    void addHelpMenu();
    // Sets every item's enabled state from the current documents.
    void updateEnabled();
    // Opens a scene or a script chosen in one dialog.
    void openFile();

private:
    void buildFileMenu();
    void buildEditMenu();
    // Try, which opens the try window on the scene Train would train.
    void buildSceneMenu();
    void requestSave(bool as);

    MainWindow *m_window;
    SceneManager *m_scenes;
    ScriptManager *m_scripts;
    EditorTab *m_tabs;
    Explorer *m_explorer;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_sceneMenu = nullptr;
    QAction *m_tryAction = nullptr;
    // File items enabled while a document is open, while a scene is.
    QList<QAction *> m_documentActions;
    QAction *m_exportAction = nullptr;
    QAction *m_openFolderAction = nullptr;
    // Edit items with what each needs beyond a scene in Select mode.
    enum class Needs
    {
        Nothing,
        Undo,
        Redo,
        Selection,
        Clipboard
    };
    QList<QPair<QAction *, Needs>> m_editActions;
};
