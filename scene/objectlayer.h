#pragma once

#include "scene/itemtypes.h"

#include <QGraphicsItem>
#include <QRectF>

// The one item under which a scene's top-level bodies and joints hang. It draws nothing and
// takes no events. Qt works out an item's area on screen, for every repaint, by looking up
// through all of its ancestors unless one of them holds its children inside its own shape; as
// that ancestor for every object, the layer stops the search at once, which in a long chain of
// bodies would otherwise cost the chain's length for each body drawn.
class ObjectLayer final : public QGraphicsItem
{
public:
    ObjectLayer();

    int type() const override { return ItemType::ObjectLayer; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};
