#pragma once

#include "training/episodedrawing.h"
#include "training/recordlayout.h"

#include <QList>

class TrainingRecordReader;

// A recorded run drawn step by step on a graphics scene: the episode of each step shown is built
// when it is reached. The replay window and the video renderer both draw with it, so a video
// shows what the window shows.
class ReplayStage final
{
public:
    // Pixels per metre per second of a velocity, and per unit of a force action.
    static constexpr double kVelocityScale = EpisodeDrawing::kVelocityScale;
    static constexpr double kForceScale = EpisodeDrawing::kForceScale;

    ReplayStage(QGraphicsScene *scene, const RecordLayout &layout);

    // Builds episode e's bodies and joints from its start record; nothing when it is released.
    void buildEpisode(const TrainingRecordReader &records, int e);
    // Shows step n, building its episode first when another one is shown; false when the step
    // is not stored.
    bool showStep(const TrainingRecordReader &records, qsizetype n);
    int episode() const { return m_episode; }

    const QList<QAbstractGraphicsShapeItem *> &bodyItems() const { return m_drawing.bodyItems(); }
    const QList<LineArrowItem *> &velocityArrows() const { return m_drawing.velocityArrows(); }
    const QList<QGraphicsItem *> &actionArrows() const { return m_drawing.actionArrows(); }

private:
    EpisodeDrawing m_drawing;
    const RecordLayout m_layout;
    int m_episode = -1;
};
