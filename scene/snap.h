#pragma once

#include <QPointF>

#include <cmath>

// Grid snapping of an item position: the point pos + offset (the top-left corner of the item's
// rectangle) lands on the nearest grid point. std::round rounds halves away from zero, so the
// grid behaves the same on both sides of the axes.
inline QPointF snapToGrid(QPointF pos, QPointF offset, double stepX, double stepY)
{
    return {stepX * std::round((pos.x() + offset.x()) / stepX) - offset.x(),
            stepY * std::round((pos.y() + offset.y()) / stepY) - offset.y()};
}
