/*
 * Keeps at most one live drag preview, a rectangle or an ellipse. begin deletes any earlier
 * preview and adds a zero-size one at the press point. update reshapes it from the press point to
 * the pointer. finish hands the item to the caller and clears the pointer, while cancel deletes
 * the preview.
 */
#include "editor/draggesture.h"

#include "editor/previewstyle.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <cmath>

namespace {

QRectF spanned(QPointF from, QPointF to)
{
    // normalized makes the width and height positive when the drag goes up or left.
    return QRectF(from, QSizeF(to.x() - from.x(), to.y() - from.y())).normalized();
}

// The point of the line through origin along (1, 1) nearest to p.
QPointF onDiagonal(QPointF origin, QPointF p)
{
    // d is the signed distance of p from origin along the unit diagonal, and step is its x and y
    // part: origin (0,0) and p (4,2) give d = 6/√2, step 3, point (3,3).
    const double d = ((p.x() - origin.x()) + (p.y() - origin.y())) / std::sqrt(2.0);
    const double step = d / std::sqrt(2.0);
    return origin + QPointF(step, step);
}

template <typename Item> Item *makePreview(QGraphicsScene *scene, QPointF at)
{
    auto *item = new Item(QRectF(at, QSizeF(0.0, 0.0)));
    item->setPen(previewstyle::outline(previewstyle::kTranslucent));
    item->setBrush(previewstyle::bodyFill(previewstyle::kTranslucent));
    scene->addItem(item);
    return item;
}

} // namespace

DragGesture::DragGesture(QGraphicsScene *scene)
    : m_scene(scene)
{}

void DragGesture::begin(Kind kind, QPointF start)
{
    // Starting while a drag runs deletes the old preview first.
    cancel();
    m_dragStart = start;
    if (kind == Kind::Rect)
        m_rectPreview = makePreview<QGraphicsRectItem>(m_scene, start);
    else
        m_circlePreview = makePreview<QGraphicsEllipseItem>(m_scene, start);
}

void DragGesture::update(QPointF pointer)
{
    if (m_rectPreview)
        m_rectPreview->setRect(spanned(m_dragStart, pointer));
    if (m_circlePreview) {
        // The pointer is projected onto the diagonal through the preview's present top-left
        // corner. The span from the press point is then square while that corner is the press
        // point.
        const QPointF corner = m_circlePreview->rect().topLeft();
        m_circlePreview->setRect(spanned(m_dragStart, onDiagonal(corner, pointer)));
    }
}

QAbstractGraphicsShapeItem *DragGesture::finish(Kind kind, QRectF *rect)
{
    QAbstractGraphicsShapeItem *item = nullptr;
    // A finish of the other kind returns null, leaves the preview in place and leaves *rect
    // untouched.
    if (kind == Kind::Rect && m_rectPreview) {
        *rect = m_rectPreview->rect();
        item = m_rectPreview;
        m_rectPreview = nullptr;
    } else if (kind == Kind::Circle && m_circlePreview) {
        *rect = m_circlePreview->rect();
        item = m_circlePreview;
        m_circlePreview = nullptr;
    }
    return item;
}

void DragGesture::cancel()
{
    // Deleting a graphics item also removes it from its scene.
    delete m_rectPreview;
    m_rectPreview = nullptr;
    delete m_circlePreview;
    m_circlePreview = nullptr;
}
