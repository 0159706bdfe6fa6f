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

// The list with its joints in the order in which they are best linked again from records: the
// joints whose parent body hangs deepest first, so that each child body joins a parent that
// has not yet joined its own. Qt walks up through all of a new parent's ancestors, which from
// the top of a long chain down would cost the chain's length for every link. Everything else
// keeps its place, and so do joints of equal depth, so the child bodies of one parent come back
// in their order.
QList<SceneObject *> jointsDeepestFirst(const QList<SceneObject *> &list);

// After the joints of batch were linked in that order: each joint that lies in its child body
// goes just below the other objects the batch put into that body, where linking from the top
// down, as the objects were made, leaves it.
void restackLinkedJoints(const QList<SceneObject *> &batch);

} // namespace objecttrees
