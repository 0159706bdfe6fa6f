#include "editor/handles/handle.h"

#include "scene/shape.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>

Handle::Handle(double width, double height, QGraphicsItem *parent)
    : ShapeHandle(parent)
    , m_width(width)
    , m_height(height)
{
    setBrush(QBrush(Qt::white));
    setZValue(1.0);
    // Like the bodies: no opacity to inherit, so none is looked up through the ancestors.
    setFlags(ItemIsSelectable | ItemIgnoresParentOpacity);
}

QRectF Handle::boundingRect() const
{
    return QRectF(-m_width / 2.0, -m_height / 2.0, m_width, m_height);
}

void Handle::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(painter);
    Q_UNUSED(option);
    Q_UNUSED(widget);
}

Shape *Handle::body() const
{
    QGraphicsItem *up = parentItem();
    if (up && !asShape(up))
        up = up->parentItem(); // the frame that holds its body's handles
    return asShape(up);
}

void Handle::matchViewScale()
{
    const QGraphicsScene *owner = scene();
    if (!owner || owner->views().isEmpty())
        return;
    const double zoom = owner->views().constFirst()->transform().m11();
    // Qt prepares a geometry change, which walks every ancestor, even for the scale it has.
    if (zoom > 0.0 && scale() != 1.0 / zoom)
        setScale(1.0 / zoom);
}

void Handle::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (Shape *shape = body()) {
        emit shape->inspectObject(shape);
        shape->setSelected(true);
        shape->beginChange(type());
    }
    // Accepting makes this handle the grabber of the moves that follow.
    event->accept();
}

void Handle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_dragged = true;
    event->accept();
}

void Handle::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_dragged) {
        if (Shape *shape = body())
            shape->endChange();
    }
    m_dragged = false;
    event->accept();
}
