/*
 * Declares the circle body, whose pixel radius drives its drawing, its geometry and its physics
 * circle.
 */
#pragma once

#include "scene/shape.h"

// A round body; its radius follows the width of its extent.
class CircleShape final : public Shape
{
    Q_OBJECT

public:
    CircleShape(const QPointF &centre, double w, double h, physics::WorldId worldId, int id);
    // Starts with a one-metre physics radius and the default pixel radius.
    CircleShape(physics::WorldId worldId, int id);

    int type() const override { return ItemType::CircleShape; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void syncToWorld() override;

    void setBaseSize(double w, double h) override;
    void resizeGeometry(const QPointF &newTopLeft, const QPointF &newBottomRight,
                        const QPointF &shift) override;
    bool readGeometry(QDataStream &stream) override;
    void writeGeometry(QDataStream &stream) const override;

    // Radius in pixels.
    double radius() const { return m_radius; }

private:
    // Also sets the geometry rectangle to the square of side 2r centred on the origin.
    void setRadius(double r);

    double m_radius = 1.0;
};
