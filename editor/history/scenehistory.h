#pragma once

#include "editor/history/undohistory.h"
#include "scene/editsnapshot.h"
#include "scene/historyentry.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <utility>

class Scene;
class SceneObject;

// Records the changes of one scene as undo steps and plays them back: creations, deletions
// and changes of objects in place (moves, resizes, rotations), all kept as object records.
class SceneHistory final
{
public:
    explicit SceneHistory(Scene *scene);

    const UndoHistory &steps() const { return m_steps; }
    bool canUndo() const { return m_steps.canUndo(); }
    bool canRedo() const { return m_steps.canRedo(); }
    // The current state is the saved one.
    void setClean() { m_steps.setClean(); }
    void dropClean() { m_steps.dropClean(); }

    // Takes the state of objects before a change; commitEdit records the change since then, as
    // a step of the objects that changed, or no step when none did.
    void beginEdit(const QList<SceneObject *> &objects);
    void commitEdit();

    static EditSnapshot snapshot(const QList<SceneObject *> &objects);
    // Records the change since `before` as one step of the objects it changed; records nothing
    // and returns false when it changed none.
    bool recordChange(const EditSnapshot &before);
    bool hasPendingEdit() const { return !m_pending.isEmpty(); }
    // Leaves an object that is going away out of the pending change.
    void forget(const SceneObject *obj);

    void recordCreated(const QList<SceneObject *> &objects);
    // Deletes objects (joints first, then bodies) as one undo step that also remembers which
    // surviving joints lost a body with them.
    void destroyObjects(const QList<SceneObject *> &objects);

    // Undoes or redoes one step and returns it; a step of kind None when there was nothing to
    // apply.
    HistoryEntry replay(HistoryDirection direction);

    // Selects the existing objects of a step; returns the one object to inspect when the step
    // concerns exactly one object that exists, else null.
    SceneObject *selectEntryObjects(const HistoryEntry &entry);

private:
    void restoreDeleted(const QByteArray &data);
    void recreate(const QByteArray &objectList);
    void destroyIds(const QList<int> &ids);
    void applyRecords(const QList<int> &ids, const QByteArray &data);

    Scene *m_scene;
    UndoHistory m_steps;
    // The objects of the change in progress with their records from before it.
    EditSnapshot m_pending;
};
