#include "scene/objectlayer.h"

namespace {

// Far beyond anything the canvas can show, yet small enough that Qt can map it to whole
// device pixels at the highest zoom.
constexpr double kReach = 1.0e6;

} // namespace

ObjectLayer::ObjectLayer()
{
    setFlags(ItemContainsChildrenInShape | ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
}

QRectF ObjectLayer::boundingRect() const
{
    return {-kReach, -kReach, 2.0 * kReach, 2.0 * kReach};
}

void ObjectLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(painter);
    Q_UNUSED(option);
    Q_UNUSED(widget);
}
