#pragma once

#include <QList>
#include <QPolygonF>

// The convex pieces of a polygon body's outline (item pixels) as the generated environment
// gives them to pybox2d: every piece is convex, has three to eight points and a real area.
// A leftover piece of an outline that is not simple (non-convex or too long) is replaced by
// its convex hull, cut into fans of at most eight points; pieces without area are left out.
QList<QPolygonF> polygonPieces(const QPolygonF &outline);

// True when pybox2d builds this piece as given: three to eight points, convex, and still a
// polygon with an area after points closer than Box2D's weld distance are merged.
bool isValidPiece(const QPolygonF &piece);
