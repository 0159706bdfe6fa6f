#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QRectF>

class QPainter;

// A scene view with the editor's look and navigation: a dark background with the grid and the
// axes, zoom in fixed steps about the pointer, panning with the middle button, and the origin
// kept in the middle from a show until the user pans or zooms. The scene editor and the
// training replay both show their scenes on it.
class Canvas : public QGraphicsView
{
    Q_OBJECT

public:
    explicit Canvas(QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    bool isPanning() const { return m_panning; }

    // One step of the zoom ladder up or down, about the middle of the view.
    void zoomIn();
    void zoomOut();
    // Zoom 1.0 about the middle of the view.
    void actualSize();
    // Shows all of contentRect(), as large as the ladder's range allows, in the middle of the
    // view; an empty scene shows its origin at zoom 1.0.
    void zoomToFit();
    // Until the user zooms or pans, each show and resize fits the content when it does not fit
    // at zoom 1.0 with the origin in the middle (a scene just opened), else centres the origin.
    void keepFitted();

    // The grid lines and the two axes over rect, in scene pixels.
    static void drawGrid(QPainter *painter, const QRectF &rect);

protected:
    // Called after every zoom step.
    virtual void zoomChanged(double zoom) { Q_UNUSED(zoom); }
    // What zoom to fit shows, in scene coordinates; null when there is nothing to show.
    virtual QRectF contentRect() const;

    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyZoom(double zoom);
    void zoomAboutCentre(double zoom);
    void centreOrigin();
    // The origin in the middle, or the content fitted when it does not fit that way.
    void settle();

    bool m_panning = false;
    QPoint m_lastPanPos;
    QPoint m_lastMousePos;
    double m_zoom = 1.0;
    // From a show until the user pans or zooms, the origin stays in the middle of the view,
    // also when the window settles to its final size (maximizing happens after the show).
    bool m_keepCentred = false;
    bool m_keepFitted = false;
};
