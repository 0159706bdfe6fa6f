/*
 * Builds a polygon body corner by corner from clicks. The first corner creates the opaque outline
 * item and is kept as m_dragStart. Each further click appends a corner, and update redraws the
 * translucent closing triangle toward the pointer. take checks the outline and hands the item
 * over, still in the scene, while cancel deletes it; the closing item lives as long as the gesture
 * and is only emptied.
 */
#include "editor/polygongesture.h"

#include "editor/previewstyle.h"
#include "scene/polygondecomposition.h"

#include <QGraphicsPolygonItem>
#include <QGraphicsScene>

#include <algorithm>

namespace {

// Above the bodies, so the closing edges stay visible over them.
constexpr double kClosingZ = 100.0;
// A polygon needs at least this many corners, and take refuses fewer.
constexpr int kMinCorners = 3;

} // namespace

PolygonGesture::PolygonGesture(QGraphicsScene *scene)
    : m_scene(scene)
    , m_closingPreview(new QGraphicsPolygonItem)
{
    m_closingPreview->setPen(previewstyle::outline(previewstyle::kTranslucent));
    m_closingPreview->setBrush(previewstyle::bodyFill(previewstyle::kTranslucent));
    m_closingPreview->setZValue(kClosingZ);
    // Added at once and kept, empty, so later steps only set its polygon.
    m_scene->addItem(m_closingPreview);
}

void PolygonGesture::addCorner(QPointF corner)
{
    if (!m_preview) {
        // The first corner anchors the closing triangle for the whole entry.
        m_dragStart = corner;
        m_preview = new QGraphicsPolygonItem(QPolygonF{corner});
        m_preview->setPen(previewstyle::outline(previewstyle::kOpaque));
        m_preview->setBrush(previewstyle::bodyFill(previewstyle::kOpaque));
        m_scene->addItem(m_preview);
        return;
    }
    QPolygonF corners = m_preview->polygon();
    // A second click on the same spot adds no corner.
    if (corners.constLast() == corner)
        return;
    corners.append(corner);
    m_preview->setPolygon(corners);
}

void PolygonGesture::update(QPointF pointer)
{
    // Kept even while no polygon is entered, so removeLastCorner can redraw the triangle at the
    // pointer's last position.
    m_pointer = pointer;
    if (!m_preview)
        return;
    m_closingPreview->setPolygon(QPolygonF{m_dragStart, m_preview->polygon().constLast(), pointer});
}

void PolygonGesture::removeLastCorner()
{
    // With one corner left, or none, taking one back ends the entry.
    if (cornerCount() <= 1) {
        cancel();
        return;
    }
    QPolygonF corners = m_preview->polygon();
    corners.removeLast();
    m_preview->setPolygon(corners);
    update(m_pointer);
}

int PolygonGesture::cornerCount() const
{
    return m_preview ? static_cast<int>(m_preview->polygon().size()) : 0;
}

QPolygonF PolygonGesture::closedOutline() const
{
    QPolygonF corners = m_preview ? m_preview->polygon() : QPolygonF();
    // Corners (0,0), (10,0), (10,10), (0,0) give three corners; with only three corners, a
    // repeated first corner stays, as dropping it would leave two.
    if (corners.size() > kMinCorners && corners.constLast() == corners.constFirst())
        corners.removeLast();
    return corners;
}

bool PolygonGesture::crossesItself() const
{
    return !isSimpleOutline(closedOutline());
}

QGraphicsPolygonItem *PolygonGesture::take(QRectF *box)
{
    if (cornerCount() < kMinCorners || crossesItself())
        return nullptr;
    const QPolygonF corners = closedOutline();
    // The item the body gets loses a closing duplicate corner.
    m_preview->setPolygon(corners);
    // The X and Y extremes are found separately: corners (0,0), (10,2), (4,8) give the box from
    // (0,0) to (10,8).
    const auto [minX, maxX] = std::minmax_element(
        corners.cbegin(), corners.cend(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const auto [minY, maxY] = std::minmax_element(
        corners.cbegin(), corners.cend(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    *box = QRectF(QPointF(minX->x(), minY->y()), QPointF(maxX->x(), maxY->y()));
    QGraphicsPolygonItem *item = m_preview;
    // The caller owns the item now, and the gesture is no longer active.
    m_preview = nullptr;
    clearClosing();
    return item;
}

void PolygonGesture::cancel()
{
    // Deleting the item takes it out of the scene; with no entry in progress, nothing happens.
    delete m_preview;
    m_preview = nullptr;
    clearClosing();
}

void PolygonGesture::clearClosing()
{
    m_closingPreview->setPolygon(QPolygonF());
}
