#pragma once

#include <QColor>
#include <QGraphicsItem>

// A straight arrow from the item's origin along (dx, dy), y pointing up. With `worldAxes` the
// arrow keeps the scene's axes while riding on a turned parent (a velocity); without, it turns
// with its parent (a force given in the body's own axes). A vector of length 0 is a dot.
class LineArrowItem final : public QGraphicsItem
{
public:
    LineArrowItem(double dx, double dy, const QColor &colour, bool worldAxes,
                  QGraphicsItem *parent = nullptr);

    double dx() const { return m_dx; }
    double dy() const { return m_dy; }
    void setDx(double dx);
    void setDy(double dy);
    void setVector(double dx, double dy);
    void setColour(const QColor &colour);
    void setPenWidth(double width);

    // A square about the origin that holds the line and its head at any rotation.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    double m_dx;
    double m_dy;
    double m_penWidth = 2.0;
    QColor m_colour;
    bool m_worldAxes;
};
