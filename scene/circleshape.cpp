/*
 * Keeps a circle's radius in pixels and mirrors it into a physics circle, in metres, centred on
 * the body. Every size change goes through setRadius, which also sets the geometry rectangle;
 * syncToWorld pushes the radius into the physics shape before the base class syncs the rest. Only
 * the radius is written and read back.
 */
#include "scene/circleshape.h"

#include "scene/recordstream.h"
#include "scene/units.h"

#include <QDataStream>
#include <QPainter>

#include <cmath>

CircleShape::CircleShape(const QPointF &centre, double w, double h, physics::WorldId worldId,
                         int id)
    : Shape(centre, worldId, id)
{
    // Sets m_radius from the width alone before the physics shape is made from it.
    CircleShape::setBaseSize(w, h);
    float radius = float(units::toMetres(m_radius));
    // A radius Box2D cannot take still leaves the body with a shape to carry its material.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        radius = 1.0f;
    setShapeId(physics::Shape_CreateCircle(bodyId(), shapeDef(), {0.0f, 0.0f}, radius));
    createHandles();
}

CircleShape::CircleShape(physics::WorldId worldId, int id)
    : Shape(worldId, id)
{
    // The physics radius is one metre while m_radius keeps its default of one pixel.
    setShapeId(physics::Shape_CreateCircle(bodyId(), shapeDef(), {0.0f, 0.0f}, 1.0f));
    createHandles();
}

void CircleShape::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    SceneObject::paint(painter, option, widget);
    // Truncation is toward zero: a radius of 10.7 gives corner -10 and size 21.
    const int corner = int(std::trunc(-m_radius));
    const int size = int(std::trunc(2.0 * m_radius));
    painter->drawEllipse(QRect(corner, corner, size, size));
}

void CircleShape::syncToWorld()
{
    const float radius = float(units::toMetres(m_radius));
    // A non-positive or NaN radius leaves the physics shape as it was.
    if (radius > 0.0f)
        physics::Shape_SetCircle(shapeId(), {0.0f, 0.0f}, radius);
    Shape::syncToWorld();
}

void CircleShape::setRadius(double r)
{
    m_radius = r;
    setGeometryRect(QRectF(-r, -r, 2.0 * r, 2.0 * r));
}

void CircleShape::setBaseSize(double w, double h)
{
    Shape::setBaseSize(w, h);
    // A 40 by 30 extent gives radius 20.
    setRadius(w / 2.0);
}

void CircleShape::resizeGeometry(const QPointF &newTopLeft, const QPointF &newBottomRight,
                                 const QPointF &shift)
{
    Q_UNUSED(shift);
    // abs keeps the radius positive when a drag crosses the opposite edge; shift is ignored
    // because the circle stays centred.
    setRadius(std::abs(newBottomRight.x() - newTopLeft.x()) / 2.0);
}

bool CircleShape::readGeometry(QDataStream &stream)
{
    double r = 0.0;
    stream >> r;
    if (stream.status() != QDataStream::Ok)
        return false;
    // An unreadable stream returns false as it stands; a readable but non-finite or non-positive
    // radius is handed to recordstream::fail, whose result is returned.
    if (!std::isfinite(r) || r <= 0.0)
        return recordstream::fail(stream);
    setRadius(r);
    return true;
}

void CircleShape::writeGeometry(QDataStream &stream) const
{
    // The single double written here is exactly what readGeometry reads back.
    stream << m_radius;
}
