/*
 * Builds the scene body for a finished drawing from its item type, bounding box and, for a
 * polygon, its corners.
 */
#include "editor/bodyfactory.h"

#include "scene/circleshape.h"
#include "scene/itemtypes.h"
#include "scene/polygonshape.h"
#include "scene/rectshape.h"

#include <cmath>

Shape *makeDrawnBody(int type, const QRectF &box, const QPolygonF &corners, physics::WorldId world,
                     int id)
{
    // The box may have a negative size from a drag up or left. Adding half the signed size to
    // topLeft still gives the centre, and abs gives the extent: topLeft (10,10) with size (-4,6)
    // gives centre (8,13), w 4, h 6.
    const QPointF centre = box.topLeft() + QPointF(box.width() / 2.0, box.height() / 2.0);
    const double w = std::abs(box.width());
    const double h = std::abs(box.height());
    switch (type) {
    case ItemType::RectShape:
        return new RectShape(centre, w, h, world, id);
    case ItemType::CircleShape:
        return new CircleShape(centre, w, h, world, id);
    case ItemType::PolygonShape:
        return new PolygonShape(centre, w, h, corners, world, id);
    default:
        return nullptr;
    }
}
