/*
 * Wraps a property write in a scene undo step. begin takes a snapshot through the object's scene
 * and commit hands it back. An object outside a Scene gets an empty snapshot, which commit drops.
 */
#include "inspector/propertyedit.h"

#include "scene/scene.h"
#include "scene/sceneobject.h"

namespace {

Scene *sceneOf(QObject *object)
{
    auto *item = qobject_cast<SceneObject *>(object);
    return item ? qobject_cast<Scene *>(item->scene()) : nullptr;
}

} // namespace

PropertyEdit::PropertyEdit(QObject *object)
    : m_object(object)
{}

void PropertyEdit::begin(const QList<int> &alsoIds)
{
    // A second begin before commit keeps the first snapshot.
    if (m_before)
        return;
    Scene *scene = sceneOf(m_object);
    m_before = scene ? scene->beginPropertyEdit(qobject_cast<SceneObject *>(m_object), alsoIds)
                     : EditSnapshot();
}

void PropertyEdit::commit()
{
    if (!m_before)
        return;
    const EditSnapshot before = std::move(*m_before);
    m_before.reset();
    if (Scene *scene = sceneOf(m_object); scene && !before.isEmpty())
        scene->commitPropertyEdit(before);
}
