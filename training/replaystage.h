#pragma once

#include "training/recordlayout.h"

#include <QList>

class CircularArrowItem;
class LineArrowItem;
class QAbstractGraphicsShapeItem;
class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsScene;
class TrainingRecordReader;

// The drawing of recorded steps on a graphics scene: bodies and joints placed as recorded, with
// arrows for body velocities (blue, world axes), joint speeds (red) and the applied actions
// (green; forces turn with their body, as they are applied in its axes). The replay window and
// the video renderer both draw with it, so a video shows what the window shows.
class ReplayStage final
{
public:
    // Pixels per metre per second of a velocity, and per unit of a force action.
    static constexpr double kVelocityScale = 20.0;
    static constexpr double kForceScale = 40.0;

    ReplayStage(QGraphicsScene *scene, const RecordLayout &layout);
    ~ReplayStage();
    ReplayStage(const ReplayStage &) = delete;
    ReplayStage &operator=(const ReplayStage &) = delete;

    // Builds episode e's bodies and joints from its start record; nothing when it is released.
    void buildEpisode(const TrainingRecordReader &records, int e);
    // Shows step n, building its episode first when another one is shown; false when the step
    // is not stored.
    bool showStep(const TrainingRecordReader &records, qsizetype n);
    int episode() const { return m_episode; }

    const QList<QAbstractGraphicsShapeItem *> &bodyItems() const { return m_bodyItems; }
    const QList<LineArrowItem *> &velocityArrows() const { return m_velocityArrows; }
    const QList<QGraphicsItem *> &actionArrows() const { return m_actionArrows; }

private:
    void clear();

    QGraphicsScene *m_scene;
    const RecordLayout m_layout;
    int m_episode = -1;
    QList<QAbstractGraphicsShapeItem *> m_bodyItems;
    QList<QGraphicsEllipseItem *> m_jointItems;
    QList<LineArrowItem *> m_velocityArrows;
    QList<CircularArrowItem *> m_jointArrows;
    QList<QGraphicsItem *> m_actionArrows;
};
