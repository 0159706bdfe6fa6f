#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QPainterPath>

class Scene;
class Shape;

// Where the bodies may start: for each body whose starting place or angle is randomised, a
// faint outline at each end of the range and a faint band over the places between. It takes
// no clicks and no part in hit tests, and follows the scene through its modified() signal.
class RangeOutlines final : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit RangeOutlines(Scene *scene);

    QRectF boundingRect() const override { return m_bounds; }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The outlines at the ends of the ranges and the bands, in scene coordinates.
    const QList<QPainterPath> &outlines() const { return m_outlines; }
    const QList<QPainterPath> &bands() const { return m_bands; }

    void refresh();

private:
    void addBody(const Shape *body);

    Scene *m_scene;
    QList<QPainterPath> m_outlines;
    QList<QPainterPath> m_bands;
    QRectF m_bounds;
};
