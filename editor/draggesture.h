#pragma once

#include <QPointF>
#include <QRectF>

class QAbstractGraphicsShapeItem;
class QGraphicsEllipseItem;
class QGraphicsRectItem;
class QGraphicsScene;

// The drag of the Create Rect and Create Circle modes: a translucent preview spanning from the
// press point to the pointer. A circle's drag is kept square along the down-right diagonal.
class DragGesture final
{
public:
    enum class Kind
    {
        Rect,
        Circle
    };

    explicit DragGesture(QGraphicsScene *scene);

    void begin(Kind kind, QPointF start);
    void update(QPointF pointer);
    bool isActive() const { return m_rectPreview || m_circlePreview; }
    // Hands the finished preview of kind over, still in the scene, with its rectangle; null when
    // no such drag is in progress. The gesture is idle afterwards.
    QAbstractGraphicsShapeItem *finish(Kind kind, QRectF *rect);
    // Drops a drag in progress together with its preview.
    void cancel();

    QPointF dragStart() const { return m_dragStart; }
    QGraphicsRectItem *rectPreview() const { return m_rectPreview; }
    QGraphicsEllipseItem *circlePreview() const { return m_circlePreview; }

private:
    QGraphicsScene *m_scene;
    QPointF m_dragStart;
    QGraphicsRectItem *m_rectPreview = nullptr;
    QGraphicsEllipseItem *m_circlePreview = nullptr;
};
