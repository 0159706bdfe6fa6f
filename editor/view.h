#pragma once

#include "scene/scene.h"
#include "workspace/workspace.h"

#include <QGraphicsView>
#include <QPoint>
#include <QString>

// The widget that shows one scene document in an editor tab: a dark background, zoom in fixed
// steps about the pointer, panning with the middle button, re-centring whenever it is shown,
// and a prompt drawn over its top. All editing happens in the scene.
class View final : public QGraphicsView, public Workspace
{
    Q_OBJECT

public:
    explicit View(QWidget *parent = nullptr);
    ~View() override;

    // The scene document this view created and owns.
    Scene *sceneDocument() const { return m_scene; }

    bool readFromStream(QDataStream &stream) override;
    void writeToStream(QDataStream &stream) override;

    QString overlayText() const { return m_overlayText; }
    void setOverlayText(const QString &text);
    // Rubber-band selection exists only in Select mode.
    void setSelectMode(Scene::Mode mode);

    double zoom() const { return m_zoom; }
    bool isPanning() const { return m_panning; }

signals:
    void modified();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyZoom(double zoom);

    Scene *m_scene;
    QString m_overlayText;
    bool m_panning = false;
    QPoint m_lastPanPos;
    QPoint m_lastMousePos;
    double m_zoom = 1.0;
    // From a show until the user pans or zooms, the origin stays in the middle of the view,
    // also when the window settles to its final size (maximizing happens after the show).
    bool m_keepCentred = false;
};
