#pragma once

#include "scene/itemtypes.h"

#include <QGraphicsItem>
#include <QRectF>

// Holds a body's selection handles. Every change Qt makes to an item in a body's subtree walks
// up through all of the body's ancestors, which in a long chain of bodies is long; showing or
// hiding the frame is one such change where each handle on its own would be one apiece. The
// frame draws nothing and tells Qt that its handles lie inside it, so Qt repaints and hit-tests
// them through the frame instead of one by one.
class HandleFrame final : public QGraphicsItem
{
public:
    explicit HandleFrame(QGraphicsItem *body);

    int type() const override { return ItemType::HandleFrame; }
    QRectF boundingRect() const override { return m_rect; }
    // Only the handles are hit: the body below the frame stays pressable between them.
    bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Fits the frame around its handles again after they moved or changed scale.
    void fitHandles();

private:
    QRectF m_rect;
};
