#include "editor/view.h"

#include "scene/scene.h"
#include "scene/sceneobject.h"

#include <QPaintEvent>
#include <QPainter>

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
    delete m_scene;
}

bool View::readFromStream(QDataStream &stream)
{
    if (!m_scene->readFromStream(stream))
        return false;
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
