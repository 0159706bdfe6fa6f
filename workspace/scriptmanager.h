#pragma once

#include "workspace/workspacemanager.h"

#include <functional>

class Scene;
class ScriptEditor;

// The manager of script documents (.py). Scripts know nothing of scenes; the requests to link
// one to a scene are passed on as signals for the scene manager.
class ScriptManager final : public WorkspaceManager
{
    Q_OBJECT

public:
    explicit ScriptManager(QWidget *window);

    Workspace *createWorkspace() override;
    void setCurrentEditor(ScriptEditor *editor);
    ScriptEditor *currentEditor() const;
    // Finds the open document of a scene file, whose names are newer than the file's.
    void setOpenSceneLookup(std::function<const Scene *(const QString &scenePath)> lookup);

signals:
    void attachScriptToScene(QString scenePath, QString scriptPath);
    void removeScriptFromScene(QString scenePath);

public slots:
    // Creates a new script that completes the scene's names and attaches it to the scene.
    bool createScriptForScene(const QString &scenePath);
    // Lets the user pick an existing script for the scene.
    bool chooseScriptForScene(const QString &scenePath);
    void removeScriptOfScene(const QString &scenePath);

private:
    std::function<const Scene *(const QString &)> m_openScene;
};
