/*
 * Keeps track of which scene Train acts on and re-emits changed for scene, script and tab-closing
 * events. Each time the scene manager's workspace changes, it remembers the scene view then shown.
 * scene() answers from the current scene view first; failing that, it looks at the scenes that own
 * the current script and prefers the last one shown. settleScript saves a modified script only
 * after the user agrees in a prompt.
 */
#include "app/trainingtarget.h"

#include "editor/view.h"
#include "scene/scene.h"
#include "workspace/documentprompts.h"
#include "workspace/editortab.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QFileInfo>

TrainingTarget::TrainingTarget(SceneManager *scenes, ScriptManager *scripts, EditorTab *tabs,
                               QObject *parent)
    : QObject(parent)
    , m_scenes(scenes)
    , m_scripts(scripts)
    , m_tabs(tabs)
{
    // The last shown view is recorded before changed is emitted, so a listener that calls scene()
    // already sees it; a switch to a non-scene document keeps the previous one.
    connect(m_scenes, &WorkspaceManager::workspaceChanged, this, [this] {
        if (View *view = m_scenes->currentView())
            m_lastShown = view;
        emit changed();
    });
    connect(m_scripts, &WorkspaceManager::workspaceChanged, this, &TrainingTarget::changed);
    // A scene closed behind a script tab may have been the one it would train.
    connect(m_tabs, &EditorTab::workspaceClosed, this, &TrainingTarget::changed);
}

View *TrainingTarget::scene() const
{
    if (View *view = m_scenes->currentView())
        return view;
    Workspace *script = m_scripts->current();
    if (!script)
        return nullptr;
    // A closed scene is dropped by its manager at once but deleted only later.
    View *last = m_scenes->documents().contains(m_lastShown.data()) ? m_lastShown.data() : nullptr;
    const QList<View *> owners = scenesOfScript(script->filePath);
    // With no owning scene the last one shown is used, even if null; when it is among the owners
    // it wins over the others.
    if (owners.isEmpty() || owners.contains(last))
        return last;
    // For example, a script owned by scenes A and B, with an unrelated scene C shown last, trains
    // A.
    return owners.constFirst();
}

QList<View *> TrainingTarget::scenesOfScript(const QString &scriptPath) const
{
    QList<View *> owners;
    const QString wanted = WorkspaceManager::normalizedPath(scriptPath);
    // Without this, every scene whose own script path also normalises to empty would match an
    // empty request.
    if (wanted.isEmpty())
        return owners;
    for (Workspace *document : m_scenes->documents()) {
        auto *view = dynamic_cast<View *>(document);
        if (view && WorkspaceManager::normalizedPath(view->sceneDocument()->scriptPath()) == wanted)
            owners.append(view);
    }
    return owners;
}

bool TrainingTarget::settleScript(View *view, DocumentPrompts *prompts, QWidget *window) const
{
    Workspace *script = m_scripts->findDocument(view->sceneDocument()->scriptPath());
    // No open document for the script, or one without unsaved changes, means the file already is
    // what training reads.
    if (!script || !m_tabs->tabInfo(m_tabs->indexOf(script)).modified)
        return true;
    const QString name = QFileInfo(script->filePath).fileName();
    const QString text = QStringLiteral("The script \"%1\" has changes that are not saved, and "
                                        "training reads the script from its file.\n\n"
                                        "Save \"%1\" and train?")
                             .arg(name);
    if (!prompts->confirm(window, QStringLiteral("Train"), text))
        return false;
    // A declined prompt returns false without saving; otherwise the result is whether the save
    // succeeded.
    return m_scripts->saveSpecificWorkspace(script);
}
