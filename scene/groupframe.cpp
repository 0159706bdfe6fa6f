#include "scene/groupframe.h"

#include <QPainter>
#include <QPen>

namespace {
// Outside the bodies, in scene pixels, so the outline never runs over an edge of one.
constexpr double kGap = 4.0;
} // namespace

GroupFrame::GroupFrame()
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // Above every body, like the handles it stands for.
    setZValue(1.0e6);
}

QRectF GroupFrame::boundingRect() const
{
    return m_rect.adjusted(-kGap - 1, -kGap - 1, kGap + 1, kGap + 1);
}

void GroupFrame::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // A cosmetic pen: one pixel wide at any zoom.
    QPen pen(QColor(0x4d, 0x7d, 0xb8), 0, Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_rect.adjusted(-kGap, -kGap, kGap, kGap));
}

void GroupFrame::fit(const QRectF &rect)
{
    if (rect == m_rect)
        return;
    prepareGeometryChange();
    m_rect = rect;
}
