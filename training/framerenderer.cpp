#include "training/framerenderer.h"

#include "editor/canvas.h"
#include "training/replaystage.h"
#include "training/trainingrecordreader.h"

#include <QGraphicsScene>
#include <QPainter>

FrameRenderer::FrameRenderer(const RecordLayout &layout, QSize size)
    : m_scene(std::make_unique<QGraphicsScene>())
    , m_view(std::make_unique<Canvas>())
    , m_image(size, QImage::Format_RGB32)
{
    m_scene->setSceneRect(-5000, -5000, 10000, 10000);
    m_stage = std::make_unique<ReplayStage>(m_scene.get(), layout);
    m_view->setScene(m_scene.get());
    m_view->setFrameShape(QFrame::NoFrame);
    // Laid out as a shown widget is, without reaching the screen: a hidden view keeps its
    // resize pending and would draw at its old size.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(size);
    m_view->show();
    m_view->centerOn(0, 0);
}

FrameRenderer::~FrameRenderer()
{
    // The stage's items go before their scene.
    m_stage.reset();
}

const QImage *FrameRenderer::frame(const TrainingRecordReader &records, qsizetype n)
{
    if (!m_stage->showStep(records, n))
        return nullptr;
    QPainter painter(&m_image);
    m_view->render(&painter, QRectF(QPointF(0, 0), QSizeF(m_image.size())),
                   QRect(QPoint(0, 0), m_image.size()));
    return &m_image;
}
