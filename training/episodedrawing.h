#pragma once

#include "training/recordlayout.h"

#include <QList>

class CircularArrowItem;
class LineArrowItem;
class QAbstractGraphicsShapeItem;
class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsScene;

// Draws recorded episodes on a graphics scene: bodies and joints as an episode start places
// them, moved by each step, with arrows for body velocities (blue, world axes), joint speeds
// (red) and the applied actions (green; forces turn with their body, as they are applied in
// its axes). The replay and the try window draw alike through it.
class EpisodeDrawing
{
public:
    // Pixels per metre per second of a velocity, and per unit of a force action.
    static constexpr double kVelocityScale = 20.0;
    static constexpr double kForceScale = 40.0;

    explicit EpisodeDrawing(QGraphicsScene *scene);
    ~EpisodeDrawing();
    EpisodeDrawing(const EpisodeDrawing &) = delete;
    EpisodeDrawing &operator=(const EpisodeDrawing &) = delete;

    // Replaces the drawn bodies with those of an episode start record.
    void build(const RecordLayout &layout, const float *start);
    // Moves them as a step record holds them.
    void show(const RecordLayout &layout, const float *step);
    void clear();

    const QList<QAbstractGraphicsShapeItem *> &bodyItems() const { return m_bodyItems; }
    const QList<LineArrowItem *> &velocityArrows() const { return m_velocityArrows; }
    const QList<QGraphicsItem *> &actionArrows() const { return m_actionArrows; }

private:
    QGraphicsScene *m_scene;
    QList<QAbstractGraphicsShapeItem *> m_bodyItems;
    QList<QGraphicsEllipseItem *> m_jointItems;
    QList<LineArrowItem *> m_velocityArrows;
    QList<CircularArrowItem *> m_jointArrows;
    QList<QGraphicsItem *> m_actionArrows;
};
