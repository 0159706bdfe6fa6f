/*
 * Keeps the drawing in step with the records. The episode's items are rebuilt from its start
 * record only when a shown step belongs to a different episode.
 */
#include "training/replaystage.h"

#include "training/trainingrecordreader.h"

ReplayStage::ReplayStage(QGraphicsScene *scene, const RecordLayout &layout)
    : m_drawing(scene)
    , m_layout(layout)
{}

void ReplayStage::buildEpisode(const TrainingRecordReader &records, int e)
{
    const float *start = records.startRecord(e);
    // A missing start record leaves the current episode number and its drawing untouched.
    if (!start)
        return;
    m_episode = e;
    m_drawing.build(m_layout, start);
}

bool ReplayStage::showStep(const TrainingRecordReader &records, qsizetype n)
{
    const float *d = records.step(n);
    if (!d)
        return false;
    const int e = records.episodeOfStep(n);
    // Comparing episodes avoids rebuilding every item on each step within the same episode.
    if (e != m_episode)
        buildEpisode(records, e);
    m_drawing.show(m_layout, d);
    return true;
}
