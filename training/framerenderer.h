#pragma once

#include "training/recordlayout.h"

#include <QImage>
#include <QSize>

#include <memory>

class Canvas;
class QGraphicsScene;
class ReplayStage;
class TrainingRecordReader;

// Draws recorded steps offscreen as the replay window shows them: the same canvas (background,
// grid and axes, the origin in the middle, unzoomed) and the same stage of bodies and arrows,
// at a chosen size.
class FrameRenderer final
{
public:
    FrameRenderer(const RecordLayout &layout, QSize size);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer &) = delete;
    FrameRenderer &operator=(const FrameRenderer &) = delete;

    QSize size() const { return m_image.size(); }
    // Step n drawn into an image of size() (32-bit RGB, reused for every frame); null when the
    // step is not stored.
    const QImage *frame(const TrainingRecordReader &records, qsizetype n);

private:
    std::unique_ptr<QGraphicsScene> m_scene;
    std::unique_ptr<Canvas> m_view;
    std::unique_ptr<ReplayStage> m_stage;
    QImage m_image;
};
