#include "scene/polygondecomposition.h"

#include "scene/units.h"

#include <algorithm>
#include <cmath>

namespace {

// Points of a shared edge count as the same when they are this close, in pixels.
constexpr double kSamePointTolerance = 0.0001;

double cross(QPointF u, QPointF v)
{
    return u.x() * v.y() - u.y() * v.x();
}

// Turn at corner b between its neighbours a and c; convex for values >= 0 in our orientation.
double turn(QPointF a, QPointF b, QPointF c)
{
    return cross(b - a, c - b);
}

double signedAreaTwice(const QPolygonF &poly)
{
    double s = 0.0;
    const qsizetype n = poly.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF p = poly[i];
        const QPointF q = poly[(i + 1) % n];
        s += p.x() * q.y() - q.x() * p.y();
    }
    return s;
}

bool samePoint(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < kSamePointTolerance
           && std::abs(a.y() - b.y()) < kSamePointTolerance;
}

// Inside or on the border of triangle (a, b, c) given in our orientation.
bool inTriangle(QPointF a, QPointF b, QPointF c, QPointF p)
{
    return cross(b - a, p - b) >= 0.0 && cross(c - b, p - c) >= 0.0 && cross(a - c, p - a) >= 0.0;
}

bool isConvex(const QPolygonF &poly)
{
    const qsizetype n = poly.size();
    if (n < 3)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (turn(poly[(i - 1 + n) % n], poly[i], poly[(i + 1) % n]) < 0.0)
            return false;
    }
    return true;
}

// Finds an ear of w and clips it into `pieces`; false when w has none.
bool clipOneEar(QPolygonF &w, QList<QPolygonF> &pieces)
{
    const qsizetype m = w.size();
    for (qsizetype i = 0; i < m; ++i) {
        const qsizetype ia = (i - 1 + m) % m;
        const qsizetype ic = (i + 1) % m;
        const QPointF a = w[ia];
        const QPointF b = w[i];
        const QPointF c = w[ic];
        if (turn(a, b, c) < 0.0)
            continue;
        bool blocked = false;
        for (qsizetype k = 0; k < m && !blocked; ++k) {
            if (k != ia && k != i && k != ic)
                blocked = inTriangle(a, b, c, w[k]);
        }
        if (blocked)
            continue;
        pieces.append(QPolygonF{a, b, c});
        w.remove(i);
        return true;
    }
    return false;
}

// The outline of a and b joined along an edge they run in opposite directions, or an empty
// polygon when they share no edge.
QPolygonF joinAlongSharedEdge(const QPolygonF &a, const QPolygonF &b)
{
    const qsizetype nA = a.size();
    const qsizetype nB = b.size();
    for (qsizetype k = 0; k < nA; ++k) {
        for (qsizetype m = 1; m <= nB; ++m) {
            if (!samePoint(a[k], b[m % nB]) || !samePoint(a[(k + 1) % nA], b[m - 1]))
                continue;
            QPolygonF joined;
            joined.reserve(nA + nB - 2);
            for (qsizetype s = 0; s < nA; ++s)
                joined.append(a[(k + 1 + s) % nA]);
            for (qsizetype s = 1; s <= nB - 2; ++s)
                joined.append(b[(m + s) % nB]);
            return joined;
        }
    }
    return {};
}

// Merges pieces pairwise while the result stays convex and within Box2D's vertex limit.
void mergePieces(QList<QPolygonF> &pieces)
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (qsizetype i = 0; i < pieces.size() && !merged; ++i) {
            for (qsizetype j = i + 1; j < pieces.size() && !merged; ++j) {
                if (pieces[i].size() + pieces[j].size() > physics::kMaxPolygonVertices + 2)
                    continue;
                QPolygonF joined = joinAlongSharedEdge(pieces[i], pieces[j]);
                if (joined.size() > 2 && isConvex(joined)) {
                    pieces[i] = std::move(joined);
                    pieces.removeAt(j);
                    merged = true;
                }
            }
        }
    }
}

// Where c lies off the line through a and b: positive on one side, negative on the other.
double orientation(QPointF a, QPointF b, QPointF c)
{
    return cross(b - a, c - a);
}

// For a point known to be on the line through a and b: whether it lies between them.
bool withinBox(QPointF a, QPointF b, QPointF p)
{
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x())
           && std::min(a.y(), b.y()) <= p.y() && p.y() <= std::max(a.y(), b.y());
}

// Whether the closed segments ab and cd share a point.
bool segmentsMeet(QPointF a, QPointF b, QPointF c, QPointF d)
{
    const double d1 = orientation(c, d, a);
    const double d2 = orientation(c, d, b);
    const double d3 = orientation(a, b, c);
    const double d4 = orientation(a, b, d);
    if (((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0))
        && ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0)))
        return true;
    return (d1 == 0.0 && withinBox(c, d, a)) || (d2 == 0.0 && withinBox(c, d, b))
           || (d3 == 0.0 && withinBox(a, b, c)) || (d4 == 0.0 && withinBox(a, b, d));
}

} // namespace

bool isSimpleOutline(const QPolygonF &outline)
{
    const qsizetype n = outline.size();
    if (n < 3)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = outline[i];
        const QPointF b = outline[(i + 1) % n];
        const QPointF c = outline[(i + 2) % n];
        // Neighbouring edges share b; they may not lie on each other beyond it.
        if (a == b || (cross(b - a, c - b) == 0.0 && QPointF::dotProduct(b - a, c - b) < 0.0))
            return false;
        // Every other edge must stay clear; the edge before a shares a with this one.
        for (qsizetype j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (segmentsMeet(a, b, outline[j], outline[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

physics::Polygon makeBox2DPolygon(const QPolygonF &pixels, physics::Hull &hull)
{
    hull = {};
    if (pixels.size() > physics::kMaxPolygonVertices)
        return {};
    std::array<physics::Vec2, physics::kMaxPolygonVertices> points{};
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        const QPointF m = units::toWorld(pixels[i]);
        points[static_cast<std::size_t>(i)] = {static_cast<float>(m.x()),
                                               static_cast<float>(m.y())};
    }
    hull = physics::ComputeHull(points.data(), static_cast<int>(pixels.size()));
    return physics::MakePolygon(hull, 0.0f);
}

physics::Polygon makeBox2DPolygon(const QPolygonF &pixels)
{
    physics::Hull hull;
    return makeBox2DPolygon(pixels, hull);
}

QList<QPolygonF> decomposeConvex(QPolygonF &outline)
{
    if (outline.size() <= 2)
        return {};
    if (signedAreaTwice(outline) < 0.0)
        std::reverse(outline.begin(), outline.end());

    QList<QPolygonF> pieces;
    QPolygonF w = outline;
    while (w.size() > 3 && clipOneEar(w, pieces)) {
    }
    pieces.append(w);

    mergePieces(pieces);
    return pieces;
}
