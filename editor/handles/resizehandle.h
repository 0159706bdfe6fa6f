#pragma once

#include "editor/handles/handle.h"

#include <QPointF>

// A white square on a corner or an edge of a body's outline that resizes the body. Shift snaps
// the dragged point to the grid, Ctrl resizes symmetrically about the body's origin, Alt keeps
// the proportions (always kept for circles).
class ResizeHandle final : public Handle
{
public:
    // Which point of the outline the handle sits on.
    enum Position
    {
        TopLeft = 1,
        TopRight = 2,
        BottomLeft = 4,
        BottomRight = 8,
        Top = 16,
        Bottom = 32,
        Left = 64,
        Right = 128,
    };

    // A resize stops where the body would become narrower or lower than this many pixels, the
    // same limit as for drawing a body, so it never degenerates or turns inside out.
    static constexpr double kMinSize = 5.0;

    ResizeHandle(int position, bool keepAspect, double width, double height,
                 QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::ResizeHandle; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void updatePosition() override;

    int position() const { return m_position; }
    bool keepAspect() const { return m_keepAspect; }

    struct Extent
    {
        QPointF topLeft;
        QPointF bottomRight;
    };

    // Where the handle sits on an outline with the given extent (body coordinates).
    static QPointF placeOn(int position, const Extent &extent);
    // The new extent when the handle at position is dragged to p (body coordinates).
    static Extent resized(int position, QPointF p, const Extent &current, bool symmetric,
                          bool keepProportions);
    // Unit vector along the diagonal through a corner of a width x height outline turned by
    // angle degrees.
    static QPointF diagonalFor(int position, double width, double height, double angle);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    static bool isCorner(int position) { return position <= BottomRight; }

    int m_position;
    bool m_keepAspect;
    QPointF m_diagonal;
    QPointF m_pressPos;
};
