#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

class QGraphicsPolygonItem;
class QGraphicsScene;

// Polygon entry of the Create Polygon mode: the corners clicked so far as an opaque outline,
// and a translucent triangle from the first corner over the last one to the pointer that shows
// how the outline would close.
class PolygonGesture final
{
public:
    // Adds the closing triangle to scene; it stays there, empty while no polygon is entered.
    explicit PolygonGesture(QGraphicsScene *scene);

    void addCorner(QPointF corner);
    void update(QPointF pointer);
    bool isActive() const { return m_preview != nullptr; }
    int cornerCount() const;
    // Whether the outline, closed from the last corner back to the first, crosses or touches
    // itself.
    bool crossesItself() const;
    // Hands the outline over, still in the scene, with the bounding box of its corners, once it
    // has three corners or more and does not cross itself; null otherwise, and the entry goes on.
    QGraphicsPolygonItem *take(QRectF *box);
    // Takes back the last corner; taking back the first one ends the entry.
    void removeLastCorner();
    // Drops the outline in progress.
    void cancel();

    QPointF dragStart() const { return m_dragStart; }
    QGraphicsPolygonItem *preview() const { return m_preview; }
    QGraphicsPolygonItem *closingPreview() const { return m_closingPreview; }

private:
    void clearClosing();
    // The corners as the body takes them: a last corner put back on the first one closes the
    // outline and is no corner of its own.
    QPolygonF closedOutline() const;

    QGraphicsScene *m_scene;
    QPointF m_dragStart;
    QPointF m_pointer; // where the closing triangle last pointed
    QGraphicsPolygonItem *m_preview = nullptr;
    QGraphicsPolygonItem *m_closingPreview;
};
