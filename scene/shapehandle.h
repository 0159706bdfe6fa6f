#pragma once

#include <QAbstractGraphicsShapeItem>
#include <QList>

class Shape;

// What a body needs of its selection handles. The editor's handles derive from this: made as
// child items of their body, they are moved into a frame item of the body, which shows and
// hides them together; the body scales them and asks them to re-place themselves on its
// outline after every resize.
class ShapeHandle : public QAbstractGraphicsShapeItem
{
public:
    using QAbstractGraphicsShapeItem::QAbstractGraphicsShapeItem;

    // Places the handle on its body's current outline.
    virtual void updatePosition() {}
};

// Makes the selection handles of a new body as its child items, in their fixed order. The editor
// installs one with Shape::setHandleFactory; without it bodies have no handles (as in tests
// that need none).
using ShapeHandleFactory = QList<ShapeHandle *> (*)(Shape *body);
