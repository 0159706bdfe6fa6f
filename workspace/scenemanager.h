#pragma once

#include "export/packageexport.h"
#include "workspace/workspacemanager.h"

#include <QMetaObject>
#include <QPointF>

class SceneObject;
class View;

// The manager of scene documents (.envscn). It also keeps the link from a scene file to its
// script, the path stored in the file's first field, and changes only that field for it. An open
// scene holds its script's absolute path; the file holds it relative to the scene's folder where
// it can, so that a copied project uses its own scripts.
class SceneManager final : public WorkspaceManager
{
    Q_OBJECT

public:
    explicit SceneManager(QWidget *window);

    Workspace *createWorkspace() override;
    // The shown scene document, or null; its scene's signals are forwarded by this manager.
    void setCurrentView(View *view);
    View *currentView() const;

    // Clears the script path of the scene file when it names a file that no longer exists.
    // Returns true when the file was changed. Quiet: it runs where no message may appear.
    bool dropMissingScript(const QString &scenePath);

    ExportSettings &exportSettings() { return m_exportSettings; }

    // A script file or a folder moved from oldPath to newPath: the scene files of the workspace
    // folder and the open scenes that name a script there follow it, so the link survives.
    void followMovedScripts(const QString &oldPath, const QString &newPath);

signals:
    void sceneExported(QString path);
    void inspectObject(SceneObject *obj);
    void mouseMoved(QPointF p);
    void awaitJoint(QString text);

public slots:
    bool attachScriptToScene(const QString &scenePath, const QString &scriptPath);
    bool removeScriptFromScene(const QString &scenePath);
    // Exports the current scene as a package, through the export dialog.
    void exportScene();

    // Edit commands on the current scene; nothing happens without one.
    void selectAll();
    void deselectAll();
    void copy();
    void copyRecursive();
    void cut();
    void cutRecursive();
    void paste();
    void destroy();
    void destroyRecursive();
    void undo();
    void redo();

protected:
    void prepareOpened(Workspace *workspace, const QString &path) override;
    void prepareRecovered(Workspace *workspace, const QString &linkBase) override;
    bool writeDocument(QIODevice &device, Workspace *workspace, const QString &path) override;

private:
    Scene *currentScene() const;
    // Stores link in the scene file and gives an open document of the file the script's
    // absolute path scriptPath (none when empty).
    bool setScriptPath(const QString &scenePath, const QString &scriptPath, const QString &link,
                       bool quiet);
    // The link to store in the file at scenePath for the script at script. oldScenePath is the
    // file that held the link until now: a link that was relative stays so, and one that still
    // names the same script from the same place is kept as it was written.
    static QString linkFor(const QString &scenePath, const QString &script,
                           const QString &oldScenePath);

    QList<QMetaObject::Connection> m_sceneConnections;
    ExportSettings m_exportSettings;
    QString m_exportedScene;
};
