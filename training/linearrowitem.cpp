/*
 * Draws the arrow that LineArrowItem declares. The setters replace a non-finite component with 0
 * and report geometry changes before they happen. boundingRect sizes a square from the current
 * vector and pen width. paint draws the shaft and a filled triangular head in item coordinates,
 * with the y component flipped so that a positive dy points up on screen.
 */
#include "training/linearrowitem.h"

#include <QPainter>

#include <cmath>

namespace {

// Head size in item units; boundingRect adds both values to the reach so the head stays inside the
// rectangle.
constexpr double kHeadLength = 6.0;
constexpr double kHeadHalfWidth = 3.0;

} // namespace

LineArrowItem::LineArrowItem(double dx, double dy, const QColor &colour, bool worldAxes,
                             QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_dx(dx)
    , m_dy(dy)
    , m_colour(colour)
    , m_worldAxes(worldAxes)
{}

void LineArrowItem::setDx(double dx)
{
    setVector(dx, m_dy);
}

void LineArrowItem::setDy(double dy)
{
    setVector(m_dx, dy);
}

void LineArrowItem::setVector(double dx, double dy)
{
    // Equal values return before prepareGeometryChange, so setting the same vector again costs no
    // repaint.
    if (dx == m_dx && dy == m_dy)
        return;
    // The bounding rectangle changes with the vector: tell the scene first, or the old head
    // would stay on screen.
    prepareGeometryChange();
    m_dx = std::isfinite(dx) ? dx : 0.0;
    m_dy = std::isfinite(dy) ? dy : 0.0;
}

void LineArrowItem::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void LineArrowItem::setPenWidth(double width)
{
    prepareGeometryChange();
    m_penWidth = width;
}

QRectF LineArrowItem::boundingRect() const
{
    // The reach covers the shaft, the tip beyond its end, the head's half width and room for the
    // pen. A (3, 4) vector with pen 2 gives 5 + 6 + 3 + 4 = 18, a square 36 units wide.
    const double reach = std::hypot(m_dx, m_dy) + kHeadLength + kHeadHalfWidth + 2.0 * m_penWidth;
    return QRectF(-reach, -reach, 2.0 * reach, 2.0 * reach);
}

void LineArrowItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const double length = std::hypot(m_dx, m_dy);
    // A vector this short has no direction to divide by, so a 4-unit dot is drawn instead.
    if (length < 1e-6) {
        painter->setPen(QPen(m_colour, 0));
        painter->setBrush(m_colour);
        painter->drawEllipse(QRect(-2, -2, 4, 4));
        return;
    }
    // Undoing the parent's rotation keeps the arrow on the scene's axes.
    if (m_worldAxes && parentItem())
        painter->rotate(-parentItem()->rotation());
    painter->setPen(QPen(m_colour, m_penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    // Qt's y grows downward, so dy is negated.
    const QPointF end(m_dx, -m_dy);
    painter->drawLine(QPointF(0, 0), end);
    const QPointF u = end / length;
    // p is perpendicular to u. For dx = 1 and dy = 0, u = (1, 0) and p = (0, 1).
    const QPointF p(m_dy / length, m_dx / length);
    painter->setPen(QPen(m_colour, 0));
    painter->setBrush(m_colour);
    // The tip lies kHeadLength past the line's end and the base corners sit either side of the
    // end, so the head lengthens the arrow instead of covering its last units.
    const QPointF head[3] = {end + kHeadLength * u, end - kHeadHalfWidth * p,
                             end + kHeadHalfWidth * p};
    painter->drawPolygon(head, 3);
}
