#pragma once

#include "scene/itemtypes.h"
#include "scene/shapehandle.h"

class Shape;

// A small white item on a selected body's outline that the user drags to change the body.
// Handles hang below their body, which shows, hides, places and scales them. A press
// brackets the drag as one undoable change of the body.
class Handle : public ShapeHandle
{
public:
    Handle(double width, double height, QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::Handle; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    bool isDragged() const { return m_dragged; }

protected:
    // The body this handle belongs to, or null.
    Shape *body() const;
    // Keeps the handle's size on screen for a body made after the view was zoomed; zooming
    // itself rescales the handles of the bodies that exist.
    void matchViewScale();

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

    double m_width;
    double m_height;
    bool m_dragged = false;
};
