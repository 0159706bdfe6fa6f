#include "workspace/scenemanager.h"

#include "editor/view.h"
#include "scene/scene.h"
#include "scene/scriptpathfield.h"

#include <QDir>
#include <QFileInfo>

SceneManager::SceneManager(QWidget *window)
    : WorkspaceManager(WorkspaceType::Scene, QStringLiteral("envscn"),
                       QStringLiteral("Environment Scene (*.envscn);;"), QStringLiteral("New Scene"),
                       window)
{
}

Workspace *SceneManager::createWorkspace()
{
    return new View(window());
}

void SceneManager::setCurrentView(View *view)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_sceneConnections))
        disconnect(connection);
    m_sceneConnections.clear();
    if (view) {
        Scene *scene = view->sceneDocument();
        m_sceneConnections = {
            connect(scene, &Scene::inspectObject, this, &SceneManager::inspectObject),
            connect(scene, &Scene::mouseMoved, this, &SceneManager::mouseMoved),
            connect(scene, &Scene::awaitJoint, this, &SceneManager::awaitJoint),
        };
    }
    setCurrent(view);
}

View *SceneManager::currentView() const
{
    return dynamic_cast<View *>(current());
}

void SceneManager::prepareOpened(Workspace *workspace, const QString &path)
{
    // Only a scene that has been read is touched: a damaged file is refused exactly as it is.
    auto *view = dynamic_cast<View *>(workspace);
    const QString script = view ? scriptpathfield::resolve(path, view->sceneDocument()->scriptPath()) : QString();
    if (script.isEmpty())
        return;
    if (QFileInfo::exists(script)) {
        view->sceneDocument()->setScriptPath(script);
        return;
    }
    view->sceneDocument()->setScriptPath(QString());
    dropMissingScript(path);
}

bool SceneManager::dropMissingScript(const QString &scenePath)
{
    QString scriptPath;
    if (!scriptpathfield::readFile(scenePath, &scriptPath) || scriptPath.isEmpty())
        return false;
    // A dangling link is as missing as no file at all.
    const QFileInfo script(scriptpathfield::resolve(scenePath, scriptPath));
    if (script.exists())
        return false;
    return setScriptPath(scenePath, QString(), true);
}

bool SceneManager::attachScriptToScene(const QString &scenePath, const QString &scriptPath)
{
    return setScriptPath(scenePath, normalizedPath(scriptPath), false);
}

bool SceneManager::removeScriptFromScene(const QString &scenePath)
{
    return setScriptPath(scenePath, QString(), false);
}

bool SceneManager::setScriptPath(const QString &scenePath, const QString &scriptPath, bool quiet)
{
    QString error;
    if (!scriptpathfield::rewriteFile(scenePath, scriptPath, &error)) {
        if (!quiet) {
            warn(QStringLiteral("Could not change the script of \"%1\".\n%2")
                     .arg(QDir::toNativeSeparators(scenePath), error));
        }
        return false;
    }
    // An open document of the file follows, so that saving it later keeps the new link.
    if (auto *view = dynamic_cast<View *>(findDocument(scenePath)))
        view->sceneDocument()->setScriptPath(scriptPath);
    return true;
}

void SceneManager::exportScene()
{
    View *view = currentView();
    if (!view)
        return;
    const QString path = exportSceneInteractive(view->sceneDocument(), window(), m_exportSettings,
                                                dialogDir());
    if (!path.isEmpty())
        emit sceneExported(path);
}
