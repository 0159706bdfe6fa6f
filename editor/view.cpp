/*
 * Wraps one scene in the editor canvas: the view creates and owns the scene, relays its modified
 * signals, passes each zoom change to every scene object, and fits to the scene objects alone.
 * Over the rendered scene it can draw a prompt text at the viewport's top, and dashed links from
 * each joint's parent body through the joint to its child body.
 */
#include "editor/view.h"

#include "scene/joint.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/shape.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

View::View(QWidget *parent)
    : Canvas(parent)
    , m_scene(new Scene())
{
    setScene(m_scene);
    connect(m_scene, &Scene::modified, this, &View::modified);
    connect(m_scene, &Scene::modifiedChanged, this, &View::modifiedChanged);
}

View::~View()
{
    // Detach first so that the scene's teardown does not reach back into a dying view.
    setScene(nullptr);
    // Deleted here because the scene was created without a QObject parent.
    delete m_scene;
}

bool View::readFromStream(QDataStream &stream)
{
    if (!m_scene->readFromStream(stream))
        return false;
    // Only a successful read marks the document saved and refits; a failed read returns before
    // either.
    m_scene->markSaved();
    // A scene larger than the view opens whole.
    keepFitted();
    return true;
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
    setDragMode(mode == Scene::Mode::Select ? QGraphicsView::RubberBandDrag
                                            : QGraphicsView::NoDrag);
}

void View::zoomChanged(double zoom)
{
    const QList<SceneObject *> objects = m_scene->sceneObjects();
    for (SceneObject *object : objects)
        object->onZoomChanged(zoom);
    emit zoomed(zoom);
}

QRectF View::contentRect() const
{
    // The bodies and joints only: handles, previews and prompts do not count.
    QRectF rect;
    const QList<SceneObject *> objects = m_scene->sceneObjects();
    for (const SceneObject *object : objects)
        rect |= object->sceneBoundingRect();
    return rect;
}

void View::paintEvent(QPaintEvent *event)
{
    // The scene is painted first so the prompt lands on top; an empty prompt needs no extra
    // painter.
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
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignTop,
                     m_overlayText);
}

void View::setJointLinksShown(bool shown)
{
    if (m_jointLinksShown == shown)
        return;
    m_jointLinksShown = shown;
    viewport()->update();
}

void View::drawForeground(QPainter *painter, const QRectF &rect)
{
    Canvas::drawForeground(painter, rect);
    if (!m_jointLinksShown)
        return;
    const QColor colour(QStringLiteral("#f2a65a"));
    QPen pen(colour, 1.5, Qt::DashLine);
    pen.setCosmetic(true);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The arrow keeps its size on screen whatever the zoom.
    const double arrow = 9.0 / std::max(zoom(), 1e-6);
    for (SceneObject *object : m_scene->sceneObjects()) {
        const auto *joint = qobject_cast<Joint *>(object);
        const ::Shape *parent = joint ? joint->parentBody() : nullptr;
        const ::Shape *child = joint ? joint->childBody() : nullptr;
        if (!parent || !child)
            continue;
        const QPointF from = parent->scenePos();
        const QPointF through = joint->scenePos();
        const QPointF to = child->scenePos();
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(QPolygonF{from, through, to});
        // The arrow follows the last segment. When the joint sits on the child it falls back to
        // the parent-to-child line, and when all three points coincide no arrow is drawn.
        const QLineF last =
            QLineF(through, to).length() > 1e-9 ? QLineF(through, to) : QLineF(from, to);
        if (last.length() <= 1e-9)
            continue;
        const double angle = qDegreesToRadians(last.angle());
        // QLineF::angle() runs counter-clockwise with y pointing down, hence the flipped sine:
        // back points from the tip towards the line's start, and side is perpendicular at half
        // length, so the triangle is as wide as it is long.
        const QPointF back(-std::cos(angle) * arrow, std::sin(angle) * arrow);
        const QPointF side(std::sin(angle) * arrow * 0.5, std::cos(angle) * arrow * 0.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawPolygon(QPolygonF{to, to + back + side, to + back - side});
    }
    painter->restore();
}
