#pragma once

#include <QList>

class SceneObject;

// The object tree of a scene as the recursive commands see it: a joint hangs under its child
// body and the child body under its parent body.
namespace objecttrees {

// The members of list without an ancestor item in list, in list order.
QList<SceneObject *> topmost(const QList<SceneObject *> &list);

// Every object in the sub-trees of topmost(list): each root, then its descendants depth-first.
QList<SceneObject *> expandToSubtrees(const QList<SceneObject *> &list);

} // namespace objecttrees
