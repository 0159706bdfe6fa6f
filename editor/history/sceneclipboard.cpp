#include "editor/history/sceneclipboard.h"

#include "editor/history/historydata.h"
#include "editor/history/objecttrees.h"
#include "scene/joint.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/shape.h"

#include <QDataStream>
#include <QHash>

SceneClipboard::SceneClipboard(Scene *scene)
    : m_scene(scene)
{}

void SceneClipboard::copyObjects(const QList<SceneObject *> &objects)
{
    m_pasteCount = 0;
    QList<SceneObject *> written;
    m_objects = historydata::objectList(objecttrees::jointsDeepestFirst(objects), &written);

    QHash<const SceneObject *, qint32> indexOf;
    for (qsizetype i = 0; i < written.size(); ++i)
        indexOf.insert(written.at(i), qint32(i));
    QList<historydata::JointLink> links;
    m_jointCount = 0;
    for (SceneObject *obj : std::as_const(written)) {
        if (obj->type() != ItemType::Joint)
            continue;
        ++m_jointCount;
        const auto *joint = static_cast<Joint *>(obj);
        const Shape *parent = joint->parentBody();
        const Shape *child = joint->childBody();
        historydata::JointLink link;
        link.hasParent = parent != nullptr;
        link.hasChild = child != nullptr;
        link.parentId = parent ? quint32(parent->id()) : 0;
        link.childId = child ? quint32(child->id()) : 0;
        link.parentIndex = parent ? indexOf.value(parent, -1) : -1;
        link.childIndex = child ? indexOf.value(child, -1) : -1;
        links.append(link);
    }
    m_links = historydata::writeJointLinks(links);
    m_bodyCount = written.size() - m_jointCount;
}

QList<SceneObject *> SceneClipboard::paste()
{
    ++m_pasteCount;
    m_scene->clearSelection();

    QDataStream stream(m_objects);
    const QList<SceneObject *> pasted = m_scene->readObjects(stream, true);
    m_scene->assignGeneratedNames(pasted);
    // Every copy is top-level until its joints are linked, so a scene offset is all it takes.
    const QPointF offset(kPasteOffset * m_pasteCount, kPasteOffset * m_pasteCount);
    for (SceneObject *obj : pasted)
        obj->setScenePosSilently(obj->scenePos() + offset);
    linkJoints(pasted);
    objecttrees::restackLinkedJoints(pasted);
    for (SceneObject *obj : pasted)
        obj->setSelected(true);
    return pasted;
}

void SceneClipboard::linkJoints(const QList<SceneObject *> &pasted)
{
    const QList<historydata::JointLink> links = historydata::readJointLinks(m_links);
    const auto bodyFor = [this, &pasted](bool has, quint32 id, qint32 index) -> Shape * {
        if (!has)
            return nullptr;
        if (index >= 0)
            return index < pasted.size() ? asShape(pasted.at(index)) : nullptr;
        return asShape(m_scene->findObject(int(id)));
    };

    qsizetype next = 0;
    for (SceneObject *obj : pasted) {
        if (obj->type() != ItemType::Joint)
            continue;
        if (next >= links.size())
            break;
        const historydata::JointLink &link = links.at(next++);
        auto *joint = static_cast<Joint *>(obj);
        Shape *parent = bodyFor(link.hasParent, link.parentId, link.parentIndex);
        if (parent)
            joint->setParentBody(parent);
        // A body hangs from one joint at most, and never below itself: the original joint may
        // have been re-made the other way round since the copy.
        Shape *child = bodyFor(link.hasChild, link.childId, link.childIndex);
        if (child && !child->parentJoint() && !(parent && isSelfOrAncestor(parent, child)))
            joint->setChildBody(child);
    }
}
