/*
 * Turns recorded episode data into graphics items. build reads an episode start record through
 * RecordLayout's offsets and creates a shape item per body, a marker per joint and all the arrow
 * items. show then moves those items and resizes the arrows from each step record of the same
 * layout. show indexes the lists build fills, so build must have run with that layout first.
 * Arrows are children of their body or joint, so clear deletes only the bodies and joints and then
 * forgets the arrow lists.
 */
#include "training/episodedrawing.h"

#include "scene/itemtypes.h"
#include "scene/units.h"
#include "training/circulararrowitem.h"
#include "training/linearrowitem.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

namespace {

// A joint speed of 5 rad/s, or an action of 5, is a full turn.
constexpr double kDegreesPerUnit = 72.0;

const QColor kBodyFill(QStringLiteral("#b0b0b0"));
const QColor kOutline(QStringLiteral("#6c6c6c"));
const QColor kJointFill(QStringLiteral("#eaeaea"));
const QColor kVelocity(QStringLiteral("#4d7db8"));

// Converts a recorded position in metres to scene pixels through units::toScene.
QPointF toPixels(float x, float y)
{
    return units::toScene(QPointF(x, y));
}

} // namespace

EpisodeDrawing::EpisodeDrawing(QGraphicsScene *scene)
    : m_scene(scene)
{}

EpisodeDrawing::~EpisodeDrawing() = default;

void EpisodeDrawing::clear()
{
    // Arrows are children of the bodies and joints and go with them.
    qDeleteAll(m_bodyItems);
    qDeleteAll(m_jointItems);
    // The arrow lists are only emptied, because their items were deleted with their parents above.
    m_bodyItems.clear();
    m_jointItems.clear();
    m_velocityArrows.clear();
    m_jointArrows.clear();
    m_actionArrows.clear();
}

void EpisodeDrawing::build(const RecordLayout &layout, const float *start)
{
    clear();
    // Each body's start data is read as x, y, angle, width and height, in that order.
    for (int b = 0; b < layout.bodies; ++b) {
        const float *d = start + layout.startBodyOffset(b);
        const double w = units::toPixels(d[3]);
        const double h = units::toPixels(d[4]);
        const QRectF rect(-w / 2.0, -h / 2.0, w, h);
        QAbstractGraphicsShapeItem *item = nullptr;
        switch (layout.bodyTypes.value(b)) {
        // A polygon body starts with no outline; its vertices are read from the vertex block after
        // all joints are placed.
        case ItemType::PolygonShape:
            item = new QGraphicsPolygonItem();
            break;
        case ItemType::CircleShape:
            item = new QGraphicsEllipseItem(rect);
            break;
        default:
            item = new QGraphicsRectItem(rect);
            break;
        }
        item->setPos(toPixels(d[0], d[1]));
        item->setRotation(units::toSceneDegrees(d[2]));
        item->setBrush(kBodyFill);
        item->setPen(QPen(kOutline, 1));
        m_scene->addItem(item);
        m_bodyItems.append(item);
        // Every body gets a velocity arrow at the same index b as the body, so show can reach both
        // through one index.
        auto *arrow = new LineArrowItem(0, 0, kVelocity, true, item);
        arrow->setZValue(100);
        m_velocityArrows.append(arrow);
    }
    for (int j = 0; j < layout.joints; ++j) {
        const float *d = start + layout.startJointOffset(j);
        auto *item = new QGraphicsEllipseItem(-5, -5, 10, 10);
        item->setPos(toPixels(d[0], d[1]));
        item->setBrush(kJointFill);
        item->setPen(QPen(kOutline, 1));
        // Joints sit above bodies, which stay at z 0, and arrows sit above both at z 100.
        item->setZValue(50);
        m_scene->addItem(item);
        m_jointItems.append(item);
        auto *arrow = new CircularArrowItem(10, 0, false, Qt::red, item);
        arrow->setZValue(100);
        m_jointArrows.append(arrow);
    }
    const float *vertex = start + layout.startVertexOffset();
    for (qsizetype p = 0; p < layout.polygonBodies.size(); ++p) {
        QPolygonF outline;
        // The vertex block holds x, y pairs for each polygon body in turn: vertex counts of 3 and
        // 4 take the first 6 floats, then the next 8.
        for (int k = 0; k < layout.polygonVertexCounts.value(p); ++k, vertex += 2)
            outline << toPixels(vertex[0], vertex[1]);
        // A body index that is out of range or not a polygon item yields null and is skipped.
        if (auto *item =
                dynamic_cast<QGraphicsPolygonItem *>(m_bodyItems.value(layout.polygonBodies[p])))
            item->setPolygon(outline);
    }
    for (qsizetype k = 0; k < layout.actions.size(); ++k) {
        const ActionRef action = layout.actions[k];
        // A motor action hangs on its joint; every other action hangs on its body.
        QGraphicsItem *parent = action.kind == ActionRef::JointMotor
                                    ? static_cast<QGraphicsItem *>(m_jointItems.value(action.index))
                                    : m_bodyItems.value(action.index);
        QGraphicsItem *arrow = nullptr;
        if (action.kind == ActionRef::JointMotor || action.kind == ActionRef::Torque) {
            arrow = new CircularArrowItem(10, 0, false, Qt::green, parent);
        } else if (action.kind == ActionRef::ForceY && k > 0
                   && layout.actions[k - 1].kind == ActionRef::ForceX
                   && layout.actions[k - 1].index == action.index) {
            // A ForceY right after a ForceX on the same body reuses that arrow. The arrow is then
            // listed twice, and show sets its x and then its y.
            arrow = m_actionArrows.last(); // one arrow for both components
        } else {
            arrow = new LineArrowItem(0, 0, Qt::green, false, parent);
        }
        arrow->setZValue(100);
        m_actionArrows.append(arrow);
    }
}

void EpisodeDrawing::show(const RecordLayout &layout, const float *step)
{
    for (int j = 0; j < layout.dynamicBodies; ++j) {
        // Only dynamic bodies move. The j-th dynamic record maps to body index b, and a missing or
        // out-of-range index is skipped.
        const int b = layout.dynamicBodyIndexes.value(j, -1);
        if (b < 0 || b >= m_bodyItems.size())
            continue;
        const float *v = step + layout.stepBodyOffset(j);
        m_bodyItems[b]->setPos(toPixels(v[0], v[1]));
        m_bodyItems[b]->setRotation(units::toSceneDegrees(v[2]));
        // Velocities are scaled at 20 pixels per metre per second, so 1.5 m/s draws a 30-pixel
        // arrow.
        m_velocityArrows[b]->setVector(kVelocityScale * v[3], kVelocityScale * v[4]);
    }
    for (int j = 0; j < layout.joints && j < m_jointItems.size(); ++j) {
        const float *v = step + layout.stepJointOffset(j);
        m_jointItems[j]->setPos(toPixels(v[0], v[1]));
        // v[3] is the joint speed; at 72 degrees per unit, 2.5 rad/s spans 180 degrees.
        m_jointArrows[j]->setSpan(v[3] * kDegreesPerUnit);
    }
    // Actions follow in layout order, one float each.
    const float *actions = step + layout.actionOffset();
    for (qsizetype k = 0; k < layout.actions.size() && k < m_actionArrows.size(); ++k) {
        const float u = actions[k];
        switch (layout.actions[k].kind) {
        case ActionRef::JointMotor:
        case ActionRef::Torque:
            static_cast<CircularArrowItem *>(m_actionArrows[k])->setSpan(u * kDegreesPerUnit);
            break;
        case ActionRef::ForceX:
            // Force actions are scaled at 40 pixels per unit, so 0.5 draws a 20-pixel arrow.
            static_cast<LineArrowItem *>(m_actionArrows[k])->setDx(kForceScale * u);
            break;
        case ActionRef::ForceY:
            static_cast<LineArrowItem *>(m_actionArrows[k])->setDy(kForceScale * u);
            break;
        }
    }
}
