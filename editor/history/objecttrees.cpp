/*
 * Orders lists of scene objects by their item hierarchy for copying, deleting and restoring.
 * topmost drops anything whose ancestor item is already in the list, expandToSubtrees walks those
 * roots depth-first through their child items, jointsDeepestFirst reorders only the joint slots by
 * the depth of each joint's parent body, and restackLinkedJoints fixes the stacking order after
 * joints have been linked.
 */
#include "editor/history/objecttrees.h"

#include "scene/joint.h"
#include "scene/sceneobject.h"
#include "scene/shape.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace objecttrees {

namespace {

// The seen set makes an object reached twice appear once; a child item that is no scene object is
// skipped along with everything below it.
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

// Every ancestor item up the chain is tested, not only the direct parent, so a grandchild is
// covered even when the item between is not in list; taken drops repeated entries.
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

QList<SceneObject *> jointsDeepestFirst(const QList<SceneObject *> &list)
{
    // Depths are worked out once per chain, from the nearest body already known down.
    QHash<const Shape *, int> depths;
    // Walks up to the first cached body or the top, then assigns depths on the way back down, with
    // the top body at 0. Example: chain A, B under A, C under B, nothing cached: A 0, B 1, C 2; a
    // later query for D under C stops at C and stores D as 3.
    const auto depthOf = [&depths](const Shape *body) {
        std::vector<const Shape *> path;
        int depth = -1;
        for (const Shape *up = body; up; up = asShape(up->parentShape())) {
            if (const auto known = depths.constFind(up); known != depths.constEnd()) {
                depth = *known;
                break;
            }
            path.push_back(up);
        }
        for (auto it = path.crbegin(); it != path.crend(); ++it)
            depths.insert(*it, ++depth);
        return depth;
    };
    QList<qsizetype> jointPlaces;
    QList<std::pair<int, SceneObject *>> joints;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i)->type() != ItemType::Joint)
            continue;
        const Shape *parent = static_cast<const Joint *>(list.at(i))->parentBody();
        jointPlaces.append(i);
        // A joint without a parent body gets -1 and so sorts after every joint that has one.
        joints.append({parent ? depthOf(parent) : -1, list.at(i)});
    }
    std::stable_sort(joints.begin(), joints.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    // The sorted joints go back into the slots joints held before, so every other object keeps its
    // index.
    QList<SceneObject *> result = list;
    for (qsizetype i = 0; i < jointPlaces.size(); ++i)
        result[jointPlaces.at(i)] = joints.at(i).second;
    return result;
}

// Only joints whose item parent is their own child body are moved, and only when some other batch
// member sits lower than the joint among that body's children; the joint then goes just before the
// lowest such member.
void restackLinkedJoints(const QList<SceneObject *> &batch)
{
    const QSet<const QGraphicsItem *> members(batch.cbegin(), batch.cend());
    for (SceneObject *obj : batch) {
        if (obj->type() != ItemType::Joint)
            continue;
        auto *joint = static_cast<Joint *>(obj);
        QGraphicsItem *body = joint->parentItem();
        if (!body || body != joint->childBody())
            continue;
        const QList<QGraphicsItem *> siblings = body->childItems(); // lowest first
        // All of them were linked before the joint, and from the top down would come after it.
        const auto lowest = std::find_if(siblings.cbegin(), siblings.cend(),
                                         [&members, joint](const QGraphicsItem *item) {
                                             return item != joint && members.contains(item);
                                         });
        if (lowest != siblings.cend()
            && std::find(siblings.cbegin(), siblings.cend(), joint) > lowest)
            joint->stackBefore(*lowest);
    }
}

} // namespace objecttrees
