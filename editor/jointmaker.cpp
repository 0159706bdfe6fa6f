/*
 * Walks the user through picking a child body, then a parent body, then a spot for the joint
 * between them. press hands a clicked body to choose, which keeps the two picks in m_child and
 * m_parent and pins each picked body's highlight. move shows a marker once both are picked, and
 * the next press places the joint where the marker is. m_pinned holds guarded pointers, so pins on
 * deleted bodies are skipped, and forget drops the choices when a picked body goes away.
 */
#include "editor/jointmaker.h"

#include "editor/previewstyle.h"
#include "scene/joint.h"
#include "scene/scene.h"
#include "scene/shape.h"

#include <QGraphicsEllipseItem>

namespace {

constexpr double kMarkerSize = 15.0;

const QString kSelectChild = QStringLiteral("Select child body");
const QString kSelectParent = QStringLiteral("Select parent body");
const QString kPlaceJoint = QStringLiteral("Place joint");

} // namespace

JointMaker::JointMaker(Scene *scene)
    : m_scene(scene)
{}

JointMaker::PressResult JointMaker::press(QGraphicsItem *topmost, QPointF scenePos)
{
    PressResult result;
    // A refused pick ends the press here; an accepted one lets the press go on to Qt's handling.
    if (Shape *s = asShape(topmost))
        result.consumed = !choose(s, &result.prompt);
    // The marker exists only after a move with both bodies picked, so only such a press places a
    // joint; a press on a body runs choose first, so the joint joins the bodies as they stand
    // after it.
    if (m_marker && !m_scene->hasRoomFor(0, 1)) {
        reset();
        result.prompt = Scene::noIdsLeftPrompt();
        result.consumed = true;
    } else if (m_marker) {
        result.joint = place(scenePos);
        result.prompt = kSelectChild;
        result.consumed = true;
    }
    return result;
}

// Steps through the choices for a press on body s; false when the press is refused.
bool JointMaker::choose(Shape *s, QString *prompt)
{
    // The first accepted press picks the child.
    if (!m_child) {
        // A body hangs from one joint at most.
        if (s->parentJoint())
            return false;
        m_child = s;
        pin(s);
        *prompt = kSelectParent;
        return true;
    }
    // A body that isInSubtree finds under the child cannot become its parent.
    if (isInSubtree(m_child, s))
        return false;
    if (s == m_parent) {
        // The former parent would become the child of a joint on itself.
        return false;
    }
    if (m_parent) {
        // The former parent becomes the child, so it must be free to hang from the new joint
        // and must not hold s below it.
        if (m_parent->parentJoint() || isInSubtree(m_parent, s))
            return false;
        // With child A and parent B, a press on C gives child B and parent C, and A is unpinned.
        unpin(m_child);
        m_child = m_parent;
    }
    m_parent = s;
    pin(s);
    *prompt = kPlaceJoint;
    return true;
}

void JointMaker::move(QPointF scenePos)
{
    // The marker is made at the first move after both picks, so no joint is placed before the
    // pointer has moved.
    if (m_child && m_parent && !m_marker) {
        m_marker = new QGraphicsEllipseItem;
        m_marker->setPen(previewstyle::outline(previewstyle::kTranslucent));
        m_marker->setBrush(previewstyle::jointFill());
        m_scene->addItem(m_marker);
    }
    if (m_marker) {
        // Centres the marker on the pointer: at (100, 50) its rect starts at (92.5, 42.5) and is
        // 15 by 15.
        const QPointF half(kMarkerSize / 2.0, kMarkerSize / 2.0);
        m_marker->setRect(QRectF(scenePos - half, QSizeF(kMarkerSize, kMarkerSize)));
    }
}

void JointMaker::reset()
{
    m_child = nullptr;
    m_parent = nullptr;
    unpinAll();
    removeMarker();
}

void JointMaker::unpinAll()
{
    for (const QPointer<SceneObject> &obj : std::as_const(m_pinned)) {
        // A guarded pointer turns null once its body is deleted, so that body is skipped.
        if (obj)
            obj->setHighlightLocked(false);
    }
    m_pinned.clear();
}

bool JointMaker::forget(const SceneObject *obj)
{
    // The pin goes even when obj is not a chosen body, so no later unpin touches it.
    m_pinned.removeIf([obj](const QPointer<SceneObject> &p) { return p == obj; });
    if (!obj || (obj != m_child && obj != m_parent))
        return false;
    reset();
    return true;
}

void JointMaker::pin(Shape *s)
{
    s->setHighlight(SceneObject::Related);
    // Locked so the Related highlight stays while the body is picked.
    s->setHighlightLocked(true);
    m_pinned.append(s);
}

void JointMaker::unpin(Shape *s)
{
    if (!s)
        return;
    m_pinned.removeIf([s](const QPointer<SceneObject> &p) { return p == s; });
    s->setHighlightLocked(false);
    s->setHighlight(SceneObject::Normal);
}

Joint *JointMaker::place(QPointF scenePos)
{
    // Releases both pins, since the picked bodies stop being picked once the joint exists.
    unpinAll();
    auto *joint = new Joint(scenePos, m_child, m_parent, m_scene->takeNextId());
    m_scene->addObject(joint);
    m_scene->assignGeneratedNames({joint});
    joint->setSelectionHighlight(true);
    joint->setSelected(true);
    // With the choices and the marker cleared, the next joint starts again from picking a child.
    m_child = nullptr;
    m_parent = nullptr;
    removeMarker();
    return joint;
}

void JointMaker::removeMarker()
{
    // Deleting a graphics item also takes it out of its scene; deleting null does nothing.
    delete m_marker;
    m_marker = nullptr;
}
