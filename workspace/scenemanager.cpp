#include "workspace/scenemanager.h"

#include "editor/view.h"
#include "export/exportdialog.h"
#include "scene/scene.h"
#include "scene/scriptpathfield.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

SceneManager::SceneManager(QWidget *window)
    : WorkspaceManager(WorkspaceType::Scene, QStringLiteral("envscn"),
                       QStringLiteral("Environment Scene (*.envscn);;"),
                       QStringLiteral("New Scene"), window)
{}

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
    const QString script =
        view ? scriptpathfield::resolve(path, view->sceneDocument()->scriptPath()) : QString();
    if (script.isEmpty())
        return;
    if (QFileInfo::exists(script)) {
        view->sceneDocument()->setScriptPath(script);
        return;
    }
    view->sceneDocument()->setScriptPath(QString());
    dropMissingScript(path);
}

void SceneManager::prepareRecovered(Workspace *workspace, const QString &linkBase)
{
    // The link is kept even when its script is missing now: the copy is the user's work as it
    // was, and the file on disk is not the recovery's to change.
    auto *view = dynamic_cast<View *>(workspace);
    if (!view || linkBase.isEmpty())
        return;
    const QString link = view->sceneDocument()->scriptPath();
    if (!link.isEmpty())
        view->sceneDocument()->setScriptPath(
            normalizedPath(scriptpathfield::resolve(linkBase, link)));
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
    return setScriptPath(scenePath, QString(), QString(), true);
}

namespace {

// The script path moved along with oldPath, or empty when it lies elsewhere.
QString movedPath(const QString &script, const QString &oldPath, const QString &newPath)
{
    if (script == oldPath)
        return newPath;
    if (script.startsWith(oldPath + u'/'))
        return newPath + script.mid(oldPath.size());
    return {};
}

} // namespace

void SceneManager::followMovedScripts(const QString &oldPath, const QString &newPath)
{
    const QString from = normalizedPath(oldPath);
    const QString to = normalizedPath(newPath);
    if (from.isEmpty() || to.isEmpty() || workspaceDir().isEmpty())
        return;
    // Only the first field of each scene file is read, and rewritten where it names the old place.
    QDirIterator files(workspaceDir(), {QStringLiteral("*.envscn")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString scenePath = files.next();
        if (QFileInfo(scenePath).suffix() != extension())
            continue;
        QString link;
        if (!scriptpathfield::readFile(scenePath, &link))
            continue;
        const QString script = normalizedPath(scriptpathfield::resolve(scenePath, link));
        const QString moved = movedPath(script, from, to);
        if (!moved.isEmpty())
            setScriptPath(scenePath, moved, linkFor(scenePath, moved, scenePath), false);
    }
    // Open scenes whose files lie elsewhere, or that were never saved with the link.
    for (Workspace *workspace : documents()) {
        auto *view = dynamic_cast<View *>(workspace);
        const QString moved =
            view ? movedPath(view->sceneDocument()->scriptPath(), from, to) : QString();
        if (!moved.isEmpty())
            view->sceneDocument()->setScriptPath(moved);
    }
}

bool SceneManager::attachScriptToScene(const QString &scenePath, const QString &scriptPath)
{
    // A newly chosen script is linked by where it lies, whatever the form of the link before.
    const QString script = normalizedPath(scriptPath);
    return setScriptPath(scenePath, script, linkFor(scenePath, script, QString()), false);
}

bool SceneManager::removeScriptFromScene(const QString &scenePath)
{
    return setScriptPath(scenePath, QString(), QString(), false);
}

bool SceneManager::setScriptPath(const QString &scenePath, const QString &scriptPath,
                                 const QString &link, bool quiet)
{
    QString error;
    if (!scriptpathfield::rewriteFile(scenePath, link, &error)) {
        if (!quiet) {
            warn(QStringLiteral("Could not change the script of \"%1\".\n%2")
                     .arg(QDir::toNativeSeparators(scenePath), error));
        }
        return false;
    }
    emit fileRewritten(normalizedPath(scenePath));
    // An open document of the file follows, so that saving it later keeps the new link.
    if (auto *view = dynamic_cast<View *>(findDocument(scenePath)))
        view->sceneDocument()->setScriptPath(scriptPath);
    return true;
}

QString SceneManager::linkFor(const QString &scenePath, const QString &script,
                              const QString &oldScenePath)
{
    if (script.isEmpty())
        return {};
    const QString from = oldScenePath.isEmpty() ? scenePath : oldScenePath;
    const QString target = normalizedPath(scriptpathfield::resolve(from, script));
    QString old;
    if (oldScenePath.isEmpty() || !scriptpathfield::readFile(oldScenePath, &old))
        old.clear();
    const bool oldRelative = !old.isEmpty() && QFileInfo(old).isRelative();
    // A relative link stays relative when its script moved (a renamed folder) or the scene did.
    const QString link = scriptpathfield::storedLink(scenePath, target, oldRelative);
    const bool sameForm = !old.isEmpty() && oldRelative == QFileInfo(link).isRelative();
    if (sameForm && normalizedPath(scriptpathfield::resolve(scenePath, old)) == target)
        return old;
    return link;
}

bool SceneManager::writeDocument(QIODevice &device, Workspace *workspace, const QString &path)
{
    auto *view = dynamic_cast<View *>(workspace);
    if (!view)
        return WorkspaceManager::writeDocument(device, workspace, path);
    // The scene writes the link it holds; for the write it holds the one meant for this file.
    Scene *scene = view->sceneDocument();
    const QString script = scene->scriptPath();
    scene->setScriptPath(linkFor(path, script, workspace->filePath));
    const bool written = WorkspaceManager::writeDocument(device, workspace, path);
    scene->setScriptPath(script);
    return written;
}

void SceneManager::exportScene()
{
    View *view = currentView();
    if (!view)
        return;
    // The scene exported last is offered its last settings again; another starts from its own
    // name, in the workspace folder, or in its own folder when no workspace is open.
    if (view->filePath.isEmpty() || view->filePath != m_exportedScene) {
        const QString name = ExportDialog::moduleNameFor(view->filePath);
        const QString dir = workspaceDir().isEmpty() && !view->filePath.isEmpty()
                                ? QFileInfo(view->filePath).absolutePath()
                                : workspaceDir();
        m_exportSettings = {dir, name, ExportDialog::classNameFor(name)};
        m_exportedScene = view->filePath;
    }
    const QString path =
        exportSceneInteractive(view->sceneDocument(), window(), m_exportSettings, dialogDir());
    if (!path.isEmpty())
        emit sceneExported(path);
}

Scene *SceneManager::currentScene() const
{
    View *view = currentView();
    return view ? view->sceneDocument() : nullptr;
}

void SceneManager::selectAll()
{
    if (Scene *scene = currentScene())
        scene->selectAllObjects();
}

void SceneManager::deselectAll()
{
    if (Scene *scene = currentScene())
        scene->deselectAllObjects();
}

void SceneManager::copy()
{
    if (Scene *scene = currentScene())
        scene->copySelection(false);
}

void SceneManager::copyRecursive()
{
    if (Scene *scene = currentScene())
        scene->copySelection(true);
}

void SceneManager::cut()
{
    if (Scene *scene = currentScene())
        scene->cutSelection(false);
}

void SceneManager::cutRecursive()
{
    if (Scene *scene = currentScene())
        scene->cutSelection(true);
}

void SceneManager::paste()
{
    if (Scene *scene = currentScene())
        scene->pasteClipboard();
}

void SceneManager::destroy()
{
    if (Scene *scene = currentScene())
        scene->deleteSelection(false);
}

void SceneManager::destroyRecursive()
{
    if (Scene *scene = currentScene())
        scene->deleteSelection(true);
}

void SceneManager::undo()
{
    if (Scene *scene = currentScene())
        scene->undoStep();
}

void SceneManager::redo()
{
    if (Scene *scene = currentScene())
        scene->redoStep();
}
