#include "scene/handleframe.h"

#include <algorithm>

HandleFrame::HandleFrame(QGraphicsItem *body)
    : QGraphicsItem(body)
{
    // Above the body's joints and child bodies, like the handles were as its own children.
    setZValue(1.0);
    // Each item Qt shows looks up through its ancestors for the nearest focus scope; as one
    // itself, the frame ends that search for every handle at once. Nothing in it takes focus.
    setFlags(ItemContainsChildrenInShape | ItemIgnoresParentOpacity | ItemIsFocusScope);
    setAcceptedMouseButtons(Qt::NoButton);
    hide();
}

bool HandleFrame::contains(const QPointF &point) const
{
    const QList<QGraphicsItem *> handles = childItems();
    return std::any_of(handles.begin(), handles.end(), [point](const QGraphicsItem *handle) {
        return handle->contains(handle->mapFromParent(point));
    });
}

void HandleFrame::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(painter);
    Q_UNUSED(option);
    Q_UNUSED(widget);
}

void HandleFrame::fitHandles()
{
    const QRectF rect = childrenBoundingRect();
    if (rect == m_rect)
        return;
    prepareGeometryChange();
    m_rect = rect;
}
