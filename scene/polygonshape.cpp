/*
 * Keeps a polygon body's outline in two forms: the base outline, stored relative to the given
 * centre, and the current outline that the item draws and takes its geometry rectangle from.
 * Resizing rebuilds the current outline from the base each time, scaled from the base's minimum
 * corner, so one resize never feeds the next. Reading a record replaces both outlines only after
 * each one passes the simple-outline check. The Box2D shape in the editor's world is the same
 * placeholder box in both constructors, whatever the outline.
 */
#include "scene/polygonshape.h"

#include "scene/polygondecomposition.h"
#include "scene/recordstream.h"

#include <QDataStream>
#include <QPainter>

namespace {

// The editor's world holds a 2 m square for every polygon body.
physics::Polygon placeholderBox()
{
    return physics::MakeBox(1.0f, 1.0f);
}

} // namespace

// The base outline is taken relative to the centre: with centre (100, 50), a point at (110, 50) is
// stored as (10, 0).
PolygonShape::PolygonShape(const QPointF &centre, double w, double h, const QPolygonF &points,
                           physics::WorldId worldId, int id)
    : Shape(centre, worldId, id)
    , m_basePolygon(points.translated(-centre))
{
    PolygonShape::setBaseSize(w, h);
    // The current outline starts as the base, which also sets the geometry rectangle to its
    // bounding box.
    setPolygon(m_basePolygon);
    setShapeId(physics::Shape_CreatePolygon(bodyId(), shapeDef(), placeholderBox()));
    createHandles();
}

// Both outlines stay empty until they are set or read from a record.
PolygonShape::PolygonShape(physics::WorldId worldId, int id)
    : Shape(worldId, id)
{
    setShapeId(physics::Shape_CreatePolygon(bodyId(), shapeDef(), placeholderBox()));
    createHandles();
}

void PolygonShape::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    SceneObject::paint(painter, option, widget);
    // With odd-even fill, areas the outline covers twice are left unfilled.
    painter->drawPolygon(m_polygon, Qt::OddEvenFill);
}

void PolygonShape::setBaseSize(double w, double h)
{
    Shape::setBaseSize(w, h);
}

// Each base point is moved to the base's minimum corner, scaled, then placed at the new top left
// less the shift. For example, with baseMinX 0, scaleX 2, newTopLeft.x 10 and shift.x 0, a base x
// of 5 becomes 20.
void PolygonShape::resizeGeometry(const QPointF &newTopLeft, const QPointF &newBottomRight,
                                  const QPointF &shift)
{
    Q_UNUSED(newBottomRight);
    QPolygonF scaled;
    scaled.reserve(m_basePolygon.size());
    for (const QPointF &p : std::as_const(m_basePolygon)) {
        scaled.append(QPointF((p.x() - baseMinX()) * scaleX() + newTopLeft.x() - shift.x(),
                              (p.y() - baseMinY()) * scaleY() + newTopLeft.y() - shift.y()));
    }
    setPolygon(scaled);
}

// The base outline is read before the current one; neither member changes unless both are read and
// both are simple.
bool PolygonShape::readGeometry(QDataStream &stream)
{
    QPolygonF base;
    QPolygonF current;
    if (!recordstream::readPolygon(stream, base) || !recordstream::readPolygon(stream, current))
        return false;
    // An outline that crosses itself splits into pieces that overlap and miss the drawing.
    if (!isSimpleOutline(base) || !isSimpleOutline(current))
        return recordstream::fail(stream);
    m_basePolygon = base;
    setPolygon(current);
    return true;
}

void PolygonShape::writeGeometry(QDataStream &stream) const
{
    // The base outline is written before the current one, the order readGeometry reads them in.
    stream << m_basePolygon << m_polygon;
}

void PolygonShape::setPolygon(const QPolygonF &polygon)
{
    m_polygon = polygon;
    setGeometryRect(polygon.boundingRect());
}
