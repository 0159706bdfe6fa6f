#include "inspector/scenenotify.h"

#include <QGraphicsObject>

namespace inspector {

void notifySceneModified(QObject* object)
{
    Q_UNUSED(object);
}

} // namespace inspector
