/*
 * Keeps the records and order of the file a scene came from, so that saving an unchanged scene
 * writes the same bytes. remember stores, per written object id, its own record and the record in
 * the file, plus the record order and the parent tree. record returns the file's bytes while the
 * object still writes what it wrote just after reading. writeOrder reuses the stored order only
 * while the tree matches and every stored id is still there and written; otherwise it falls back
 * to stackingOrder, which works the order out from the scene.
 */
#include "scene/filerecords.h"

#include "scene/itemtypes.h"
#include "scene/sceneobject.h"

#include <QSet>

namespace {

// Only shapes and joints get records; all other scene objects are skipped.
bool isWritten(const SceneObject *obj)
{
    return ItemType::isShape(obj->type()) || obj->type() == ItemType::Joint;
}

// The objects of item's subtree, each after the children it holds, lowest child first.
void appendLowestFirst(QGraphicsItem *item, QList<SceneObject *> &out)
{
    const QList<QGraphicsItem *> children = item->childItems(); // lowest first
    for (QGraphicsItem *child : children) {
        // Children that asSceneObject does not accept are skipped with their whole subtrees.
        if (asSceneObject(child))
            appendLowestFirst(child, out);
    }
    out.append(asSceneObject(item));
}

} // namespace

QList<SceneObject *> FileRecords::stackingOrder(const QList<SceneObject *> &topmostFirst)
{
    QList<SceneObject *> roots; // lowest first
    // Walking topmostFirst backwards gives the top-level objects lowest first.
    for (auto it = topmostFirst.crbegin(); it != topmostFirst.crend(); ++it) {
        if ((*it)->isTopLevel())
            roots.append(*it);
    }
    // Reading puts each top-level record above the ones before it, and then each joint, in
    // record order, puts its child body on top of the parent body's children. Joints are read
    // after the bodies, so a joint left without bodies lands above them all unless it comes
    // among them.
    qsizetype lastBodyRoot = -1;
    // lastBodyRoot ends as the index of the highest top-level shape: for roots B0, J1, B2, J3 it
    // is 2, so J1 counts as among the bodies and J3 does not.
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (ItemType::isShape(roots.at(i)->type()))
            lastBodyRoot = i;
    }
    QList<SceneObject *> all;
    all.reserve(topmostFirst.size());
    QSet<const SceneObject *> amongBodies;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        appendLowestFirst(roots.at(i), all);
        // Only top-level joints are tested, so joints nested under bodies always go to the second
        // pass.
        if (i < lastBodyRoot && roots.at(i)->type() == ItemType::Joint)
            amongBodies.insert(roots.at(i));
    }
    QList<SceneObject *> order;
    order.reserve(all.size());
    // In the example, the first pass gives B0, J1, B2 with their children; the second adds J3 and
    // every nested joint.
    for (SceneObject *obj : std::as_const(all)) {
        if (ItemType::isShape(obj->type()) || amongBodies.contains(obj))
            order.append(obj);
    }
    for (SceneObject *obj : std::as_const(all)) {
        if (obj->type() == ItemType::Joint && !amongBodies.contains(obj))
            order.append(obj);
    }
    return order;
}

void FileRecords::clear()
{
    m_records.clear();
    m_order.clear();
    m_tree.clear();
}

void FileRecords::remember(const QList<SceneObject *> &objects, const QList<QByteArray> &current,
                           const QList<QByteArray> &inFile,
                           const QList<SceneObject *> &topmostFirst)
{
    clear();
    // objects, current and inFile are parallel lists read by the same index, so current and inFile
    // need at least as many entries as objects.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const SceneObject *obj = objects.at(i);
        if (!isWritten(obj))
            continue;
        m_records.insert(obj->id(), {current.at(i), inFile.at(i)});
        m_order.append(obj->id());
    }
    m_tree = treeOf(topmostFirst);
}

QByteArray FileRecords::record(const SceneObject *obj, const QByteArray &current) const
{
    const auto found = m_records.constFind(obj->id());
    // A body that has moved since reading writes its new record; an unchanged one writes the
    // file's bytes.
    return found != m_records.cend() && found->first == current ? found->second : current;
}

QList<SceneObject *> FileRecords::writeOrder(const QList<SceneObject *> &topmostFirst) const
{
    // An empty tree means nothing was remembered or it was cleared; a new, removed, reparented or
    // restacked object changes the tree.
    if (m_tree.isEmpty() || treeOf(topmostFirst) != m_tree)
        return stackingOrder(topmostFirst);
    QHash<int, SceneObject *> byId;
    byId.reserve(topmostFirst.size());
    for (SceneObject *obj : topmostFirst)
        byId.insert(obj->id(), obj);
    QList<SceneObject *> order;
    order.reserve(m_order.size());
    for (int id : m_order) {
        SceneObject *obj = byId.value(id);
        // One missing or no longer written object drops the whole stored order.
        if (!obj || !isWritten(obj))
            return stackingOrder(topmostFirst);
        order.append(obj);
    }
    return order;
}

FileRecords::Tree FileRecords::treeOf(const QList<SceneObject *> &topmostFirst)
{
    Tree tree;
    tree.reserve(topmostFirst.size());
    for (const SceneObject *obj : topmostFirst) {
        const SceneObject *parent = asSceneObject(obj->parentItem());
        // Top-level objects get -1 as the parent id; the list keeps topmostFirst's order, so
        // stacking counts in the comparison.
        tree.append({obj->id(), parent ? parent->id() : -1});
    }
    return tree;
}
