/*
 * Links script documents to scenes without knowing how scenes store that link. The base manager
 * creates, opens and saves the files, while this class makes the editor widgets and passes each
 * attach or remove request on as a signal for the scene manager. Creating a script for a scene
 * makes the file through newWorkspace first. It then fills the new editor with the scene's names,
 * taken from the open scene document when the lookup finds one and from the scene file otherwise,
 * and only then asks for the link.
 */
#include "workspace/scriptmanager.h"

#include "scripteditor/scripteditor.h"
#include "workspace/documentprompts.h"

ScriptManager::ScriptManager(QWidget *window)
    : WorkspaceManager(WorkspaceType::Script, QStringLiteral("py"),
                       QStringLiteral("Python file (*.py);;"), QStringLiteral("New Script"), window)
{}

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

void ScriptManager::setOpenSceneLookup(std::function<const Scene *(const QString &)> lookup)
{
    m_openScene = std::move(lookup);
}

bool ScriptManager::createScriptForScene(const QString &scenePath)
{
    if (!newWorkspace())
        return false;
    // newWorkspace made the new editor current, so this is the document just created, and its
    // filePath already names the written file.
    if (ScriptEditor *editor = currentEditor()) {
        const Scene *open = m_openScene ? m_openScene(scenePath) : nullptr;
        if (open)
            editor->loadSceneNames(*open);
        else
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
    // Normalized so the scene manager gets the same absolute, clean form that findDocument
    // compares.
    emit attachScriptToScene(scenePath, normalizedPath(path));
    return true;
}

void ScriptManager::removeScriptOfScene(const QString &scenePath)
{
    emit removeScriptFromScene(scenePath);
}
