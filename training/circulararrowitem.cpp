/*
 * Draws an arc of a circle centred on the item's origin, the arc itself centred on the top of the
 * circle, with a filled triangular head at the end the span runs toward. Setters that change the
 * item's extent call prepareGeometryChange, while those that only change its look call update.
 */
#include "training/circulararrowitem.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// Size of the arrow head both along the circle and across it.
constexpr double kHead = 3.0;

} // namespace

CircularArrowItem::CircularArrowItem(double radius, double span, bool negate, const QColor &colour,
                                     QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_radius(radius)
    , m_span(negate ? -span : span)
    , m_colour(colour)
{}

void CircularArrowItem::setRadius(double radius)
{
    prepareGeometryChange();
    m_radius = radius;
}

void CircularArrowItem::setSpan(double span, bool negate)
{
    // A non-finite span draws as zero instead; an unchanged span skips the repaint.
    const double value = std::isfinite(span) ? (negate ? -span : span) : 0.0;
    if (value == m_span)
        return;
    m_span = value;
    update();
}

void CircularArrowItem::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void CircularArrowItem::setPenWidth(double width)
{
    prepareGeometryChange();
    m_penWidth = width;
}

QRectF CircularArrowItem::boundingRect() const
{
    // The head reaches kHead beyond the circle.
    const double reach = m_radius + kHead + 2.0 * m_penWidth;
    return QRectF(-reach, -reach, 2.0 * reach, 2.0 * reach);
}

void CircularArrowItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_colour, m_penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    // Spans beyond a full turn are drawn as a full turn.
    const double span = std::clamp(m_span, -360.0, 360.0);
    const QRectF circle(-m_radius, -m_radius, 2.0 * m_radius, 2.0 * m_radius);
    // Qt arc angles are in sixteenths of a degree, counted anticlockwise from three o'clock;
    // starting at 90 - span/2 centres the arc on twelve o'clock, so a span of 90 runs from 45 to
    // 135 degrees.
    painter->drawArc(circle, int((90.0 - span / 2.0) * 16.0), int(span * 16.0));

    // theta is the angle where the arc ends; the y terms are negated because item y points down.
    const double theta = (90.0 + span / 2.0) * std::numbers::pi / 180.0;
    const QPointF end(m_radius * std::cos(theta), -m_radius * std::sin(theta));
    const QPointF out(std::cos(theta), -std::sin(theta));
    // t is the direction of travel at the arc's end: anticlockwise on screen for a positive span,
    // reversed for a negative one.
    QPointF t(-std::sin(theta), -std::cos(theta));
    if (span < 0)
        t = -t;
    painter->setPen(QPen(m_colour, 0));
    painter->setBrush(m_colour);
    // The tip lies kHead ahead of the end; the two base corners sit kHead behind it, one kHead
    // outside the circle and one kHead inside.
    const QPointF head[3] = {end + kHead * t, end - kHead * out - kHead * t,
                             end + kHead * out - kHead * t};
    painter->drawPolygon(head, 3);
}
