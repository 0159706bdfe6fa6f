/*
 * Turns a drag on one of eight outline points into a new extent for the body. A press on a corner
 * records the unit diagonal of the turned outline and the handle's scene position; each move then
 * projects the pointer onto that diagonal when proportions are kept, snaps it to the body's grid
 * if asked, maps it into body coordinates and hands it to resized, whose extent goes to
 * Shape::resize. placeOn and updatePosition put each handle at half the extent's width and height
 * from the body's origin.
 */
#include "editor/handles/resizehandle.h"

#include "scene/shape.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Each Position is a single bit, so masking tests group membership: TopLeft (1) & (1 | 4 | 64) is
// nonzero, Top (16) & (1 | 4 | 64) is zero.
bool dragsLeft(int position)
{
    return position & (ResizeHandle::TopLeft | ResizeHandle::BottomLeft | ResizeHandle::Left);
}

bool dragsRight(int position)
{
    return position & (ResizeHandle::TopRight | ResizeHandle::BottomRight | ResizeHandle::Right);
}

bool dragsTop(int position)
{
    return position & (ResizeHandle::TopLeft | ResizeHandle::TopRight | ResizeHandle::Top);
}

bool dragsBottom(int position)
{
    return position & (ResizeHandle::BottomLeft | ResizeHandle::BottomRight | ResizeHandle::Bottom);
}

// Rounds to the nearest multiple of step: v = 23 with step 10 gives 20, v = 26 gives 30.
double snapped(double v, double step)
{
    return std::round(v / step) * step;
}

} // namespace

ResizeHandle::ResizeHandle(int position, bool keepAspect, double width, double height,
                           QGraphicsItem *parent)
    : Handle(width, height, parent)
    , m_position(position)
    , m_keepAspect(keepAspect)
{}

void ResizeHandle::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    painter->setPen(pen());
    painter->setBrush(brush());
    painter->drawRect(boundingRect());
}

// Without a body the position stays as it is, but matchViewScale still runs.
void ResizeHandle::updatePosition()
{
    if (const Shape *shape = body())
        setPos(placeOn(m_position, {shape->topLeft(), shape->bottomRight()}));
    matchViewScale();
}

// Only the extent's width and height count, not where it lies: an extent from (10, 0) to (50, 20)
// puts BottomRight at (20, 10). A value that is not one of the eight, such as two bits combined,
// yields the origin.
QPointF ResizeHandle::placeOn(int position, const Extent &extent)
{
    const double w = extent.bottomRight.x() - extent.topLeft.x();
    const double h = extent.bottomRight.y() - extent.topLeft.y();
    switch (position) {
    case TopLeft:
        return {-w / 2.0, -h / 2.0};
    case TopRight:
        return {w / 2.0, -h / 2.0};
    case BottomLeft:
        return {-w / 2.0, h / 2.0};
    case BottomRight:
        return {w / 2.0, h / 2.0};
    case Top:
        return {0.0, -h / 2.0};
    case Bottom:
        return {0.0, h / 2.0};
    case Left:
        return {-w / 2.0, 0.0};
    case Right:
        return {w / 2.0, 0.0};
    default:
        return {};
    }
}

ResizeHandle::Extent ResizeHandle::resized(int position, QPointF p, const Extent &current,
                                           bool symmetric, bool keepProportions)
{
    double left = current.topLeft.x();
    double top = current.topLeft.y();
    double right = current.bottomRight.x();
    double bottom = current.bottomRight.y();

    // The dragged side stops short of the opposite one; with Ctrl the opposite side mirrors it
    // through the origin, so the dragged one stops at half the limit from the origin.
    if (dragsLeft(position)) {
        left = symmetric ? std::min(p.x(), -kMinSize / 2.0) : std::min(p.x(), right - kMinSize);
        if (symmetric)
            right = -left;
    } else if (dragsRight(position)) {
        right = symmetric ? std::max(p.x(), kMinSize / 2.0) : std::max(p.x(), left + kMinSize);
        if (symmetric)
            left = -right;
    }
    if (dragsTop(position)) {
        top = symmetric ? std::min(p.y(), -kMinSize / 2.0) : std::min(p.y(), bottom - kMinSize);
        if (symmetric)
            bottom = -top;
    } else if (dragsBottom(position)) {
        bottom = symmetric ? std::max(p.y(), kMinSize / 2.0) : std::max(p.y(), top + kMinSize);
        if (symmetric)
            top = -bottom;
    }

    if (keepProportions && isCorner(position)) {
        // One factor for both sides, the larger of the two, so that neither goes below the
        // limit and a snapped corner cannot make a circle's outline lopsided. The outline grows
        // from the opposite corner, or from the origin when resizing symmetrically.
        const double width = current.bottomRight.x() - current.topLeft.x();
        const double height = current.bottomRight.y() - current.topLeft.y();
        // Example: a 40 x 20 extent dragged to 60 x 25 gives max(1.5, 1.25) = 1.5, so the result
        // is 60 x 30.
        const double factor = std::max((right - left) / width, (bottom - top) / height);
        const QPointF anchor =
            symmetric ? QPointF()
                      : QPointF(dragsLeft(position) ? current.bottomRight.x() : current.topLeft.x(),
                                dragsTop(position) ? current.bottomRight.y() : current.topLeft.y());
        // Scaling about the anchor maps the anchor onto itself, so the corner opposite the dragged
        // one stays put.
        const QPointF topLeft = anchor + (current.topLeft - anchor) * factor;
        const QPointF bottomRight = anchor + (current.bottomRight - anchor) * factor;
        return {topLeft, bottomRight};
    }
    return {{left, top}, {right, bottom}};
}

// TopRight and BottomLeft lie on the other diagonal, hence the negated y. For a zero-size outline
// v stays the zero vector, so the projection in mouseMoveEvent keeps the target at the press
// point.
QPointF ResizeHandle::diagonalFor(int position, double width, double height, double angle)
{
    QPointF v = (position == TopRight || position == BottomLeft) ? QPointF(width, -height)
                                                                 : QPointF(width, height);
    const double length = std::hypot(v.x(), v.y());
    if (length > 0.0)
        v /= length;
    return QTransform().rotate(angle).map(v);
}

// Only corners record the diagonal and press point; edge handles never read them, since
// proportional is false for them.
void ResizeHandle::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (const Shape *shape = body(); shape && isCorner(m_position)) {
        const QPointF size = shape->bottomRight() - shape->topLeft();
        m_diagonal = diagonalFor(m_position, size.x(), size.y(), shape->angle());
        m_pressPos = scenePos();
    }
    Handle::mousePressEvent(event);
}

void ResizeHandle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    Shape *shape = body();
    if (!shape) {
        Handle::mouseMoveEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool snap = modifiers & Qt::ShiftModifier;
    const bool proportional =
        isCorner(m_position) && (m_keepAspect || (modifiers & Qt::AltModifier));

    QPointF target = event->scenePos();
    bool snapTarget = snap;
    // d is the signed distance of the pointer's offset along the unit diagonal, so the dragged
    // corner moves only along the outline's diagonal.
    if (proportional) {
        const QPointF offset = target - m_pressPos;
        const double d = offset.x() * m_diagonal.x() + offset.y() * m_diagonal.y();
        target = m_pressPos + d * m_diagonal;
        // A projected point is grid-snapped only for keepAspect handles; with Alt alone, Shift has
        // no effect on the target.
        snapTarget = snap && m_keepAspect;
    }
    if (snapTarget)
        target = QPointF(snapped(target.x(), shape->snapStepX()),
                         snapped(target.y(), shape->snapStepY()));

    // Mapped into body coordinates, where the outline is unrotated and centred on the origin, as
    // resized expects.
    const Extent extent =
        resized(m_position, shape->mapFromScene(target), {shape->topLeft(), shape->bottomRight()},
                modifiers & Qt::ControlModifier, proportional);
    shape->resize(extent.topLeft, extent.bottomRight, false);
    Handle::mouseMoveEvent(event);
}
