/*
 * Emits modified() on the Scene that holds a QGraphicsObject; any other object, or an item outside
 * a Scene, is ignored.
 */
#include "inspector/scenenotify.h"

#include "scene/scene.h"

#include <QGraphicsObject>

namespace inspector {

void notifySceneModified(QObject *object)
{
    auto *item = qobject_cast<QGraphicsObject *>(object);
    if (!item)
        return;
    if (auto *scene = qobject_cast<Scene *>(item->scene()))
        emit scene->modified();
}

} // namespace inspector
