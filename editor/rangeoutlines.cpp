/*
 * Draws, over the scene, where randomised bodies may end up. On each modified signal of the scene,
 * refresh rebuilds two lists from every object with ranges. One list holds dashed outlines of the
 * body at the ends of its randomised X, Y and angle. The other holds translucent bands over the
 * space between those ends. paint fills the bands first and draws the outlines over them, within
 * the bounds that refresh computed.
 */
#include "editor/rangeoutlines.h"

#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/randomranges.h"
#include "scene/scene.h"
#include "scene/shape.h"
#include "scene/units.h"

#include <QPainter>
#include <QTransform>

namespace {

// These are the outline and band colours; the band is far more transparent, so bodies show through
// it.
const QColor kOutline(70, 110, 190, 150);
const QColor kBand(70, 110, 190, 28);

QPainterPath outlineOf(const Shape *body)
{
    QPainterPath path;
    // Polygon bodies follow their corners, circles the ellipse in their box, and all others their
    // box; mapping by the scene transform brings in their position and rotation.
    if (const auto *polygon = qobject_cast<const PolygonShape *>(body)) {
        path.addPolygon(polygon->polygon());
        path.closeSubpath();
    } else if (body->type() == ItemType::CircleShape) {
        path.addEllipse(body->boundingRect());
    } else {
        path.addRect(body->boundingRect());
    }
    return body->sceneTransform().map(path);
}

// The ends of a randomised coordinate as offsets from where the body stands, in scene pixels;
// one end at no offset when the coordinate is not randomised.
QList<double> ends(const RandomRanges &ranges, RandomQuantity quantity, double now, double sign)
{
    // With x at 2 and a range of 1 to 3, the ends are toPixels(-1) and toPixels(1), each
    // multiplied by sign.
    const auto range = ranges.range(quantity);
    if (!range)
        return {0.0};
    return {sign * units::toPixels(double(range->min) - now),
            sign * units::toPixels(double(range->max) - now)};
}

} // namespace

RangeOutlines::RangeOutlines(Scene *scene)
    : m_scene(scene)
{
    // Takes no clicks, so presses reach the bodies below it.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemHasNoContents, false);
    // Above the bodies, so that a start hidden behind another body still shows.
    setZValue(1000.0);
    // Refresh runs on every change to the scene, so the outlines follow edits.
    connect(scene, &Scene::modified, this, &RangeOutlines::refresh);
}

void RangeOutlines::refresh()
{
    // Rebuilt from nothing each time, so bodies that lost their ranges or went away leave no
    // trace.
    m_outlines.clear();
    m_bands.clear();
    for (const SceneObject *obj : m_scene->objectsById()) {
        // Only an object that randomises something is looked at as a body.
        if (obj->ranges().isEmpty())
            continue;
        if (const Shape *body = asShape(obj))
            addBody(body);
    }
    QRectF bounds;
    for (const QPainterPath &path : std::as_const(m_outlines))
        bounds |= path.boundingRect();
    for (const QPainterPath &path : std::as_const(m_bands))
        bounds |= path.boundingRect();
    // Qt needs prepareGeometryChange before the bounding rect changes; the stored bounds grow by 2
    // on each side.
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds.adjusted(-2.0, -2.0, 2.0, 2.0);
    }
    update();
}

void RangeOutlines::addBody(const Shape *body)
{
    const RandomRanges &ranges = body->ranges();
    const QPainterPath outline = outlineOf(body);
    const QList<double> xs = ends(ranges, RandomQuantity::PositionX, body->posX(), 1.0);
    // Metres go up, scene pixels down.
    const QList<double> ys = ends(ranges, RandomQuantity::PositionY, body->posY(), -1.0);
    // With both X and Y randomised, the combinations of ends give four outlines; with only one
    // randomised, two.
    if (xs.size() > 1 || ys.size() > 1) {
        for (double dx : xs) {
            for (double dy : ys)
                m_outlines.append(outline.translated(dx, dy));
        }
        const QRectF box = outline.boundingRect();
        QPainterPath band;
        // The band is the union of the boxes at the first and last ends, covering the span between
        // them.
        band.addRect(box.translated(xs.constFirst(), ys.constFirst())
                     | box.translated(xs.constLast(), ys.constLast()));
        m_bands.append(band);
    }
    if (const auto angle = ranges.range(RandomQuantity::Angle)) {
        // Turned about the joint the body hangs from, as the environment turns it.
        const Joint *joint = body->parentJoint();
        const QPointF pivot = joint ? joint->scenePos() : body->scenePos();
        QPainterPath band;
        for (const float end : {angle->min, angle->max}) {
            QTransform turn;
            turn.translate(pivot.x(), pivot.y());
            // Turns from the body's angle to each end: at 30 with a range of 10 to 50, the turns
            // are -20 and 20.
            turn.rotate(double(end) - body->angle());
            turn.translate(-pivot.x(), -pivot.y());
            const QPainterPath turned = turn.map(outline);
            m_outlines.append(turned);
            // The band joins only the two end outlines, not the sweep between them.
            band = band.united(turned);
        }
        m_bands.append(band);
    }
}

void RangeOutlines::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                          QWidget *widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    // Bands are drawn first, so the dashed outlines stay on top.
    painter->setBrush(kBand);
    painter->setPen(Qt::NoPen);
    for (const QPainterPath &band : std::as_const(m_bands))
        painter->drawPath(band);
    QPen pen(kOutline, 0.0, Qt::DashLine);
    // Cosmetic with width zero, the dashes stay one pixel wide at any zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    for (const QPainterPath &outline : std::as_const(m_outlines))
        painter->drawPath(outline);
}
