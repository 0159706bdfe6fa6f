#include "editor/view.h"

#include "editor/zoomladder.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QShowEvent>
#include <QWheelEvent>

namespace {

const QColor kBackground(QStringLiteral("#404040"));

} // namespace

View::View(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new Scene())
{
    setScene(m_scene);
    connect(m_scene, &Scene::modified, this, &View::modified);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setMouseTracking(true);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Zoom and pan move the view themselves; Qt must not shift it on its own.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setStyleSheet(QStringLiteral("background-color: %1;").arg(kBackground.name()));
}

View::~View()
{
    // Detach first so that the scene's teardown does not reach back into a dying view.
    setScene(nullptr);
    delete m_scene;
}

bool View::readFromStream(QDataStream &stream)
{
    return m_scene->readFromStream(stream);
}

void View::writeToStream(QDataStream &stream)
{
    m_scene->writeToStream(stream);
}

void View::setOverlayText(const QString &text)
{
    m_overlayText = text;
    viewport()->update();
}

void View::setSelectMode(Scene::Mode mode)
{
    setDragMode(mode == Scene::Mode::Select ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
}

void View::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    m_panning = true;
    m_keepCentred = false;
    m_lastPanPos = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void View::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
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

void View::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    m_panning = false;
    viewport()->setCursor(Qt::ArrowCursor);
    event->accept();
}

void View::wheelEvent(QWheelEvent *event)
{
    m_keepCentred = false;
    const QPointF before = mapToScene(m_lastMousePos);
    const int delta = event->angleDelta().y();
    if (delta > 0)
        applyZoom(zoomladder::stepUp(m_zoom));
    else if (delta < 0)
        applyZoom(zoomladder::stepDown(m_zoom));
    const QPointF after = mapToScene(m_lastMousePos);
    const QPointF shift = after - before;
    translate(shift.x(), shift.y());
    event->accept();
}

void View::applyZoom(double zoom)
{
    const double factor = zoom / m_zoom;
    scale(factor, factor);
    m_zoom = zoom;
    const QList<SceneObject *> objects = m_scene->sceneObjects();
    for (SceneObject *object : objects)
        object->onZoomChanged(m_zoom);
}

void View::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (m_overlayText.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignTop, m_overlayText);
}

void View::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    centerOn(m_scene->sceneRect().center());
    m_keepCentred = true;
}

void View::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_keepCentred)
        centerOn(m_scene->sceneRect().center());
}
