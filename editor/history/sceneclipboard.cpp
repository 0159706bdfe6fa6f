#include "editor/history/sceneclipboard.h"

#include "editor/history/historydata.h"
#include "editor/history/objecttrees.h"
#include "scene/joint.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/shape.h"

#include <QDataStream>
#include <QHash>
#include <QPointer>

namespace {

// What was copied last, shared by every scene of the program.
struct Content
{
    QByteArray objects;
    QByteArray links;
    // A copied joint may hang on a body that was not copied with it; that body is linked again
    // only in the scene it was copied from, where its id still means it.
    QPointer<Scene> source;
    quint64 copy = 0; // counts the copies made, so that each scene restarts its fan-out
};

Content &content()
{
    static Content shared;
    return shared;
}

} // namespace

SceneClipboard::SceneClipboard(Scene *scene)
    : m_scene(scene)
{}

bool SceneClipboard::canPaste() const
{
    return !content().objects.isEmpty();
}

QByteArray SceneClipboard::objectsData() const
{
    return content().objects;
}

QByteArray SceneClipboard::linksData() const
{
    return content().links;
}

int SceneClipboard::pasteCount() const
{
    return m_countedCopy == content().copy ? m_pasteCount : 0;
}

void SceneClipboard::clear()
{
    Content &shared = content();
    shared.objects.clear();
    shared.links.clear();
    shared.source = nullptr;
    ++shared.copy;
}

void SceneClipboard::copyObjects(const QList<SceneObject *> &objects)
{
    if (objects.isEmpty())
        return;
    Content &shared = content();
    QList<SceneObject *> written;
    shared.objects = historydata::objectList(objecttrees::jointsDeepestFirst(objects), &written);
    shared.source = m_scene;
    ++shared.copy;

    QHash<const SceneObject *, qint32> indexOf;
    for (qsizetype i = 0; i < written.size(); ++i)
        indexOf.insert(written.at(i), qint32(i));
    QList<historydata::JointLink> links;
    for (SceneObject *obj : std::as_const(written)) {
        if (obj->type() != ItemType::Joint)
            continue;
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
    shared.links = historydata::writeJointLinks(links);
}

QList<SceneObject *> SceneClipboard::paste()
{
    const Content &shared = content();
    if (shared.objects.isEmpty())
        return {};
    if (m_countedCopy != shared.copy) {
        m_countedCopy = shared.copy;
        m_pasteCount = 0;
    }

    QDataStream stream(shared.objects);
    const QList<SceneObject *> pasted = m_scene->readObjects(stream, true);
    if (pasted.isEmpty())
        return {};
    ++m_pasteCount;
    m_scene->clearSelection();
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
    const Content &shared = content();
    const QList<historydata::JointLink> links = historydata::readJointLinks(shared.links);
    const bool home = shared.source == m_scene;
    const auto bodyFor = [this, &pasted, home](bool has, quint32 id, qint32 index) -> Shape * {
        if (!has)
            return nullptr;
        if (index >= 0)
            return index < pasted.size() ? asShape(pasted.at(index)) : nullptr;
        return home ? asShape(m_scene->findObject(int(id))) : nullptr;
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
