/*
 * RectShape keeps a rectangle in item coordinates and mirrors it into a Box2D polygon on its body.
 * The constructors create the polygon shape. syncToWorld later rebuilds that polygon from the
 * item's bounding rectangle, using m_hull as working space. readGeometry and writeGeometry stream
 * that same rectangle.
 */
#include "scene/rectshape.h"

#include "scene/polygondecomposition.h"
#include "scene/recordstream.h"
#include "scene/units.h"

#include <QDataStream>
#include <QPainter>

RectShape::RectShape(const QPointF &centre, double w, double h, physics::WorldId worldId, int id)
    : Shape(centre, worldId, id)
{
    RectShape::setBaseSize(w, h);
    // Half-extents in metres, e.g. a 40 by 20 rectangle gives MakeBox(toMetres(40)/2,
    // toMetres(20)/2).
    physics::Polygon box =
        physics::MakeBox(float(units::toMetres(w) / 2.0), float(units::toMetres(h) / 2.0));
    // A size Box2D cannot take still leaves the body with a shape to carry its material.
    if (box.count == 0)
        box = physics::MakeBox(1.0f, 1.0f);
    setShapeId(physics::Shape_CreatePolygon(bodyId(), shapeDef(), box));
    createHandles();
}

RectShape::RectShape(physics::WorldId worldId, int id)
    : Shape(worldId, id)
{
    setShapeId(physics::Shape_CreatePolygon(bodyId(), shapeDef(), physics::MakeBox(1.0f, 1.0f)));
    createHandles();
}

void RectShape::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    SceneObject::paint(painter, option, widget);
    painter->drawRect(boundingRect());
}

void RectShape::syncToWorld()
{
    const QRectF r = boundingRect();
    m_polygon = makeBox2DPolygon(
        QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, m_hull);
    if (m_polygon.count > 0)
        physics::Shape_SetPolygon(shapeId(), m_polygon);
    Shape::syncToWorld();
}

void RectShape::setBaseSize(double w, double h)
{
    Shape::setBaseSize(w, h);
    // The rectangle is centred on the item's origin: w=40, h=20 gives (-20, -10, 40, 20).
    setGeometryRect(QRectF(-w / 2.0, -h / 2.0, w, h));
}

void RectShape::resizeGeometry(const QPointF &newTopLeft, const QPointF &newBottomRight,
                               const QPointF &shift)
{
    const QPointF size = newBottomRight - newTopLeft;
    // The new corners come in the same frame as shift, so subtracting it brings the rectangle back
    // into item coordinates.
    setGeometryRect(QRectF(newTopLeft - shift, QSizeF(size.x(), size.y())));
}

bool RectShape::readGeometry(QDataStream &stream)
{
    QRectF rect;
    stream >> rect;
    // A short read leaves the stream's own status set and the geometry unchanged.
    if (stream.status() != QDataStream::Ok)
        return false;
    // Zero, negative or non-finite sizes mark the stream corrupt through fail, so no empty or
    // inverted box reaches Box2D.
    if (!recordstream::isFinite(rect) || rect.width() <= 0.0 || rect.height() <= 0.0)
        return recordstream::fail(stream);
    setGeometryRect(rect);
    return true;
}

void RectShape::writeGeometry(QDataStream &stream) const
{
    stream << boundingRect();
}
