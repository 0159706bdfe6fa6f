#include "editor/history/scenehistory.h"

#include "editor/history/historydata.h"
#include "scene/joint.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/shape.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>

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

} // namespace

SceneHistory::SceneHistory(Scene *scene)
    : m_scene(scene)
{
}

void SceneHistory::beginEdit(const QList<SceneObject *> &objects)
{
    m_pending.clear();
    for (SceneObject *obj : objects)
        m_pending.append({obj, obj->toBytes()});
}

void SceneHistory::commitEdit()
{
    QList<int> ids;
    QByteArray before;
    QByteArray after;
    QDataStream beforeStream(&before, QIODevice::WriteOnly);
    QDataStream afterStream(&after, QIODevice::WriteOnly);
    for (const auto &[obj, record] : std::as_const(m_pending)) {
        if (!obj)
            continue;
        ids.append(obj->id());
        beforeStream << record;
        afterStream << obj->toBytes();
    }
    m_pending.clear();
    if (!ids.isEmpty())
        m_steps.pushChanged(ids, before, after);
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
    QList<SceneObject *> ordered;
    QList<Shape *> shapes;
    QSet<const SceneObject *> doomedJoints;
    for (SceneObject *obj : objects) {
        if (asJoint(obj)) {
            ordered.append(obj);
            doomedJoints.insert(obj);
        }
    }
    for (SceneObject *obj : objects) {
        if (Shape *shape = asShape(obj)) {
            ordered.append(obj);
            shapes.append(shape);
        }
    }

    // A joint whose parent body is S hangs under S itself, or under its child body, which
    // hangs under S; so S's own child items lead to all of them.
    historydata::DeletedData data;
    for (Shape *shape : std::as_const(shapes)) {
        const QList<QGraphicsItem *> children = shape->childItems();
        for (QGraphicsItem *child : children) {
            SceneObject *childObj = asSceneObject(child);
            Joint *joint = asJoint(childObj);
            if (Shape *childShape = asShape(childObj))
                joint = childShape->parentJoint();
            if (joint && joint->parentBody() == shape && !doomedJoints.contains(joint))
                data.parentLinks.append({joint->id(), shape->id()});
        }
        if (Joint *joint = shape->parentJoint(); joint && !doomedJoints.contains(joint))
            data.childLinks.append({joint->id(), shape->id()});
    }
    data.objects = historydata::objectList(ordered);
    m_steps.pushDeleted(idsOf(ordered), historydata::writeDeleted(data));

    for (SceneObject *obj : std::as_const(ordered))
        obj->destroyObject();
}

HistoryEntry SceneHistory::undo()
{
    const HistoryEntry entry = m_steps.takeUndo();
    switch (entry.kind) {
    case HistoryEntry::Created:
        destroyIds(entry.ids);
        break;
    case HistoryEntry::Deleted:
        restoreDeleted(entry.before);
        break;
    case HistoryEntry::Changed:
        applyRecords(entry.ids, entry.before);
        break;
    default:
        break;
    }
    return entry;
}

HistoryEntry SceneHistory::redo()
{
    const HistoryEntry entry = m_steps.takeRedo();
    switch (entry.kind) {
    case HistoryEntry::Created:
        recreate(entry.after);
        break;
    case HistoryEntry::Deleted:
        destroyIds(entry.ids);
        break;
    case HistoryEntry::Changed:
        applyRecords(entry.ids, entry.after);
        break;
    default:
        break;
    }
    return entry;
}

SceneObject *SceneHistory::selectEntryObjects(const HistoryEntry &entry)
{
    m_scene->clearObjectSelection();
    SceneObject *only = nullptr;
    for (int id : entry.ids) {
        if (SceneObject *obj = m_scene->findObject(id)) {
            obj->setSelected(true);
            obj->setSelectionHighlight(true);
            only = obj;
        }
    }
    return entry.ids.size() == 1 ? only : nullptr;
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
    m_scene->readObjects(stream, false);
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
    for (qsizetype i = 0; i < ids.size() && i < records.size(); ++i) {
        SceneObject *obj = m_scene->findObject(ids.at(i));
        if (!obj)
            continue;
        QDataStream stream(records.at(i));
        quint32 tag = 0;
        stream >> tag;
        // The id may have come back as a different object only if the file was damaged; a
        // record of another class must not be read into it.
        if (stream.status() == QDataStream::Ok && tag == quint32(obj->type()))
            obj->readRecord(stream, false);
    }
}
