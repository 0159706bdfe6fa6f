#include "workspace/scriptmanager.h"

#include "scripteditor/scripteditor.h"
#include "workspace/documentprompts.h"

ScriptManager::ScriptManager(QWidget *window)
    : WorkspaceManager(WorkspaceType::Script, QStringLiteral("py"),
                       QStringLiteral("Python file (*.py);;"), QStringLiteral("New Script"), window)
{
}

Workspace *ScriptManager::createWorkspace()
{
    return new ScriptEditor(window());
}

void ScriptManager::setCurrentEditor(ScriptEditor *editor)
{
    setCurrent(editor);
}

ScriptEditor *ScriptManager::currentEditor() const
{
    return dynamic_cast<ScriptEditor *>(current());
}

bool ScriptManager::createScriptForScene(const QString &scenePath)
{
    if (!newWorkspace())
        return false;
    if (ScriptEditor *editor = currentEditor()) {
        editor->loadSceneNames(scenePath);
        emit attachScriptToScene(scenePath, editor->filePath);
    }
    return true;
}

bool ScriptManager::chooseScriptForScene(const QString &scenePath)
{
    const QString path = prompts()->askOpenPath(window(), QStringLiteral("Set script"), dialogDir(),
                                                QStringLiteral("Python file (*.py)"));
    if (path.isEmpty())
        return false;
    emit attachScriptToScene(scenePath, normalizedPath(path));
    return true;
}

void ScriptManager::removeScriptOfScene(const QString &scenePath)
{
    emit removeScriptFromScene(scenePath);
}
