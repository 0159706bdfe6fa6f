/*
 * A Shape whose Box2D body carries one box polygon, which is rebuilt from the item's rectangle on
 * every sync.
 */
#pragma once

#include "scene/shape.h"

// A box body. Its Box2D polygon is rebuilt from the item's rectangle on every sync.
class RectShape final : public Shape
{
    Q_OBJECT

public:
    RectShape(const QPointF &centre, double w, double h, physics::WorldId worldId, int id);
    RectShape(physics::WorldId worldId, int id);

    int type() const override { return ItemType::RectShape; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void syncToWorld() override;

    void setBaseSize(double w, double h) override;
    void resizeGeometry(const QPointF &newTopLeft, const QPointF &newBottomRight,
                        const QPointF &shift) override;
    bool readGeometry(QDataStream &stream) override;
    void writeGeometry(QDataStream &stream) const override;

private:
    // Working space that makeBox2DPolygon fills from the rectangle's four corners.
    physics::Hull m_hull;
    // The last polygon built; a zero count means the body kept its previous shape.
    physics::Polygon m_polygon;
};
