/*
 * Ties a revolute joint between a parent body and a child body to both the Box2D world and the Qt
 * item tree. The editor constructor links both bodies at once, while the record constructor starts
 * empty and is filled by readRecord, which links the recorded bodies straight away or leaves
 * linkRecordedBodies to run after a whole file is read. Later link changes come from the body
 * dropdowns through setBodyId, which calls changeParentBody or changeChildBody, and from deleted
 * bodies through loseParentBody and loseChildBody. Whenever both bodies are present, recreate
 * rebuilds the Box2D joint and syncToWorld copies the settings and anchors into it. m_localPos
 * follows the joint's place in its item parent through every one of these paths.
 */
#include "scene/joint.h"

#include "inspector/infocheckbox.h"
#include "inspector/infodropdown.h"
#include "inspector/infofloatedit.h"
#include "inspector/infonameedit.h"
#include "inspector/infopanel.h"
#include "inspector/infosection.h"
#include "inspector/rangesection.h"
#include "scene/recordstream.h"
#include "scene/refusals.h"
#include "scene/scene.h"
#include "scene/shape.h"
#include "scene/units.h"

#include <QDataStream>
#include <QMetaMethod>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Fill of the joint's circle.
const QColor kJointFill(0xea, 0xea, 0xea);
// A 15-unit square centred on the origin, so the item's position is the centre of the circle.
const QRectF kJointRect(-7.5, -7.5, 15.0, 15.0);

// Narrows Qt's double coordinates to the float pairs the physics layer takes.
physics::Vec2 toVec2(QPointF p)
{
    return {float(p.x()), float(p.y())};
}

// Limits in radians for Box2D; the degree invariant holds, the clamp only absorbs rounding.
float limitRadians(float degrees)
{
    // Converts the stored degrees to radians. A bound exactly at ±kAngleLimit can round a hair
    // past the Box2D maximum, and the clamp brings it back onto that maximum.
    return std::clamp(float(units::degToRad(degrees)), -physics::kMaxJointLimit,
                      physics::kMaxJointLimit);
}

} // namespace

// The joint's world is the child body's world. Both links are set before createBox2DJoint, since
// that function does nothing unless both bodies are present.
Joint::Joint(const QPointF &scenePos, Shape *child, Shape *parent, int id)
    : SceneObject(kJointRect, child->worldId(), id)
{
    m_brush = QBrush(kJointFill);
    m_parentBody = parent;
    m_childBody = child;
    createBox2DJoint();
    // Placed straight at its spot in the child body, and before that body joins its parent:
    // every mapping through a body deep in a chain walks all of its ancestors.
    m_localPos = child->mapFromScene(scenePos);
    setPosSilently(m_localPos);
    setParentItem(child);
    child->attachToParent(parent);
    child->setParentJoint(this);
}

// With no bodies, hasBothBodies is false, so no Box2D joint exists until the record's bodies are
// linked.
Joint::Joint(physics::WorldId worldId, int id)
    : SceneObject(worldId, id)
{
    m_brush = QBrush(kJointFill);
}

Joint::~Joint()
{
    // The bodies are not touched: they may already be half gone when a subtree is deleted, and
    // their links to this joint are guarded pointers.
    destroyBox2DJoint();
}

// The bounds are in degrees. For example, (-10, 10) passes; (10, -10) fails because lower exceeds
// upper; (-180, 0) fails because -180 is below -178.2; and a NaN bound always fails.
bool Joint::isValidLimits(float lower, float upper)
{
    return std::isfinite(lower) && std::isfinite(upper) && lower <= upper && lower >= -kAngleLimit
           && upper <= kAngleLimit;
}

Shape *Joint::parentBody() const
{
    return m_parentBody.data();
}

Shape *Joint::childBody() const
{
    return m_childBody.data();
}

bool Joint::hasBothBodies() const
{
    return parentBody() && childBody();
}

// Returns -1 when there is no parent body. This is the same id as the "N/A" entry in the dropdowns
// and as the value a record holds for a missing body.
int Joint::bodyAId() const
{
    return m_parentBody ? m_parentBody->id() : -1;
}

int Joint::bodyBId() const
{
    return m_childBody ? m_childBody->id() : -1;
}

// --- Box2D --------------------------------------------------------------------------------

void Joint::createBox2DJoint()
{
    // The old joint is destroyed first so that a rebuild never leaves two Box2D joints behind.
    // When a body is missing, m_jointId stays empty.
    destroyBox2DJoint();
    if (!hasBothBodies())
        return;
    physics::RevoluteJointDef def = physics::defaultRevoluteJointDef();
    def.bodyA = m_parentBody->bodyId();
    def.bodyB = m_childBody->bodyId();
    // If Box2D refuses the definition (for example, the same body twice or bodies from different
    // worlds), the id comes back invalid and syncToWorld then skips the joint.
    m_jointId = physics::RevoluteJoint_Create(worldId(), def);
}

void Joint::destroyBox2DJoint()
{
    physics::Joint_Destroy(m_jointId); // ignores an id that is no longer valid
    m_jointId = {};
}

// Uses pos() directly while the joint hangs in the child body. When it hangs elsewhere, such as in
// the parent body, it maps through scene coordinates instead.
QPointF Joint::posInChildBody() const
{
    if (!m_childBody)
        return pos();
    return parentItem() == m_childBody.data() ? pos() : m_childBody->mapFromScene(scenePos());
}

// Writes the limits, the motor settings and the two anchors into the Box2D joint. Each anchor
// setter rebuilds the Box2D joint under the same id and copies over the settings that were just
// written. Both anchors are the same point, expressed once in each body's frame, so the bodies
// meet there.
void Joint::syncToWorld()
{
    if (!physics::Joint_IsValid(m_jointId) || !hasBothBodies())
        return;
    physics::RevoluteJoint_SetLimits(m_jointId, limitRadians(m_lowerAngle),
                                     limitRadians(m_upperAngle));
    physics::RevoluteJoint_EnableLimit(m_jointId, m_enableLimit);
    physics::RevoluteJoint_SetMaxMotorTorque(m_jointId, m_maxMotorTorque);
    physics::RevoluteJoint_EnableMotor(m_jointId, m_enableMotor);
    const QPointF inChild = posInChildBody();
    // This mapping walks the item tree, so it gives the right point only once the links are in
    // place.
    const QPointF inParent = m_parentBody->mapFromItem(m_childBody.data(), inChild);
    physics::Joint_SetLocalAnchorA(m_jointId, toVec2(units::toWorld(inParent)));
    physics::Joint_SetLocalAnchorB(m_jointId, toVec2(units::toWorld(inChild)));
}

// --- Links --------------------------------------------------------------------------------

void Joint::recreate()
{
    // The Box2D joint is rebuilt first. When a body is missing, the item links are left exactly as
    // they were.
    createBox2DJoint();
    if (!hasBothBodies())
        return;
    // The joint first goes into the child body, which is usually still a top-level item, and
    // moves along when that body joins its parent.
    attachToParent(m_childBody.data());
    m_childBody->attachToParent(m_parentBody.data());
    // After the attach, pos() is measured in the child body's coordinates.
    m_localPos = pos();
    m_childBody->setParentJoint(this);
    // Runs last so that the anchors are measured with the new item links in place.
    syncToWorld();
}

// Returns null for a negative id, when there is no owner scene, or when the id names an object
// that asShape does not accept as a shape.
Shape *Joint::findBody(int id) const
{
    const Scene *owner = ownerScene();
    return owner && id >= 0 ? asShape(owner->findObject(id)) : nullptr;
}

// Refuses any body that isInSubtree places under the current child body. Making such a body the
// parent would close a loop in the chain.
bool Joint::isParentCandidate(const Shape *body) const
{
    return body && !(m_childBody && isInSubtree(m_childBody.data(), body));
}

// A body hangs from at most one joint, so a body already held by another joint is refused. This
// joint's own child still passes. A body is also refused when the current parent body lies in its
// subtree.
bool Joint::isChildCandidate(const Shape *body) const
{
    if (!body)
        return false;
    const Joint *hangsFrom = body->parentJoint();
    if (hangsFrom && hangsFrom != this)
        return false;
    return !(m_parentBody && isInSubtree(body, m_parentBody.data()));
}

// Builds a dropdown list from every shape in the scene that passes the given test. The list is
// sorted by name, with the id breaking ties, and opens with the "N/A" entry. For example, b(2),
// a(5) and a(3) come out as N/A, a(3), a(5), b(2).
Joint::BodyList Joint::candidates(bool (Joint::*accepts)(const Shape *) const) const
{
    QList<const Shape *> bodies;
    if (const Scene *owner = ownerScene()) {
        for (const SceneObject *obj : owner->objectsById()) {
            const Shape *body = asShape(obj);
            if (body && (this->*accepts)(body))
                bodies.append(body);
        }
    }
    std::sort(bodies.begin(), bodies.end(), [](const Shape *a, const Shape *b) {
        return a->name() != b->name() ? a->name() < b->name() : a->id() < b->id();
    });
    BodyList list{{-1, QStringLiteral("N/A")}};
    list.reserve(bodies.size() + 1);
    for (const Shape *body : std::as_const(bodies))
        list.append({body->id(), body->name()});
    return list;
}

Joint::BodyList Joint::parentCandidates() const
{
    return candidates(&Joint::isParentCandidate);
}

Joint::BodyList Joint::childCandidates() const
{
    return candidates(&Joint::isChildCandidate);
}

void Joint::emitCandidateLists()
{
    // The lists cost a walk over every body of the scene; loading a file links every joint, so
    // they are built only for a panel that is listening.
    static const QMetaMethod parentsSignal = QMetaMethod::fromSignal(&Joint::updateBodyAs);
    // The signal's meta-methods are looked up once and kept for all later calls.
    static const QMetaMethod childrenSignal = QMetaMethod::fromSignal(&Joint::updateBodyBs);
    if (isSignalConnected(parentsSignal))
        emit updateBodyAs(parentCandidates());
    if (isSignalConnected(childrenSignal))
        emit updateBodyBs(childCandidates());
}

void Joint::highlightBody(Shape *body, int state) const
{
    // Bodies that are selected, or that have a selected ancestor, keep their selection outline.
    if (body && !body->isSelected() && !body->hasSelectedAncestor())
        body->setHighlight(state);
}

void Joint::changeParentBody(Shape *body)
{
    // Removing the parent: the child body leaves its parent, and the joint leaves the parent body
    // only if it hangs there directly, which happens while it has no child body.
    if (!body) {
        if (m_childBody)
            m_childBody->detachFromParent();
        if (m_parentBody && parentItem() == m_parentBody.data())
            detachFromParent();
        m_parentBody = nullptr;
        destroyBox2DJoint();
        return;
    }
    if (m_childBody) {
        // The child body's old link and its parent joint are cleared first. recreate then sets
        // both again under the new parent.
        m_childBody->detachFromParent();
        m_childBody->setParentJoint(nullptr);
    }
    m_parentBody = body;
    if (m_childBody) {
        recreate();
    } else {
        // With no child body, the joint hangs in the parent body itself.
        attachToParent(body);
        m_localPos = pos();
    }
}

void Joint::changeChildBody(Shape *body)
{
    if (m_childBody) {
        m_childBody->detachFromParent();
        m_childBody->setParentJoint(nullptr);
    }
    // Without a child body, the joint falls back into the parent body, if there is one.
    if (!body) {
        detachFromParent();
        m_childBody = nullptr;
        destroyBox2DJoint();
        if (m_parentBody) {
            attachToParent(m_parentBody.data());
            m_localPos = pos();
        }
        return;
    }
    m_childBody = body;
    if (m_parentBody) {
        recreate();
    } else {
        attachToParent(body);
        m_localPos = pos();
        // The body records this joint as its parent joint even without a parent body, so
        // isChildCandidate on other joints refuses it.
        body->setParentJoint(this);
    }
}

void Joint::setBodyId(End end, int id)
{
    const bool parent = end == End::Parent;
    const QPointer<Shape> &current = parent ? m_parentBody : m_childBody;
    // Nothing to do when the id is unchanged, or when the id is negative and there is no body to
    // remove.
    if (current ? id == current->id() : id < 0)
        return;
    Shape *body = findBody(id);
    // A body that exists but is not a candidate is refused, and the links stay as they were.
    if (id >= 0 && body && !(parent ? isParentCandidate(body) : isChildCandidate(body)))
        return;
    // An id that names no body removes the current body. When there is no current body either,
    // nothing changes.
    if (!body && !current)
        return;
    // current is a reference to the member itself, so the first call resets the old body's outline
    // and, after the change, the second call marks the new body as Related.
    highlightBody(current.data(), Normal);
    if (parent)
        changeParentBody(body);
    else
        changeChildBody(body);
    highlightBody(current.data(), Related);
    emitCandidateLists();
}

// Unlike setBodyId, this performs no candidate test and changes no outlines or signals. The same
// body as the child is the only one refused.
void Joint::setParentBody(Shape *body)
{
    if (!body || body == m_childBody.data())
        return;
    m_parentBody = body;
    if (m_childBody) {
        recreate();
    } else {
        attachToParent(body);
        m_localPos = pos();
    }
}

void Joint::setChildBody(Shape *body)
{
    if (!body || body == m_parentBody.data())
        return;
    m_childBody = body;
    if (m_parentBody) {
        recreate();
    } else {
        attachToParent(body);
        m_localPos = pos();
        body->setParentJoint(this);
    }
}

void Joint::loseParentBody()
{
    // Unlike changeParentBody(nullptr), this does not detach the child body.
    if (m_parentBody && parentItem() == m_parentBody.data())
        detachFromParent();
    m_parentBody = nullptr;
    destroyBox2DJoint();
    emitCandidateLists();
}

void Joint::loseChildBody()
{
    // The joint first leaves the child body it hangs in, then returns to the parent body if one
    // remains.
    detachFromParent();
    m_childBody = nullptr;
    destroyBox2DJoint();
    if (m_parentBody) {
        attachToParent(m_parentBody.data());
        m_localPos = pos();
    }
    emitCandidateLists();
}

void Joint::repositionInBody()
{
    // Only acts when the joint hangs in its child body. The new place is the body's anchor, mapped
    // through fromBase.
    if (!m_childBody || parentItem() != m_childBody.data())
        return;
    placeInBody(m_childBody->fromBase(m_childBody->anchorOwnBase()));
}

void Joint::placeInBody(const QPointF &pos)
{
    setPosSilently(pos);
    // m_localPos is recorded here rather than left to itemChange, because the position is set
    // silently.
    m_localPos = pos;
}

void Joint::unlinkBodies()
{
    // The child body is freed and its parent joint cleared before the joint itself leaves the item
    // tree.
    if (m_childBody) {
        m_childBody->detachFromParent();
        m_childBody->setParentJoint(nullptr);
    }
    detachFromParent();
    m_parentBody = nullptr;
    m_childBody = nullptr;
    destroyBox2DJoint();
}

// --- Item and scene-object behaviour ------------------------------------------------------

QVariant Joint::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The base class handles the change first. Every position change is recorded in m_localPos,
    // including drags.
    const QVariant result = SceneObject::itemChange(change, value);
    if (change == ItemPositionHasChanged) {
        m_localPos = pos();
        // Dragging the joint inside its child body moves the point about which that body turns.
        if (m_childBody && parentItem() == m_childBody.data())
            m_childBody->refreshAnchors();
    }
    return result;
}

void Joint::destroyObject()
{
    // The joint leaves the scene before it unlinks its bodies: unlinking moves it, and Qt keeps
    // a moved item in a list of items awaiting its index, which every removal searches from the
    // start; in a large deletion that list grows with each joint.
    SceneObject::destroyObject();
    unlinkBodies();
}

void Joint::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    SceneObject::paint(painter, option, widget);
    // Draws a circle that fills the 15-unit square.
    painter->drawEllipse(boundingRect());
}

void Joint::setSelectionHighlight(bool on)
{
    // parentShape is the body the joint hangs in. Selecting the joint marks that body's parent,
    // and the parent of that body in turn, as Related, unless an ancestor of the joint is already
    // selected.
    SceneObject *body = parentShape();
    if (on) {
        setHighlight(Selected);
        if (!body || hasSelectedAncestor())
            return;
        highlightParent(Related);
        body->highlightParent(Related);
        return;
    }
    if (!body) {
        setHighlight(Normal);
        return;
    }
    // Under a selected ancestor, the outlines belong to that selection and are left alone.
    if (hasSelectedAncestor())
        return;
    setHighlight(Normal);
    highlightParent(Normal);
    body->highlightParent(Normal);
}

// Each editor is bound to a property by its Q_PROPERTY name, so the names must match the
// declarations. The dropdowns start with the current candidate lists and receive later lists
// through the update signals. The angle and torque edits listen to the signals that report a
// refused value.
InfoPanel *Joint::createInfoPanel()
{
    auto *panel = new InfoPanel;

    auto *general = new InfoSection(QStringLiteral("General"));
    general->addRow(QStringLiteral("Name:"), new InfoNameEdit(this, "name"));
    panel->addSection(general);

    auto *physicsSection = new InfoSection(QStringLiteral("Physics"));
    physicsSection->addRow(
        QStringLiteral("Parent body:"),
        new InfoDropdown(this, "bodyAId", parentCandidates(), &Joint::updateBodyAs));
    physicsSection->addRow(
        QStringLiteral("Child body:"),
        new InfoDropdown(this, "bodyBId", childCandidates(), &Joint::updateBodyBs));
    physicsSection->addRow(QStringLiteral("Lower angle:"),
                           new InfoFloatEdit(this, "lowerAngle", &Joint::lowerAngleChanged));
    physicsSection->addRow(QStringLiteral("Upper angle:"),
                           new InfoFloatEdit(this, "upperAngle", &Joint::upperAngleChanged));
    physicsSection->addRow(QStringLiteral("Enable angle limits:"),
                           new InfoCheckBox(this, "enableLimit"));
    physicsSection->addRow(
        QStringLiteral("Max motor torque:"),
        new InfoFloatEdit(this, "maxMotorTorque", &Joint::maxMotorTorqueChanged));
    physicsSection->addRow(QStringLiteral("Enable motor:"), new InfoCheckBox(this, "enableMotor"));
    panel->addSection(physicsSection);

    auto *observation = new InfoSection(QStringLiteral("Observation Space"));
    observation->addRow(QStringLiteral("Angle:"), new InfoCheckBox(this, "obsAngle"));
    observation->addRow(QStringLiteral("Angular velocity:"), new InfoCheckBox(this, "obsSpeed"));

    auto *action = new InfoSection(QStringLiteral("Action Space"));
    action->addRow(QStringLiteral("Motor speed:"), new InfoCheckBox(this, "actMotorSpeed"));
    action->addRow(QStringLiteral("Min motor speed:"), new InfoFloatEdit(this, "actMinMotorSpeed"));
    action->addRow(QStringLiteral("Max motor speed:"), new InfoFloatEdit(this, "actMaxMotorSpeed"));

    auto *environment = new InfoSection(QStringLiteral("Environment"));
    environment->addWidget(observation);
    environment->addWidget(action);
    panel->addSection(environment);
    panel->addSection(new RangeSection(this));
    return panel;
}

// --- Properties ---------------------------------------------------------------------------

void Joint::setLowerAngle(float value)
{
    // A refused value is never stored. The emitted kept value lets the editor show it again. For
    // example, with an upper bound of 30, setting the lower bound to 40 is refused and the old
    // lower bound is emitted.
    if (isValidLimits(value, m_upperAngle))
        m_lowerAngle = value;
    else
        emit lowerAngleChanged(m_lowerAngle);
}

void Joint::setUpperAngle(float value)
{
    if (isValidLimits(m_lowerAngle, value))
        m_upperAngle = value;
    else
        emit upperAngleChanged(m_upperAngle);
}

void Joint::setMaxMotorTorque(float value)
{
    // Torque must be finite and not negative.
    if (physics::isValidMaterial(value))
        m_maxMotorTorque = value;
    else
        emit maxMotorTorqueChanged(m_maxMotorTorque);
}

void Joint::setActMinMotorSpeed(float value)
{
    // A refusal here emits no signal; refusal() supplies the reason.
    if (std::isfinite(value) && value <= m_actMaxMotorSpeed)
        m_actMinMotorSpeed = value;
}

void Joint::setActMaxMotorSpeed(float value)
{
    if (std::isfinite(value) && value >= m_actMinMotorSpeed)
        m_actMaxMotorSpeed = value;
}

// The fixed limit is checked before the other bound, so a lower angle of -200 is reported against
// the limit rather than against the upper angle. An empty string means there is nothing to refuse.
QString Joint::refusal(const QByteArray &property, double value) const
{
    if (property == "lowerAngle") {
        const QString reason = refusals::notBelow(value, -kAngleLimit, QStringLiteral("limit"));
        return reason.isEmpty()
                   ? refusals::notAbove(value, m_upperAngle, QStringLiteral("upper angle"))
                   : reason;
    }
    if (property == "upperAngle") {
        const QString reason = refusals::notAbove(value, kAngleLimit, QStringLiteral("limit"));
        return reason.isEmpty()
                   ? refusals::notBelow(value, m_lowerAngle, QStringLiteral("lower angle"))
                   : reason;
    }
    if (property == "maxMotorTorque")
        return refusals::notNegative(value);
    if (property == "actMinMotorSpeed")
        return refusals::notAbove(value, m_actMaxMotorSpeed, QStringLiteral("max"));
    if (property == "actMaxMotorSpeed")
        return refusals::notBelow(value, m_actMinMotorSpeed, QStringLiteral("min"));
    return {};
}

// --- Record -------------------------------------------------------------------------------

bool Joint::readRecord(QDataStream &stream, bool asNew)
{
    using recordstream::fail;
    // The base record comes first, and the fields follow in the same order that writeRecord uses.
    if (!SceneObject::readRecord(stream, asNew))
        return false;
    QPointF localPos;
    qint32 parentId = -1;
    qint32 childId = -1;
    float lower = 0.0f, upper = 0.0f, torque = 0.0f, minSpeed = 0.0f, maxSpeed = 0.0f;
    bool enableLimit = false, enableMotor = false, obsAngle = false, obsSpeed = false,
         actMotorSpeed = false;
    stream >> localPos >> parentId >> childId >> lower >> upper >> enableLimit >> torque
        >> enableMotor >> obsAngle >> obsSpeed >> actMotorSpeed >> minSpeed >> maxSpeed;
    // A truncated stream fails here, before any field has been stored.
    if (stream.status() != QDataStream::Ok)
        return false;
    // Validation is completed before any member is assigned, so a refused record leaves the joint
    // unchanged. -1 is the only negative id allowed, and it stands for no body.
    if (!recordstream::isFinite(localPos) || parentId < -1 || childId < -1
        || !isValidLimits(lower, upper) || !physics::isValidMaterial(torque)
        || !std::isfinite(minSpeed) || !std::isfinite(maxSpeed))
        return fail(stream);

    m_localPos = localPos;
    m_lowerAngle = lower;
    m_upperAngle = upper;
    m_enableLimit = enableLimit;
    m_maxMotorTorque = torque;
    m_enableMotor = enableMotor;
    m_obsAngle = obsAngle;
    m_obsSpeed = obsSpeed;
    m_actMotorSpeed = actMotorSpeed;
    m_actMinMotorSpeed = minSpeed;
    m_actMaxMotorSpeed = maxSpeed;
    m_recordedParentId = parentId;
    m_recordedChildId = childId;
    // A record read with asNew returns before any linking.
    if (asNew)
        return true;
    const Scene *owner = ownerScene();
    // During a whole file read, linking waits until every record is in.
    if (owner && owner->isReadingFile())
        return true;
    // A single record links at once, and a failed link fails the stream.
    return linkRecordedBodies() || fail(stream);
}

bool Joint::linkRecordedBodies()
{
    // An id clash found only when the scene registers the joint would leave the bodies linked
    // to a joint that is thrown away.
    const Scene *owner = ownerScene();
    const SceneObject *sameId = owner ? owner->findObject(id()) : nullptr;
    // A negative id, or an id that already belongs to another object, is refused before any body
    // is touched.
    if (id() < 0 || (sameId && sameId != this))
        return false;
    // Outlines stay as the records left them.
    Shape *parent = findBody(m_recordedParentId);
    Shape *child = findBody(m_recordedChildId);
    // Takes this path only when both bodies are found and the joint has no links yet.
    if (parent && child && !m_parentBody && !m_childBody) {
        // Both at once: the joint goes straight into the child body rather than through the
        // parent, which may hang deep in a chain.
        m_parentBody = parent;
        // The parent is set before the test, because isChildCandidate checks the child against
        // m_parentBody. On refusal the parent is cleared again.
        if (!isChildCandidate(child)) {
            m_parentBody = nullptr;
            return false;
        }
        m_childBody = child;
        recreate();
        return true;
    }
    // Otherwise the bodies are linked one at a time. A parent found here goes through no candidate
    // test.
    if (parent)
        changeParentBody(parent);
    if (child && isChildCandidate(child))
        changeChildBody(child);
    // If a child was found but did not end up as the child body, every link is undone and the call
    // fails.
    if (child && m_childBody.data() != child) {
        unlinkBodies();
        return false;
    }
    return true;
}

void Joint::writeRecord(QDataStream &stream) const
{
    SceneObject::writeRecord(stream);
    // Written in the order readRecord expects. A missing body is written as -1.
    stream << m_localPos << qint32(bodyAId()) << qint32(bodyBId()) << m_lowerAngle << m_upperAngle
           << m_enableLimit << m_maxMotorTorque << m_enableMotor << m_obsAngle << m_obsSpeed
           << m_actMotorSpeed << m_actMinMotorSpeed << m_actMaxMotorSpeed;
}
