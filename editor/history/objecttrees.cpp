#include "editor/history/objecttrees.h"

#include "scene/sceneobject.h"

#include <QSet>

namespace objecttrees {

namespace {

void appendSubtree(SceneObject *root, QList<SceneObject *> &out, QSet<const SceneObject *> &seen)
{
    if (seen.contains(root))
        return;
    seen.insert(root);
    out.append(root);
    const QList<QGraphicsItem *> children = root->childItems();
    for (QGraphicsItem *child : children) {
        if (SceneObject *obj = asSceneObject(child))
            appendSubtree(obj, out, seen);
    }
}

} // namespace

QList<SceneObject *> topmost(const QList<SceneObject *> &list)
{
    const QSet<const QGraphicsItem *> members(list.cbegin(), list.cend());
    QSet<const SceneObject *> taken;
    QList<SceneObject *> result;
    for (SceneObject *obj : list) {
        bool covered = false;
        for (const QGraphicsItem *up = obj->parentItem(); up && !covered; up = up->parentItem())
            covered = members.contains(up);
        if (!covered && !taken.contains(obj)) {
            taken.insert(obj);
            result.append(obj);
        }
    }
    return result;
}

QList<SceneObject *> expandToSubtrees(const QList<SceneObject *> &list)
{
    QList<SceneObject *> result;
    QSet<const SceneObject *> seen;
    const QList<SceneObject *> roots = topmost(list);
    for (SceneObject *root : roots)
        appendSubtree(root, result, seen);
    return result;
}

} // namespace objecttrees
