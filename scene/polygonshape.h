#pragma once

#include "scene/shape.h"

#include <QPolygonF>

// A body with a free outline, possibly concave. In the editor's world it keeps a placeholder
// box; the export splits its outline into convex Box2D polygons.
class PolygonShape final : public Shape
{
    Q_OBJECT

public:
    // centre is the centre of the points' bounding box, w and h its size; points are in scene
    // coordinates.
    PolygonShape(const QPointF &centre, double w, double h, const QPolygonF &points,
                 physics::WorldId worldId, int id);
    PolygonShape(physics::WorldId worldId, int id);

    int type() const override { return ItemType::PolygonShape; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setBaseSize(double w, double h) override;
    void resizeGeometry(const QPointF &newTopLeft, const QPointF &newBottomRight,
                        const QPointF &shift) override;
    bool readGeometry(QDataStream &stream) override;
    void writeGeometry(QDataStream &stream) const override;

    // The current outline in item coordinates; the rectangle becomes its bounding box.
    void setPolygon(const QPolygonF &polygon);
    const QPolygonF &polygon() const { return m_polygon; }
    // The outline as first defined.
    const QPolygonF &basePolygon() const { return m_basePolygon; }

private:
    QPolygonF m_basePolygon;
    QPolygonF m_polygon;
};
