#include "editor/history/scenehistory.h"

#include "editor/history/historydata.h"
#include "editor/history/objecttrees.h"
#include "scene/joint.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/shape.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

Joint *asJoint(SceneObject *obj)
{
    return obj && obj->type() == ItemType::Joint ? static_cast<Joint *>(obj) : nullptr;
}

QList<int> idsOf(const QList<SceneObject *> &objects)
{
    QList<int> ids;
    ids.reserve(objects.size());
    for (const SceneObject *obj : objects)
        ids.append(obj->id());
    return ids;
}

// The objects of a deletion: joints first, then bodies, each without duplicates.
struct DeletionOrder
{
    QList<Joint *> joints;
    QList<Shape *> shapes;
    QHash<const SceneObject *, qsizetype> jointIndex; // position of each joint in joints
};

DeletionOrder orderForDeletion(const QList<SceneObject *> &objects)
{
    DeletionOrder order;
    // Undo links the joints in the order they are recorded.
    for (SceneObject *obj : objecttrees::jointsDeepestFirst(objects)) {
        if (Joint *joint = asJoint(obj); joint && !order.jointIndex.contains(joint)) {
            order.jointIndex.insert(joint, order.joints.size());
            order.joints.append(joint);
        }
    }
    // The bodies that hang from a deleted joint go last, in the reverse order of their joints.
    // Undo reads the bodies and then links the joints one by one; with this order each child
    // body is the scene's last top-level item when its joint takes it, which keeps Qt's
    // top-level bookkeeping from re-sorting all items for every joint.
    QList<Shape *> hanging;
    QSet<const Shape *> seen;
    for (SceneObject *obj : objects) {
        Shape *shape = asShape(obj);
        if (!shape || seen.contains(shape))
            continue;
        seen.insert(shape);
        if (shape->parentJoint() && order.jointIndex.contains(shape->parentJoint()))
            hanging.append(shape);
        else
            order.shapes.append(shape);
    }
    const auto &index = order.jointIndex;
    std::sort(hanging.begin(), hanging.end(), [&index](const Shape *a, const Shape *b) {
        return index.value(a->parentJoint()) > index.value(b->parentJoint());
    });
    order.shapes.append(hanging);
    return order;
}

// The joints that survive a deletion but lose their parent or child body with it.
historydata::DeletedData survivingLinks(const DeletionOrder &order)
{
    historydata::DeletedData data;
    for (Shape *shape : order.shapes) {
        // A joint whose parent body is S hangs under S itself, or under its child body, which
        // hangs under S; so S's own child items lead to all of them.
        const QList<QGraphicsItem *> children = shape->childItems();
        for (QGraphicsItem *child : children) {
            SceneObject *childObj = asSceneObject(child);
            Joint *joint = asJoint(childObj);
            if (Shape *childShape = asShape(childObj))
                joint = childShape->parentJoint();
            if (joint && joint->parentBody() == shape && !order.jointIndex.contains(joint))
                data.parentLinks.append({joint->id(), shape->id()});
        }
        if (Joint *joint = shape->parentJoint(); joint && !order.jointIndex.contains(joint))
            data.childLinks.append({joint->id(), shape->id()});
    }
    return data;
}

} // namespace

SceneHistory::SceneHistory(Scene *scene)
    : m_scene(scene)
{}

void SceneHistory::beginEdit(const QList<SceneObject *> &objects)
{
    m_pending = snapshot(objects);
}

EditSnapshot SceneHistory::snapshot(const QList<SceneObject *> &objects)
{
    EditSnapshot records;
    records.reserve(objects.size());
    for (SceneObject *obj : objects)
        records.append({obj, obj->historyBytes()});
    return records;
}

bool SceneHistory::recordChange(const EditSnapshot &before)
{
    QList<int> ids;
    QByteArray beforeBytes;
    QByteArray afterBytes;
    QDataStream beforeStream(&beforeBytes, QIODevice::WriteOnly);
    QDataStream afterStream(&afterBytes, QIODevice::WriteOnly);
    for (const auto &[obj, record] : before) {
        if (!obj)
            continue;
        const QByteArray now = obj->historyBytes();
        if (now == record)
            continue;
        ids.append(obj->id());
        beforeStream << record;
        afterStream << now;
    }
    if (ids.isEmpty())
        return false;
    m_steps.pushChanged(ids, beforeBytes, afterBytes);
    return true;
}

void SceneHistory::commitEdit()
{
    // A press and release that moved nothing is no step: it would clear the steps to redo.
    recordChange(std::exchange(m_pending, {}));
}

void SceneHistory::forget(const SceneObject *obj)
{
    m_pending.removeIf([obj](const auto &entry) { return entry.first == obj; });
}

void SceneHistory::recordCreated(const QList<SceneObject *> &objects)
{
    QList<SceneObject *> written;
    const QByteArray data = historydata::objectList(objects, &written);
    m_steps.pushCreated(idsOf(written), data);
}

void SceneHistory::destroyObjects(const QList<SceneObject *> &objects)
{
    const DeletionOrder order = orderForDeletion(objects);
    QList<SceneObject *> ordered(order.joints.cbegin(), order.joints.cend());
    ordered.append(QList<SceneObject *>(order.shapes.cbegin(), order.shapes.cend()));

    historydata::DeletedData data = survivingLinks(order);
    data.objects = historydata::objectList(ordered);
    m_steps.pushDeleted(idsOf(ordered), historydata::writeDeleted(data));

    // Shallowest first: each joint then frees a child body that hangs just below the top of its
    // tree rather than deep in it.
    for (auto it = order.joints.crbegin(); it != order.joints.crend(); ++it)
        (*it)->destroyObject();
    // Qt searches and shifts its list of top-level items for every removal once one came from
    // other than its end, so the bodies go in the reverse order in which they became top-level.
    QList<Shape *> shapes = order.shapes;
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape *a, const Shape *b) {
        return a->topLevelRank() > b->topLevelRank();
    });
    for (Shape *shape : std::as_const(shapes))
        shape->destroyObject();
}

HistoryEntry SceneHistory::replay(HistoryDirection direction)
{
    const bool undo = direction == HistoryDirection::Undo;
    const HistoryEntry entry = undo ? m_steps.takeUndo() : m_steps.takeRedo();
    switch (entry.kind) {
    case HistoryEntry::Created:
        if (undo)
            destroyIds(entry.ids);
        else
            recreate(entry.after);
        break;
    case HistoryEntry::Deleted:
        if (undo)
            restoreDeleted(entry.before);
        else
            destroyIds(entry.ids);
        break;
    case HistoryEntry::Changed:
        applyRecords(entry.ids, undo ? entry.before : entry.after);
        break;
    default:
        break;
    }
    return entry;
}

SceneObject *SceneHistory::selectEntryObjects(const HistoryEntry &entry)
{
    m_scene->clearObjectSelection();
    // All of them are selected before any is highlighted, so that a body below a selected one is
    // settled at once instead of recolouring the chain below it.
    QList<SceneObject *> selected;
    for (int id : entry.ids) {
        if (SceneObject *obj = m_scene->findObject(id)) {
            obj->setSelected(true);
            selected.append(obj);
        }
    }
    for (SceneObject *obj : std::as_const(selected))
        obj->setSelectionHighlight(true);
    return entry.ids.size() == 1 && !selected.isEmpty() ? selected.first() : nullptr;
}

void SceneHistory::restoreDeleted(const QByteArray &data)
{
    const historydata::DeletedData deleted = historydata::readDeleted(data);
    recreate(deleted.objects);
    for (const auto &[jointId, bodyId] : deleted.parentLinks) {
        Joint *joint = asJoint(m_scene->findObject(jointId));
        Shape *body = asShape(m_scene->findObject(bodyId));
        if (joint && body)
            joint->setParentBody(body);
    }
    for (const auto &[jointId, bodyId] : deleted.childLinks) {
        Joint *joint = asJoint(m_scene->findObject(jointId));
        Shape *body = asShape(m_scene->findObject(bodyId));
        if (joint && body)
            joint->setChildBody(body);
    }
}

void SceneHistory::recreate(const QByteArray &objectList)
{
    QDataStream stream(objectList);
    objecttrees::restackLinkedJoints(m_scene->readObjects(stream, false));
}

void SceneHistory::destroyIds(const QList<int> &ids)
{
    for (int id : ids) {
        if (SceneObject *obj = m_scene->findObject(id))
            obj->destroyObject();
    }
}

void SceneHistory::applyRecords(const QList<int> &ids, const QByteArray &data)
{
    const QList<QByteArray> records = historydata::readPerObjectList(data);
    QList<std::pair<SceneObject *, QByteArray>> restored;
    for (qsizetype i = 0; i < ids.size() && i < records.size(); ++i) {
        if (SceneObject *obj = m_scene->historyObject(ids.at(i)))
            restored.append({obj, records.at(i)});
    }
    // A record holds the scene position and absolute angle, so a body is restored only after
    // every body above it: restoring a parent later would carry the child away again. Joints
    // come last; relinking their bodies keeps the bodies' scene places.
    const auto rank = [](const SceneObject *obj) {
        if (!asShape(obj))
            return std::numeric_limits<int>::max();
        int depth = 0;
        for (const QGraphicsItem *item = obj->parentItem(); item; item = item->parentItem())
            ++depth;
        return depth;
    };
    std::stable_sort(restored.begin(), restored.end(), [&rank](const auto &a, const auto &b) {
        return rank(a.first) < rank(b.first);
    });
    for (const auto &[obj, record] : std::as_const(restored)) {
        QDataStream stream(record);
        quint32 tag = 0;
        stream >> tag;
        // The id may have come back as a different object only if the file was damaged; a
        // record of another class must not be read into it.
        if (stream.status() == QDataStream::Ok && tag == quint32(obj->type())
            && obj->readRecord(stream, false))
            obj->readRangesAfterRecord(stream);
    }
}
