#pragma once

#include <QHash>
#include <QPointF>
#include <QTransform>

class QGraphicsItem;

// Scene positions of many items at once, worked out from the top of each item tree down. Qt
// finds one item's scene position by walking up through all of its ancestors, so asking it for
// every body of a long chain costs the square of the chain's length. While a ScenePlaces lives,
// the records written take their scene positions from it (see SceneObject::writeRecord); the
// items must not move meanwhile. The results are bit for bit those of Qt.
class ScenePlaces
{
public:
    ScenePlaces();
    ~ScenePlaces();
    ScenePlaces(const ScenePlaces &) = delete;
    ScenePlaces &operator=(const ScenePlaces &) = delete;

    // The innermost living one, or null.
    static ScenePlaces *current();

    QPointF scenePos(const QGraphicsItem *item);

private:
    QTransform sceneTransform(const QGraphicsItem *item);

    QHash<const QGraphicsItem *, QTransform> m_transforms;
    ScenePlaces *m_outer;
};
