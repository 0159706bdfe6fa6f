#pragma once

#include <QColor>
#include <QGraphicsItem>

// An arc around the item's origin, symmetric about the upward direction, spanning `span`
// degrees (counter-clockwise positive) with a head at its end: a joint speed, a motor speed or
// a torque.
class CircularArrowItem final : public QGraphicsItem
{
public:
    CircularArrowItem(double radius, double span, bool negate, const QColor &colour,
                      QGraphicsItem *parent = nullptr);

    double span() const { return m_span; }
    void setRadius(double radius);
    void setSpan(double span, bool negate = false);
    void setColour(const QColor &colour);
    void setPenWidth(double width);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    double m_radius;
    double m_span;
    double m_penWidth = 2.0;
    QColor m_colour;
};
