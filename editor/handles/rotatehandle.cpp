/*
 * Draws a round handle above a body's top edge and turns the body so that this handle points at
 * the pointer. With a parent joint the pivot is the joint, and an extra angle accounts for the
 * handle lying off the line from the joint; otherwise the pivot is the body's scene position and a
 * quarter turn accounts for the handle sitting straight above it.
 */
#include "editor/handles/rotatehandle.h"

#include "scene/joint.h"
#include "scene/shape.h"
#include "scene/units.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

RotateHandle::RotateHandle(double diameter, QGraphicsItem *parent)
    : Handle(diameter, diameter, parent)
{}

void RotateHandle::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    painter->setPen(pen());
    painter->setBrush(brush());
    painter->drawEllipse(boundingRect());
}

void RotateHandle::updatePosition()
{
    if (const Shape *shape = body()) {
        const double height = shape->bottomRight().y() - shape->topLeft().y();
        // kOffset pixels above the top edge, directly over the Top resize handle.
        setPos(0.0, -height / 2.0 - kOffset);
    }
    matchViewScale();
}

// Example: a pointer straight above the pivot gives atan2 = -pi/2, plus an offset of pi/2, so 0
// degrees; with snapping, 22 degrees rounds to 15 and 23 to 30.
double RotateHandle::targetAngle(QPointF pointer, QPointF pivot, double offset, bool snap)
{
    const QPointF v = pointer - pivot;
    // Scene y points down, so atan2 already turns clockwise like the body angles.
    double angle = units::radToDeg(std::atan2(v.y(), v.x()) + offset);
    if (snap)
        angle = kSnapDegrees * std::round(angle / kSnapDegrees);
    return angle;
}

void RotateHandle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    Shape *shape = body();
    if (!shape) {
        Handle::mouseMoveEvent(event);
        return;
    }
    const bool snap = event->modifiers() & Qt::ShiftModifier;
    if (const Joint *joint = shape->parentJoint()) {
        // The handle sits above the top edge's centre; seen from the joint it lies off the
        // body's vertical axis by this angle.
        const QPointF j = joint->pos();
        const double height = shape->bottomRight().y() - shape->topLeft().y();
        const double offset = std::atan2(j.y() + height / 2.0 + kOffset, -j.x());
        shape->rotateAboutJoint(targetAngle(event->scenePos(), joint->scenePos(), offset, snap));
    } else {
        shape->rotateTo(
            targetAngle(event->scenePos(), shape->scenePos(), std::numbers::pi / 2.0, snap), false);
    }
    Handle::mouseMoveEvent(event);
}
