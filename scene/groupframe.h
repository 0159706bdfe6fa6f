#pragma once

#include "scene/itemtypes.h"

#include <QGraphicsItem>
#include <QPainterPath>
#include <QRectF>

// One outline around a selection of several bodies, drawn in place of each body's own handles:
// with hundreds selected those covered the bodies, and a press meant to move the selection
// caught one body's resize handle instead. It takes no presses; a drag on any selected body
// moves them all.
class GroupFrame final : public QGraphicsItem
{
public:
    GroupFrame();

    int type() const override { return ItemType::GroupFrame; }
    QRectF boundingRect() const override;
    // Nothing: presses, hit tests and rubber bands all reach the bodies under it.
    QPainterPath shape() const override { return {}; }
    bool contains(const QPointF &) const override { return false; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Around rect, in scene coordinates.
    void fit(const QRectF &rect);
    QRectF frameRect() const { return m_rect; }

private:
    QRectF m_rect;
};
