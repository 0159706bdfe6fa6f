#pragma once

class QObject;

namespace inspector {

// Makes the scene holding `object` (a scene item) emit modified(); does nothing for an object
// that is not an item of a Scene.
void notifySceneModified(QObject *object);

} // namespace inspector
