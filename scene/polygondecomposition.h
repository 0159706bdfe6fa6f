#pragma once

#include "scene/physics.h"

#include <QList>
#include <QPolygonF>

// Bridges between free scene polygons (pixels, y down, any simple outline) and Box2D polygons
// (metres, y up, convex, at most eight vertices).

// Converts a polygon in scene pixels into a Box2D polygon through Box2D's convex hull; the hull
// is handed back through `hull`. At most physics::kMaxPolygonVertices points are accepted; the
// result has count 0 when the points form no valid hull.
physics::Polygon makeBox2DPolygon(const QPolygonF &pixels, physics::Hull &hull);
physics::Polygon makeBox2DPolygon(const QPolygonF &pixels);

// True when the closed outline (the last point joins the first) has at least three points and
// no two of its edges meet other than neighbours at their shared corner: it neither crosses
// nor touches itself, and no edge runs back over the one before it.
bool isSimpleOutline(const QPolygonF &outline);

// Splits a closed outline into convex pieces of at most eight points by ear clipping followed by
// greedy merging of pieces that share an edge. The outline is reversed in place when its signed
// area is negative, so that every piece turns the same way (clockwise on screen). An outline
// that is not simple may leave one piece that is neither convex nor small enough.
QList<QPolygonF> decomposeConvex(QPolygonF &outline);
