#include "scene/sceneplaces.h"

#include <QGraphicsItem>

#include <vector>

namespace {

ScenePlaces *g_current = nullptr;

// An item's scene transform from its parent's, composed in the order Qt composes it, so that
// the rounding is the same.
QTransform belowParent(const QTransform &parent, const QGraphicsItem *item)
{
    const QPointF pos = item->pos();
    QTransform scene;
    if (parent.type() <= QTransform::TxTranslate) {
        scene = QTransform::fromTranslate(parent.dx() + pos.x(), parent.dy() + pos.y());
    } else {
        scene = parent;
        scene.translate(pos.x(), pos.y());
    }
    const QPointF origin = item->transformOriginPoint();
    QTransform own = item->transform();
    own.translate(origin.x(), origin.y());
    own.rotate(item->rotation());
    own.scale(item->scale(), item->scale());
    own.translate(-origin.x(), -origin.y());
    return own * scene;
}

} // namespace

ScenePlaces::ScenePlaces()
    : m_outer(g_current)
{
    g_current = this;
}

ScenePlaces::~ScenePlaces()
{
    g_current = m_outer;
}

ScenePlaces *ScenePlaces::current()
{
    return g_current;
}

QPointF ScenePlaces::scenePos(const QGraphicsItem *item)
{
    const QTransform scene = sceneTransform(item);
    if (scene.type() <= QTransform::TxTranslate)
        return {0.0 + scene.dx(), 0.0 + scene.dy()};
    return scene.map(QPointF());
}

QTransform ScenePlaces::sceneTransform(const QGraphicsItem *item)
{
    // Up to the nearest ancestor already known, then down again, remembering each step.
    std::vector<const QGraphicsItem *> path;
    QTransform above;
    for (const QGraphicsItem *up = item; up; up = up->parentItem()) {
        const auto known = m_transforms.constFind(up);
        if (known != m_transforms.constEnd()) {
            above = *known;
            break;
        }
        path.push_back(up);
    }
    for (auto it = path.crbegin(); it != path.crend(); ++it) {
        const QGraphicsItem *step = *it;
        // A top-level item's own answer costs Qt nothing.
        above = step->parentItem() ? belowParent(above, step) : step->sceneTransform();
        m_transforms.insert(step, above);
    }
    return above;
}
