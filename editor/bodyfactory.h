#pragma once

#include "scene/physics.h"

#include <QPolygonF>
#include <QRectF>

class Shape;

// Makes the body a finished drawing stands for: a rectangle, circle or polygon (item type
// RectShape, CircleShape or PolygonShape) filling box, centred on its centre; a polygon takes
// corners, given in scene coordinates. Null for any other type.
Shape *makeDrawnBody(int type, const QRectF &box, const QPolygonF &corners, physics::WorldId world,
                     int id);
