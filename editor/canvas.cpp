/*
 * Draws the grid and axes behind the scene and handles middle-button panning, zoom in ladder steps
 * and keeping the origin centred or the content fitted. applyZoom is the only place that scales
 * the view; m_zoom holds the total scale. Each zoom afterwards translates by how far a fixed
 * screen point drifted in scene coordinates, so that point stays put. Panning and zooming clear
 * m_keepCentred and m_keepFitted, so resizes stop re-centring until the next show.
 */
#include "editor/canvas.h"

#include "editor/zoomladder.h"
#include "scene/units.h"

#include <QGraphicsScene>
#include <QLine>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVarLengthArray>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBackground(QStringLiteral("#404040"));
const QColor kGridColour(0x52, 0x52, 0x52);
const QColor kAxisColour(0xa5, 0xa5, 0xa5);

// Beyond this many lines per direction the grid would be a solid fill anyway.
constexpr double kMaxGridLines = 100000.0;
// Keeps the whole-pixel end points within int range.
constexpr double kMaxCoordinate = 1.0e9;

} // namespace

Canvas::Canvas(QWidget *parent)
    : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setMouseTracking(true);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Zoom and pan move the view themselves; Qt must not shift it on its own.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setBackgroundBrush(kBackground);
}

void Canvas::drawGrid(QPainter *painter, const QRectF &rect)
{
    const double step = units::kGridStep;
    const double left = rect.left();
    const double right = rect.right();
    const double top = rect.top();
    const double bottom = rect.bottom();
    const auto drawable = [](double v) {
        return std::isfinite(v) && std::fabs(v) < kMaxCoordinate;
    };
    // A rect that is not finite or lies far out, as at a tiny zoom, draws neither grid nor axes,
    // because the int casts below would overflow.
    if (!drawable(left) || !drawable(right) || !drawable(top) || !drawable(bottom))
        return;
    // Too many steps across also skips the axes, not only the grid.
    if ((right - left) / step > kMaxGridLines || (bottom - top) / step > kMaxGridLines)
        return;

    // Width 0 is a cosmetic pen: one device pixel at any zoom.
    painter->setPen(QPen(kGridColour, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QVarLengthArray<QLine, 256> lines;
    // trunc rounds toward zero, so the first and last lines lie inside the rect: left at -2.5
    // steps gives index -2, the line at -2 steps.
    const int firstX = int(std::trunc(left / step));
    const int lastX = int(std::trunc(right / step));
    for (int i = firstX; i <= lastX; ++i) {
        // Index 0 is left to the axis drawn afterwards.
        if (i != 0) {
            // A fractional step is cut to whole pixels.
            const int x = int(i * step);
            lines.append(QLine(x, int(top), x, int(bottom)));
        }
    }
    const int firstY = int(std::trunc(top / step));
    const int lastY = int(std::trunc(bottom / step));
    for (int j = firstY; j <= lastY; ++j) {
        if (j != 0) {
            const int y = int(j * step);
            lines.append(QLine(int(left), y, int(right), y));
        }
    }
    painter->drawLines(lines.constData(), int(lines.size()));

    // The axes are drawn last so that no grid line can cover them.
    painter->setPen(QPen(kAxisColour, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(QLineF(0.0, top, 0.0, bottom));
    painter->drawLine(QLineF(left, 0.0, right, 0.0));
}

void Canvas::drawBackground(QPainter *painter, const QRectF &rect)
{
    // The base class fills the background brush first, so the grid is drawn over it.
    QGraphicsView::drawBackground(painter, rect);
    drawGrid(painter, rect);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // A middle press starts a pan and ends both keep modes, so later resizes no longer move the
    // view.
    m_panning = true;
    m_keepCentred = false;
    m_keepFitted = false;
    m_lastPanPos = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Kept on every move, since mouse tracking is on; the wheel zoom anchors on it, not on the
    // wheel event's own position.
    m_lastMousePos = pos;
    if (!m_panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // The scene gets no move while panning, so its pointer signals and previews pause.
    const QPointF delta = mapToScene(pos) - mapToScene(m_lastPanPos);
    translate(delta.x(), delta.y());
    m_lastPanPos = pos;
    event->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    m_panning = false;
    viewport()->setCursor(Qt::ArrowCursor);
    event->accept();
}

void Canvas::wheelEvent(QWheelEvent *event)
{
    m_keepCentred = false;
    m_keepFitted = false;
    // Maps the pointer to the scene before and after the zoom. The translation by the difference
    // keeps that scene point under the pointer.
    const QPointF before = mapToScene(m_lastMousePos);
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel turn has a y delta of 0, so it changes no zoom and the shift is
    // zero.
    if (delta > 0)
        applyZoom(zoomladder::stepUp(m_zoom));
    else if (delta < 0)
        applyZoom(zoomladder::stepDown(m_zoom));
    const QPointF after = mapToScene(m_lastMousePos);
    const QPointF shift = after - before;
    translate(shift.x(), shift.y());
    event->accept();
}

void Canvas::applyZoom(double zoom)
{
    // scale() multiplies the current transform, so the factor is the ratio to the new total: from
    // 1.0 to 1.5 the factor is 1.5, then to 2.0 it is 1.333.
    const double factor = zoom / m_zoom;
    scale(factor, factor);
    m_zoom = zoom;
    // Called even when the new zoom equals the old one.
    zoomChanged(m_zoom);
}

void Canvas::zoomAboutCentre(double zoom)
{
    m_keepCentred = false;
    m_keepFitted = false;
    const QPointF middle = QRectF(viewport()->rect()).center();
    const QPointF before = mapToScene(middle.toPoint());
    applyZoom(zoom);
    const QPointF shift = mapToScene(middle.toPoint()) - before;
    translate(shift.x(), shift.y());
}

void Canvas::zoomIn()
{
    zoomAboutCentre(zoomladder::stepUp(m_zoom));
}

void Canvas::zoomOut()
{
    zoomAboutCentre(zoomladder::stepDown(m_zoom));
}

void Canvas::actualSize()
{
    zoomAboutCentre(1.0);
}

QRectF Canvas::contentRect() const
{
    return scene() ? scene()->itemsBoundingRect() : QRectF();
}

void Canvas::zoomToFit()
{
    m_keepCentred = false;
    m_keepFitted = false;
    const QRectF content = contentRect();
    // itemsBoundingRect of a scene without items is null.
    if (content.isNull()) {
        applyZoom(1.0);
        centreOrigin();
        return;
    }
    // A margin keeps the outermost bodies and their handles off the view's edges.
    constexpr double kMargin = 0.9;
    const QSize room = viewport()->size();
    // Example: viewport 800x600, content 1600x400: min(0.5, 1.5) = 0.5, times 0.9 gives 0.45. The
    // max with 1.0 avoids a division by zero for content of zero width or height.
    const double fit = kMargin
                       * std::min(room.width() / std::max(content.width(), 1.0),
                                  room.height() / std::max(content.height(), 1.0));
    const auto &steps = zoomladder::steps();
    // The fitted zoom may fall between ladder steps; it is only kept within the ladder's first and
    // last step.
    applyZoom(std::clamp(fit, steps.front(), steps.back()));
    centerOn(content.center());
}

void Canvas::keepFitted()
{
    m_keepFitted = true;
    // A hidden canvas settles when it is next shown.
    if (isVisible())
        settle();
}

void Canvas::settle()
{
    const QRectF content = contentRect();
    const QSizeF half = QSizeF(viewport()->size()) / 2.0;
    // What zoom 1.0 shows with the origin in the middle: a viewport of 800x600 gives (-400, -300,
    // 800, 600).
    const QRectF shownAtOne(-half.width(), -half.height(), 2 * half.width(), 2 * half.height());
    if (m_keepFitted && !content.isNull() && !shownAtOne.contains(content)) {
        zoomToFit();
        // zoomToFit cleared the flag, so it is set again to keep fitting on later resizes.
        m_keepFitted = true;
        return;
    }
    if (m_zoom != 1.0 && m_keepFitted)
        applyZoom(1.0);
    centreOrigin();
    // Later resizes keep the origin centred.
    m_keepCentred = true;
}

void Canvas::centreOrigin()
{
    if (scene())
        centerOn(scene()->sceneRect().center());
}

void Canvas::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    // With keep fitted on, a show settles; otherwise it centres the origin and keeps it there
    // until the user pans or zooms.
    if (m_keepFitted) {
        settle();
        return;
    }
    centreOrigin();
    m_keepCentred = true;
}

void Canvas::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // A resize after the show, such as maximizing, settles again or re-centres the origin.
    if (m_keepFitted)
        settle();
    else if (m_keepCentred)
        centreOrigin();
}
