#pragma once

#include "editor/handles/handle.h"

#include <QPointF>

// A white circle above a body's top edge that turns the body towards the pointer, about its
// parent joint when it hangs from one and about its own centre otherwise. Shift turns in
// 15-degree steps.
class RotateHandle final : public Handle
{
public:
    static constexpr double kOffset = 20.0;
    static constexpr double kSnapDegrees = 15.0;

    RotateHandle(double diameter, QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::RotateHandle; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void updatePosition() override;

    // The absolute angle in degrees (clockwise) that points the handle from pivot at pointer,
    // where offset is the angle in radians between the handle's direction and the body's
    // unturned x axis as seen from the pivot.
    static double targetAngle(QPointF pointer, QPointF pivot, double offset, bool snap);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
};
