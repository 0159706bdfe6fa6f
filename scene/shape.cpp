/*
 * Implements the scene's bodies: each Shape owns a physics body, created in its constructor, and a
 * shape whose material it reads and sets, as well as a graphics item whose parent is the body it
 * hangs from. Geometry lives in two frames: a fixed base rectangle, and the current corners with a
 * scale per axis. toBase and fromBase carry joint anchors and child places across a resize.
 * m_angle is the absolute angle, while the item's rotation is relative to the parent body, and
 * updateAbsoluteAngle pushes changes down the tree. The setters re-emit the current value when
 * they refuse one, and readRecord checks every value before anything reaches the physics world.
 */
#include "scene/shape.h"

#include "inspector/infocheckbox.h"
#include "inspector/infofloatedit.h"
#include "inspector/infonameedit.h"
#include "inspector/infopanel.h"
#include "inspector/infosection.h"
#include "inspector/rangesection.h"
#include "scene/handleframe.h"
#include "scene/joint.h"
#include "scene/proxyobject.h"
#include "scene/recordstream.h"
#include "scene/refusals.h"
#include "scene/scene.h"
#include "scene/units.h"

#include <QDataStream>
#include <QTransform>

#include <climits>
#include <cmath>

namespace {

const QColor kBodyFill(0xb0, 0xb0, 0xb0);

physics::Vec2 toVec2(QPointF p)
{
    // The physics vectors hold floats, so the scene's doubles are narrowed here.
    return {float(p.x()), float(p.y())};
}

bool isValidAngle(double deg)
{
    // Only NaN and the infinities are refused. Any finite angle passes and is wrapped where
    // needed.
    return std::isfinite(deg);
}

// Sets one end of a [min, max] pair unless that would leave min above max.
void setBound(float &bound, float value, float min, float max)
{
    // Callers pass the pair as the change would leave it. Setting min to 5 while max is 3 passes
    // min 5 and max 3 and is refused. A NaN also leaves the bound unchanged.
    if (std::isfinite(value) && min <= max)
        bound = value;
}

} // namespace

// While this is null, createHandles makes no handles.
ShapeHandleFactory Shape::s_handleFactory = nullptr;

// The base extents start inverted, with the minimum at INT_MAX and the maximum at INT_MIN, until
// setBaseSize or a record sets them. Until then resize refuses, because the base size is negative.
Shape::Shape(const QPointF &centre, physics::WorldId worldId, int id)
    : SceneObject(centre, worldId, id)
    , m_baseMinY(INT_MAX)
    , m_baseMaxY(INT_MIN)
    , m_baseMinX(INT_MAX)
    , m_baseMaxX(INT_MIN)
{
    physics::BodyDef bodyDef = physics::defaultBodyDef();
    bodyDef.type = physics::BodyType::Dynamic;
    bodyDef.position = toVec2(units::toWorld(centre));
    m_bodyId = physics::Body_Create(worldId, bodyDef);
    m_shapeDef = physics::defaultShapeDef();
    m_shapeDef.friction = 0.3f;
    m_shapeDef.density = 1.0f;
    m_brush = QBrush(kBodyFill);
    m_localPos = pos();
    m_localRotation = rotation();
}

Shape::Shape(physics::WorldId worldId, int id)
    : SceneObject(worldId, id)
    , m_baseMinY(INT_MAX)
    , m_baseMaxY(INT_MIN)
    , m_baseMinX(INT_MAX)
    , m_baseMaxX(INT_MIN)
{
    // This is the body a record fills in: readRecord later sets its type, place and materials.
    m_bodyId = physics::Body_Create(worldId, physics::defaultBodyDef());
    m_shapeDef = physics::defaultShapeDef();
}

Shape::~Shape()
{
    // Box2D also removes the joints attached to the body. Nothing else is touched here: the
    // linked joints and bodies may already be half gone when a whole subtree is deleted.
    physics::Body_Destroy(m_bodyId);
}

Joint *Shape::parentJoint() const
{
    return m_parentJoint.data();
}

void Shape::setHandleFactory(ShapeHandleFactory factory)
{
    s_handleFactory = factory;
}

double Shape::wrapAngle(double deg)
{
    // Maps any angle into [-180, 180). For example, 190 gives 190 - 360*floor(370/360) = -170, and
    // 180 gives -180.
    return deg - 360.0 * std::floor((deg + 180.0) / 360.0);
}

// --- Geometry -----------------------------------------------------------------------------

void Shape::setBaseSize(double w, double h)
{
    // The base rectangle is centred on the origin, and the current corners start on it.
    m_baseMinX = -w / 2.0;
    m_baseMaxX = w / 2.0;
    m_baseMinY = -h / 2.0;
    m_baseMaxY = h / 2.0;
    m_topLeft = QPointF(-w / 2.0, -h / 2.0);
    m_bottomRight = QPointF(w / 2.0, h / 2.0);
}

void Shape::setGeometryRect(const QRectF &rect)
{
    setBoundingRect(rect);
    // The offset from the centre to the top-left corner, for example (-20, -10) for a 40 by 20
    // rectangle.
    setSnapOffset(QPointF(-rect.width() / 2.0, -rect.height() / 2.0));
}

QPointF Shape::toBase(const QPointF &current) const
{
    // This is the inverse of fromBase. With the top-left at (-20, -10), scale 2 and the base
    // minimum at (-10, -5), the current point (0, 0) gives (20/2 - 10, 10/2 - 5) = (0, 0).
    return {(current.x() - m_topLeft.x()) / m_scaleX + m_baseMinX,
            (current.y() - m_topLeft.y()) / m_scaleY + m_baseMinY};
}

QPointF Shape::fromBase(const QPointF &base) const
{
    return {(base.x() - m_baseMinX) * m_scaleX + m_topLeft.x(),
            (base.y() - m_baseMinY) * m_scaleY + m_topLeft.y()};
}

bool Shape::resize(const QPointF &topLeftArg, const QPointF &bottomRightArg, bool silent)
{
    // Copies: callers may pass this body's own corners, which change below.
    const QPointF newTopLeft = topLeftArg;
    const QPointF newBottomRight = bottomRightArg;
    const QPointF size = newBottomRight - newTopLeft;
    const QPointF baseMin(m_baseMinX, m_baseMinY);
    const QPointF baseMax(m_baseMaxX, m_baseMaxY);
    const QPointF baseSize = baseMax - baseMin;
    // Empty or non-finite requests are refused, and so are bodies whose base was never set, so the
    // scales below never divide by zero or turn negative.
    if (!recordstream::isFinite(size) || size.x() <= 0.0 || size.y() <= 0.0 || baseSize.x() <= 0.0
        || baseSize.y() <= 0.0)
        return false;

    // Joints that hang on this body without being its parent joint keep their relative spot;
    // their place in the base geometry is taken before the geometry changes.
    QList<std::pair<Joint *, QPointF>> looseJoints;
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        // The parent joint is left out here because it follows through repositionInBody below.
        if (child->type() == ItemType::Joint && child != m_parentJoint.data())
            looseJoints.append({static_cast<Joint *>(child), toBase(child->pos())});
    }

    // The shift is the move from the base centre to the centre of the new rectangle. For a base of
    // -20..20, dragging the right edge to 60 gives a shift of (-20 + 60 + 20 - 20) / 2 = 20,
    // corners of -40..40 and a scale of 80/40 = 2.
    const QPointF shift = (newTopLeft + newBottomRight - baseMin - baseMax) / 2.0;
    m_bottomRight = newBottomRight - shift;
    m_topLeft = newTopLeft - shift;
    m_scaleX = size.x() / baseSize.x();
    m_scaleY = size.y() / baseSize.y();
    // The own anchor is taken again from its base coordinates, so it scales with the geometry.
    m_anchorOwn = fromBase(m_anchorOwnBase);
    resizeGeometry(newTopLeft, newBottomRight, shift);
    // The origin moves to where the shift lies in the parent's frame, rotation included, so the
    // side that was not dragged stays in its place on screen.
    setPosSilently(mapToParent(shift));
    updateHandles();
    // Each child body's anchor in this body's base frame now maps to a new current point, and the
    // child is placed on it.
    for (QGraphicsItem *child : children) {
        if (Shape *body = asShape(child))
            body->repositionInParent();
    }
    if (Joint *joint = parentJoint())
        joint->repositionInBody();
    // Loose joints go back to their base spot, mapped through the new scale.
    for (const auto &[joint, base] : looseJoints)
        joint->placeInBody(fromBase(base));
    // The joint moved with this body's geometry, so its place in the parent body did too.
    refreshParentAnchors();

    emitScenePosition();
    // With silent set, as resizeToSize sets it, no width or height signal goes out and nothing is
    // marked modified.
    if (!silent) {
        emit pWidthChanged(pWidth());
        emit pHeightChanged(pHeight());
        notifyModified();
    }
    return true;
}

bool Shape::resizeToSize(double widthPx, double heightPx)
{
    // The top-left corner stays put, and the rectangle extends to the requested size in pixels.
    return resize(m_topLeft, m_topLeft + QPointF(widthPx, heightPx), true);
}

void Shape::repositionInParent()
{
    Shape *parent = asShape(parentItem());
    if (!parent)
        return;
    // The parent's geometry may have changed, so the anchor is derived again from its base
    // coordinates.
    m_anchorParent = parent->fromBase(m_anchorParentBase);
    // The origin is placed so that the joint point in this body, turned by this body's rotation,
    // lands on the parent's anchor.
    setPosSilently(m_anchorParent - QTransform().rotate(rotation()).map(jointPosInBody()));
}

// --- Angles -------------------------------------------------------------------------------

double Shape::parentAngle() const
{
    const Shape *parent = asShape(parentItem());
    // This is 0 when the parent item is not a body, so the rotation then equals the absolute
    // angle.
    return parent ? parent->m_angle : 0.0;
}

void Shape::applyLocalRotation(double deg)
{
    const double parent = parentAngle();
    // The item's rotation is relative to the parent's absolute angle: an absolute angle of 30
    // under a parent at 90 gives a rotation of -60.
    setRotation(deg - parent);
    // Turning moves the joint point within the parent, so the anchor on the parent's side is taken
    // again.
    refreshParentAnchors();
    updateAbsoluteAngle(parent);
}

void Shape::setAngle(double deg)
{
    // Unlike rotateTo, this emits nothing and does not mark the document modified.
    if (isValidAngle(deg))
        applyLocalRotation(deg);
}

void Shape::rotateTo(double deg, bool silent)
{
    if (!isValidAngle(deg))
        return;
    applyLocalRotation(deg);
    if (!silent) {
        emit angleChanged(float(m_angle));
        notifyModified();
    }
}

void Shape::rotateAboutJoint(double deg)
{
    if (!isValidAngle(deg))
        return;
    // The pivot is the joint's actual place, so this also holds for a joint without a parent
    // body, whose anchors are not kept.
    const QPointF before = jointPosInParent();
    applyLocalRotation(deg);
    // For a joint at (10, 0) on a body at the origin, a 90-degree turn takes the point to (0, 10),
    // so the body moves to (10, -10) and the point is back at (10, 0).
    setPosSilently(pos() + before - jointPosInParent());
    // The anchors were taken inside applyLocalRotation before this move, so they are taken again
    // after it.
    refreshParentAnchors();
    emit angleChanged(float(m_angle));
    emitScenePosition();
    notifyModified();
}

void Shape::updateAbsoluteAngle(double parentAngle)
{
    // The recursion reaches the whole subtree: each child adds its own relative rotation to this
    // body's wrapped angle.
    m_angle = wrapAngle(rotation() + parentAngle);
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        if (Shape *body = asShape(child))
            body->updateAbsoluteAngle(m_angle);
    }
}

void Shape::keepAbsoluteAngle(double parentAngle)
{
    // A body that changes parent keeps its place on screen, so its angle can only move by a
    // rounding; when it holds, the bodies below hold too, and linking the bodies of a file from
    // the end of a long chain up does not walk the whole chain below for every link.
    if (wrapAngle(rotation() + parentAngle) != m_angle)
        updateAbsoluteAngle(parentAngle);
}

// --- Anchors ------------------------------------------------------------------------------

void Shape::setParentJoint(Joint *joint)
{
    m_parentJoint = joint;
    // Taking the anchors at once records where the joint sits in both bodies' base frames, which
    // later resizes map back from.
    refreshAnchors();
}

QPointF Shape::jointPosInBody() const
{
    const Joint *joint = parentJoint();
    // Without a parent joint, the last stored own anchor stands for the joint point.
    if (!joint)
        return m_anchorOwn;
    // A joint that is a child of this body gives its position directly. Any other joint is mapped
    // in from scene coordinates.
    return joint->parentItem() == this ? joint->pos() : mapFromScene(joint->scenePos());
}

QPointF Shape::jointPosInParent() const
{
    return mapToParent(jointPosInBody());
}

void Shape::refreshAnchors()
{
    if (!parentJoint())
        return;
    m_anchorOwn = jointPosInBody();
    m_anchorOwnBase = toBase(m_anchorOwn);
    refreshParentAnchors();
}

void Shape::refreshParentAnchors()
{
    const Shape *parent = asShape(parentItem());
    // Nothing is stored for a body with no parent body. rotateAboutJoint works from the joint's
    // actual place in that case.
    if (!parentJoint() || !parent)
        return;
    m_anchorParent = jointPosInParent();
    m_anchorParentBase = parent->toBase(m_anchorParent);
}

// --- Properties ---------------------------------------------------------------------------

float Shape::posX() const
{
    return float(units::toWorld(scenePos()).x());
}

void Shape::setPosX(float value)
{
    // A refused value re-emits the current one, so whatever is bound to the signal goes back to
    // the actual position.
    if (!std::isfinite(value)) {
        emit posXChanged(posX());
        return;
    }
    // The silent move skips itemChange, so the anchors are refreshed here by hand.
    setScenePosSilently(QPointF(units::toPixels(value), scenePos().y()));
    refreshParentAnchors();
}

float Shape::posY() const
{
    return float(units::toWorld(scenePos()).y());
}

void Shape::setPosY(float value)
{
    if (!std::isfinite(value)) {
        emit posYChanged(posY());
        return;
    }
    setScenePosSilently(QPointF(scenePos().x(), -units::toPixels(value)));
    refreshParentAnchors();
}

void Shape::setAngleProperty(float value)
{
    if (!std::isfinite(value)) {
        emit angleChanged(float(m_angle));
        return;
    }
    setAngle(value);
}

float Shape::pWidth() const
{
    return float(units::toMetres(m_bottomRight.x() - m_topLeft.x()));
}

float Shape::pHeight() const
{
    return float(units::toMetres(m_bottomRight.y() - m_topLeft.y()));
}

void Shape::setPWidth(float value)
{
    const double w = units::toPixels(value);
    // A circle stays a circle: its radius follows the width, so the height goes along.
    const double h = type() == ItemType::CircleShape ? w : m_bottomRight.y() - m_topLeft.y();
    // A value that is not finite or not positive is refused, and so is any size resize rejects.
    // Either way the current width is re-emitted.
    if (!std::isfinite(value) || value <= 0.0f || !resizeToSize(w, h))
        emit pWidthChanged(pWidth());
}

void Shape::setPHeight(float value)
{
    const double h = units::toPixels(value);
    const double w = type() == ItemType::CircleShape ? h : m_bottomRight.x() - m_topLeft.x();
    if (!std::isfinite(value) || value <= 0.0f || !resizeToSize(w, h))
        emit pHeightChanged(pHeight());
}

bool Shape::enableDynamic() const
{
    return physics::Body_GetType(m_bodyId) == physics::BodyType::Dynamic;
}

void Shape::setEnableDynamic(bool value)
{
    // Only dynamic and static are set here: false makes the body static.
    physics::Body_SetType(m_bodyId, value ? physics::BodyType::Dynamic : physics::BodyType::Static);
}

float Shape::density() const
{
    return physics::Shape_GetDensity(m_shapeId);
}

void Shape::setDensity(float value)
{
    // The value is checked twice: isValidMaterial filters the number, and the physics setter can
    // still refuse it. Either way the current density is re-emitted.
    if (!physics::isValidMaterial(value) || !physics::Shape_SetDensity(m_shapeId, value))
        emit densityChanged(density());
}

float Shape::friction() const
{
    return physics::Shape_GetFriction(m_shapeId);
}

void Shape::setFriction(float value)
{
    if (!physics::isValidMaterial(value) || !physics::Shape_SetFriction(m_shapeId, value))
        emit frictionChanged(friction());
}

float Shape::restitution() const
{
    return physics::Shape_GetRestitution(m_shapeId);
}

void Shape::setRestitution(float value)
{
    if (!physics::isValidMaterial(value) || !physics::Shape_SetRestitution(m_shapeId, value))
        emit restitutionChanged(restitution());
}

void Shape::setActMinForceX(float value)
{
    // The new minimum is tested against the current maximum: with a maximum of 10, -5 is taken and
    // 12 is not.
    setBound(m_actMinForceX, value, value, m_actMaxForceX);
}

void Shape::setActMaxForceX(float value)
{
    setBound(m_actMaxForceX, value, m_actMinForceX, value);
}

void Shape::setActMinForceY(float value)
{
    setBound(m_actMinForceY, value, value, m_actMaxForceY);
}

void Shape::setActMaxForceY(float value)
{
    setBound(m_actMaxForceY, value, m_actMinForceY, value);
}

void Shape::setActMinTorque(float value)
{
    setBound(m_actMinTorque, value, value, m_actMaxTorque);
}

void Shape::setActMaxTorque(float value)
{
    setBound(m_actMaxTorque, value, m_actMinTorque, value);
}

QString Shape::refusal(const QByteArray &property, double value) const
{
    // These strings are the property names the panel's editors are built with.
    if (property == "pWidth" || property == "pHeight")
        return refusals::aboveZero(value);
    if (property == "density" || property == "friction" || property == "restitution"
        || property == "linDamp" || property == "angDamp")
        return refusals::notNegative(value);
    const QString max = QStringLiteral("max");
    const QString min = QStringLiteral("min");
    if (property == "actMinForceX")
        return refusals::notAbove(value, m_actMaxForceX, max);
    if (property == "actMaxForceX")
        return refusals::notBelow(value, m_actMinForceX, min);
    if (property == "actMinForceY")
        return refusals::notAbove(value, m_actMaxForceY, max);
    if (property == "actMaxForceY")
        return refusals::notBelow(value, m_actMinForceY, min);
    if (property == "actMinTorque")
        return refusals::notAbove(value, m_actMaxTorque, max);
    if (property == "actMaxTorque")
        return refusals::notBelow(value, m_actMinTorque, min);
    // Any other property is taken without restriction.
    return {};
}

void Shape::emitScenePosition()
{
    emit posXChanged(posX());
    emit posYChanged(posY());
}

// --- Item and scene-object behaviour ------------------------------------------------------

QVariant Shape::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The base handling runs first. A move made through Qt, such as a drag, then refreshes the
    // parent anchors and reports the new scene position; silent moves never reach this point.
    const QVariant result = SceneObject::itemChange(change, value);
    if (change == ItemPositionHasChanged) {
        refreshParentAnchors();
        emitScenePosition();
    }
    return result;
}

void Shape::beginChange(int cause)
{
    Scene *owner = ownerScene();
    if (!owner)
        return;
    // For any cause other than a resize handle, only this body is recorded.
    QList<SceneObject *> objects{this};
    // A resize also moves the child bodies, the parent joint and the joints that hang on this
    // body without a child body.
    if (cause == ItemType::ResizeHandle) {
        const QList<QGraphicsItem *> children = childItems();
        for (QGraphicsItem *child : children) {
            if (Shape *body = asShape(child))
                objects.append(body);
        }
        if (Joint *joint = parentJoint())
            objects.append(joint);
        for (QGraphicsItem *child : children) {
            if (child->type() == ItemType::Joint && child != parentJoint())
                objects.append(static_cast<Joint *>(child));
        }
    }
    owner->beginEdit(objects);
}

void Shape::destroyObject()
{
    // Before this body goes, each child body becomes top-level and its joint loses its parent
    // body. Loose joints hanging on this body lose it too.
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        if (Shape *body = asShape(child)) {
            body->detachFromParent();
            if (Joint *joint = body->parentJoint())
                joint->loseParentBody();
        } else if (child->type() == ItemType::Joint && child != m_parentJoint.data()) {
            static_cast<Joint *>(child)->loseParentBody();
        }
    }
    // The joint this body hangs from loses its child body, and the pointer is cleared so this body
    // no longer reaches it.
    if (Joint *joint = parentJoint()) {
        joint->loseChildBody();
        m_parentJoint = nullptr;
    }
    SceneObject::destroyObject();
}

void Shape::syncToWorld()
{
    // The scene position and the absolute angle are used, so a nested body lands where it is
    // shown, whatever its parent.
    physics::Body_SetTransform(m_bodyId, toVec2(units::toWorld(scenePos())),
                               float(units::toRadians(m_angle)));
    Joint *joint = parentJoint();
    // The parent joint is synced only once it joins two bodies.
    if (joint && joint->hasBothBodies())
        joint->syncToWorld();
    // Velocities are zeroed, so a body pushed into the world starts at rest.
    physics::Body_SetAngularVelocity(m_bodyId, 0.0f);
    physics::Body_SetLinearVelocity(m_bodyId, {0.0f, 0.0f});
}

void Shape::createHandles()
{
    if (!s_handleFactory)
        return;
    // The factory chooses which handles this body gets.
    m_handles = s_handleFactory(this);
    // Moved into their frame while the body is still a top-level item, where re-parenting
    // costs little; from now on they show and hide with the frame.
    m_handleFrame = new HandleFrame(this);
    for (ShapeHandle *handle : std::as_const(m_handles)) {
        handle->setParentItem(m_handleFrame);
        handle->show();
    }
    m_handleFrame->fitHandles();
}

void Shape::updateHandles()
{
    for (ShapeHandle *handle : std::as_const(m_handles))
        handle->updatePosition();
    if (m_handleFrame)
        m_handleFrame->fitHandles();
}

void Shape::onZoomChanged(double zoom)
{
    // A zoom that is zero, negative, NaN or infinite is ignored; the negated test is what catches
    // NaN.
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return;
    m_zoom = zoom;
    // Hidden handles catch up when they are shown: a zoom of a large scene would otherwise
    // rescale the handles of every body.
    if (m_handleFrame && m_handleFrame->isVisible())
        scaleHandles();
}

void Shape::scaleHandles()
{
    // Handles already scaled for this zoom are left alone, so showing them again costs nothing.
    if (m_handleZoom == m_zoom)
        return;
    m_handleZoom = m_zoom;
    for (ShapeHandle *handle : std::as_const(m_handles))
        handle->setScale(1.0 / m_zoom);
    if (m_handleFrame)
        m_handleFrame->fitHandles();
}

void Shape::setSelectionHighlight(bool on)
{
    // While the highlight is locked, the handles are neither shown nor hidden and the outline
    // stays as it is.
    if (highlightLocked())
        return;
    if (on) {
        scaleHandles();
        updateHandles();
        if (m_handleFrame)
            m_handleFrame->show();
        // Also below a selected body: when both are selected together (Select All, an undo),
        // the body above leaves this one and its subtree to this call.
        highlightSubtree(Selected);
        // Only the topmost selected body marks its parent as Related.
        if (!hasSelectedAncestor())
            highlightParent(Related);
    } else {
        if (m_handleFrame)
            m_handleFrame->hide();
        // A body below a selected one keeps the highlight that ancestor gave it.
        if (hasSelectedAncestor())
            return;
        highlightSubtree(Normal);
        highlightParent(Normal);
        // The body stays Related while a body below it is still selected.
        if (hasSelectedChild())
            setHighlight(Related);
    }
}

void Shape::setHandlesShown(bool shown)
{
    if (shown)
        scaleHandles();
    if (m_handleFrame)
        m_handleFrame->setVisible(shown);
}

bool Shape::handlesShown() const
{
    return m_handleFrame && m_handleFrame->isVisible();
}

void Shape::resetHighlight()
{
    if (highlightLocked())
        return;
    if (m_handleFrame)
        m_handleFrame->hide();
    setHighlight(Normal);
}

void Shape::attachToParent(SceneObject *parent)
{
    if (!parent)
        return;
    const Shape *parentBody = asShape(parent);
    // This is 0 when the new parent is not a body, so the rotation then equals the absolute angle.
    const double parentDeg = parentBody ? parentBody->m_angle : 0.0;
    // Turned before it joins the parent, like it is placed then; a turn about its own origin
    // leaves its place as it was.
    setRotation(m_angle - parentDeg);
    SceneObject::attachToParent(parent);
    refreshParentAnchors();
    // Taken from the new relative rotation, the angle can differ only by rounding, and
    // keepAbsoluteAngle walks the subtree only when it does.
    keepAbsoluteAngle(parentDeg);
    emit angleChanged(float(m_angle));
    notifyModified();
}

void Shape::detachFromParent()
{
    SceneObject::detachFromParent();
    // As a top-level item, its rotation is its absolute angle.
    setRotation(m_angle);
    keepAbsoluteAngle(0.0);
    emit angleChanged(float(m_angle));
    notifyModified();
}

InfoPanel *Shape::createInfoPanel()
{
    // The caller owns the panel; every editor is built here and bound to one property of this
    // body.
    auto *panel = new InfoPanel;

    auto *general = new InfoSection(QStringLiteral("General"));
    general->addRow(QStringLiteral("Name:"), new InfoNameEdit(this, "name"));
    panel->addSection(general);

    auto *physicsSection = new InfoSection(QStringLiteral("Physics"));
    physicsSection->addRowGroup({QStringLiteral("x:"), QStringLiteral("y:")},
                                {new InfoFloatEdit(this, "posX", &Shape::posXChanged),
                                 new InfoFloatEdit(this, "posY", &Shape::posYChanged)});
    physicsSection->addRow(QStringLiteral("Angle:"),
                           new InfoFloatEdit(this, "angle", &Shape::angleChanged));
    physicsSection->addRowGroup({QStringLiteral("w:"), QStringLiteral("h:")},
                                {new InfoFloatEdit(this, "pWidth", &Shape::pWidthChanged),
                                 new InfoFloatEdit(this, "pHeight", &Shape::pHeightChanged)});
    physicsSection->addRow(QStringLiteral("Dynamic:"), new InfoCheckBox(this, "enableDynamic"));
    physicsSection->addRow(QStringLiteral("Density:"),
                           new InfoFloatEdit(this, "density", &Shape::densityChanged));
    physicsSection->addRow(QStringLiteral("Friction:"),
                           new InfoFloatEdit(this, "friction", &Shape::frictionChanged));
    physicsSection->addRow(QStringLiteral("Restitution:"),
                           new InfoFloatEdit(this, "restitution", &Shape::restitutionChanged));
    physicsSection->addRow(QStringLiteral("Linear damping:"), new InfoFloatEdit(this, "linDamp"));
    physicsSection->addRow(QStringLiteral("Angular damping:"), new InfoFloatEdit(this, "angDamp"));
    panel->addSection(physicsSection);

    auto *observation = new InfoSection(QStringLiteral("Observation Space"));
    observation->addRow(QStringLiteral("x:"), new InfoCheckBox(this, "obsPosX"));
    observation->addRow(QStringLiteral("y:"), new InfoCheckBox(this, "obsPosY"));
    observation->addRow(QStringLiteral("Angle:"), new InfoCheckBox(this, "obsAngle"));
    observation->addRow(QStringLiteral("Linear velocity x:"), new InfoCheckBox(this, "obsLinVelX"));
    observation->addRow(QStringLiteral("Linear velocity y:"), new InfoCheckBox(this, "obsLinVelY"));
    observation->addRow(QStringLiteral("Angular velocity:"), new InfoCheckBox(this, "obsAngVel"));

    auto *action = new InfoSection(QStringLiteral("Action Space"));
    action->addRow(QStringLiteral("Force x:"), new InfoCheckBox(this, "actForceX"));
    action->addRow(QStringLiteral("Min force x:"), new InfoFloatEdit(this, "actMinForceX"));
    action->addRow(QStringLiteral("Max force x:"), new InfoFloatEdit(this, "actMaxForceX"));
    action->addRow(QStringLiteral("Force y:"), new InfoCheckBox(this, "actForceY"));
    action->addRow(QStringLiteral("Min force y:"), new InfoFloatEdit(this, "actMinForceY"));
    action->addRow(QStringLiteral("Max force y:"), new InfoFloatEdit(this, "actMaxForceY"));
    action->addRow(QStringLiteral("Torque:"), new InfoCheckBox(this, "actTorque"));
    action->addRow(QStringLiteral("Min torque:"), new InfoFloatEdit(this, "actMinTorque"));
    action->addRow(QStringLiteral("Max torque:"), new InfoFloatEdit(this, "actMaxTorque"));

    // The observation and action sections are nested inside one section rather than added to the
    // panel directly.
    auto *environment = new InfoSection(QStringLiteral("Environment"));
    environment->addWidget(observation);
    environment->addWidget(action);
    panel->addSection(environment);
    panel->addSection(new RangeSection(this));
    return panel;
}

// --- Record -------------------------------------------------------------------------------

bool Shape::readRecord(QDataStream &stream, bool asNew)
{
    using recordstream::fail;
    using recordstream::isFinite;
    // The base class reads the shared part first, and a failure there ends reading before any body
    // state changes.
    if (!SceneObject::readRecord(stream, asNew))
        return false;

    double baseMinY = 0.0, baseMaxY = 0.0, baseMinX = 0.0, baseMaxX = 0.0;
    QPointF topLeft, bottomRight;
    double scaleX = 0.0, scaleY = 0.0;
    QPointF anchorOwnBase, anchorParentBase, anchorOwn, anchorParent;
    stream >> baseMinY >> baseMaxY >> baseMinX >> baseMaxX >> topLeft >> bottomRight >> scaleX
        >> scaleY >> anchorOwnBase >> anchorParentBase >> anchorOwn >> anchorParent;
    // A short read returns at once. Values that read but make no sense go through fail below.
    if (stream.status() != QDataStream::Ok)
        return false;
    // Extents and corners must be non-empty and the scales positive, which are the conditions
    // resize relies on.
    const bool extentsSound =
        isFinite(baseMinX) && isFinite(baseMaxX) && isFinite(baseMinY) && isFinite(baseMaxY)
        && baseMaxX > baseMinX && baseMaxY > baseMinY && isFinite(topLeft) && isFinite(bottomRight)
        && bottomRight.x() > topLeft.x() && bottomRight.y() > topLeft.y() && isFinite(scaleX)
        && isFinite(scaleY) && scaleX > 0.0 && scaleY > 0.0;
    if (!extentsSound || !isFinite(anchorOwnBase) || !isFinite(anchorParentBase)
        || !isFinite(anchorOwn) || !isFinite(anchorParent))
        return fail(stream);
    // The geometry is stored only after every value has passed, so a refused record leaves it as
    // it was.
    m_baseMinY = baseMinY;
    m_baseMaxY = baseMaxY;
    m_baseMinX = baseMinX;
    m_baseMaxX = baseMaxX;
    m_topLeft = topLeft;
    m_bottomRight = bottomRight;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_anchorOwnBase = anchorOwnBase;
    m_anchorParentBase = anchorParentBase;
    m_anchorOwn = anchorOwn;
    m_anchorParent = anchorParent;

    if (!readGeometry(stream))
        return fail(stream);
    // A body read anew is still a top-level item here, where placing its handles costs little.
    updateHandles();

    QPointF localPos;
    double localRotation = 0.0, angle = 0.0;
    bool dynamic = false;
    float density = 0.0f, friction = 0.0f, restitution = 0.0f;
    // There are six observation flags, then three action flags, each followed by its minimum and
    // maximum, in the order writeRecord puts them.
    bool obs[6] = {};
    bool act[3] = {};
    float bounds[6] = {};
    stream >> localPos >> localRotation >> angle >> dynamic >> density >> friction >> restitution;
    for (bool &flag : obs)
        stream >> flag;
    // bounds holds a minimum and a maximum for each action: 0 and 1 for force x, 2 and 3 for force
    // y, 4 and 5 for torque.
    for (int i = 0; i < 3; ++i)
        stream >> act[i] >> bounds[2 * i] >> bounds[2 * i + 1];
    if (stream.status() != QDataStream::Ok)
        return false;
    bool boundsFinite = true;
    for (float b : bounds)
        boundsFinite = boundsFinite && std::isfinite(b);
    if (!isFinite(localPos) || !isFinite(localRotation) || !isFinite(angle)
        || !physics::isValidMaterial(density) || !physics::isValidMaterial(friction)
        || !physics::isValidMaterial(restitution) || !boundsFinite)
        return fail(stream);

    // Everything is read and sound; only now does anything reach Box2D.
    m_localPos = localPos;
    m_localRotation = localRotation;
    // This is kept to decide below whether the children's absolute angles need recomputing.
    const double previousAngle = m_angle;
    // A stored angle of 370 wraps to 10. A top-level body whose local rotation is 370 keeps 370 as
    // its rotation, because it wraps to the same angle.
    m_angle = wrapAngle(angle);
    // A body read anew is top-level until its joint is read, so it shows its absolute angle; the
    // joint turns it back into a rotation relative to its parent body. A top-level body keeps its
    // own rotation value, which may differ from the angle by whole turns. A body restored in
    // place (undo, redo) may hang below a parent, whose angle its rotation is relative to.
    if (const Shape *parent = asShape(parentItem()))
        setRotation(m_angle - parent->m_angle);
    else
        setRotation(std::abs(wrapAngle(localRotation) - m_angle) < 1e-9 ? localRotation : m_angle);
    // The bodies below turn and move with this one as child items; what they store of their
    // place (absolute angle, joint anchors in this body) follows. Their angles hold already
    // when this body's did not change, which spares a walk down a long chain for every body.
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        if (Shape *body = asShape(child)) {
            if (m_angle != previousAngle)
                body->updateAbsoluteAngle(m_angle);
            // Anchors are taken again for each child body, since this body's geometry and place
            // may have changed.
            body->refreshParentAnchors();
        }
    }
    // The body is placed and brought to rest first; its type and materials are set after that.
    syncToWorld();
    // Box2D refuses a body whose mass it cannot compute soundly (say, a tiny shape far from the
    // body's origin); the file then cannot be what it claims.
    if (!physics::Body_SetType(m_bodyId,
                               dynamic ? physics::BodyType::Dynamic : physics::BodyType::Static)
        || !physics::Shape_SetDensity(m_shapeId, density)
        || !physics::Shape_SetFriction(m_shapeId, friction)
        || !physics::Shape_SetRestitution(m_shapeId, restitution))
        return fail(stream);
    // Flags and bounds are stored last, only after the physics world has accepted the body's
    // settings.
    m_obsPosX = obs[0];
    m_obsPosY = obs[1];
    m_obsAngle = obs[2];
    m_obsLinVelX = obs[3];
    m_obsLinVelY = obs[4];
    m_obsAngVel = obs[5];
    m_actForceX = act[0];
    m_actMinForceX = bounds[0];
    m_actMaxForceX = bounds[1];
    m_actForceY = act[1];
    m_actMinForceY = bounds[2];
    m_actMaxForceY = bounds[3];
    m_actTorque = act[2];
    m_actMinTorque = bounds[4];
    m_actMaxTorque = bounds[5];
    return true;
}

void Shape::writeRecord(QDataStream &stream) const
{
    SceneObject::writeRecord(stream);
    stream << m_baseMinY << m_baseMaxY << m_baseMinX << m_baseMaxX << m_topLeft << m_bottomRight
           << m_scaleX << m_scaleY << m_anchorOwnBase << m_anchorParentBase << m_anchorOwn
           << m_anchorParent;
    writeGeometry(stream);
    // The item's current place and rotation are cached just before writing; a const method can set
    // them, so these members are mutable.
    m_localPos = pos();
    m_localRotation = rotation();
    // Density, friction and restitution are read back from the physics shape rather than kept in
    // this object.
    stream << m_localPos << m_localRotation << m_angle << enableDynamic() << density() << friction()
           << restitution();
    stream << m_obsPosX << m_obsPosY << m_obsAngle << m_obsLinVelX << m_obsLinVelY << m_obsAngVel;
    stream << m_actForceX << m_actMinForceX << m_actMaxForceX;
    stream << m_actForceY << m_actMinForceY << m_actMaxForceY;
    stream << m_actTorque << m_actMinTorque << m_actMaxTorque;
}

void Shape::setLinDamp(float value)
{
    // An invalid damping value is dropped without any signal.
    if (ProxyObject::isValidDamping(value))
        m_linDamp = value;
}

void Shape::setAngDamp(float value)
{
    if (ProxyObject::isValidDamping(value))
        m_angDamp = value;
}

Shape *asShape(QGraphicsItem *item)
{
    // The type number decides: null or any item that is not a body gives null, so a static_cast is
    // enough.
    return item && ItemType::isShape(item->type()) ? static_cast<Shape *>(item) : nullptr;
}

const Shape *asShape(const QGraphicsItem *item)
{
    return item && ItemType::isShape(item->type()) ? static_cast<const Shape *>(item) : nullptr;
}
