/*
 * Splits a polygon body's outline into convex pieces that Box2D accepts. Each piece from
 * decomposeConvex is kept when isValidPiece passes. Otherwise its points are welded and wrapped in
 * a convex hull, and that hull is cut into vertex-limited fans sharing hull[0], keeping only the
 * fans that pass the same check. Welding, hull and area together give a piece's validity.
 */
#include "export/polygonpieces.h"

#include "scene/physics.h"
#include "scene/polygondecomposition.h"
#include "scene/units.h"

#include <algorithm>
#include <cmath>

namespace {

// Box2D merges points closer than half its linear slop and refuses polygons without area.
constexpr double kWeldPixels = 0.5 * physics::kLinearSlop / units::kMetresPerPixel;
// 1e-6 square metres, turned into square pixels by dividing by the metres-per-pixel factor twice.
constexpr double kMinAreaPixels = 1e-6 / (units::kMetresPerPixel * units::kMetresPerPixel);

// Twice the signed area of triangle o, a, b: positive for a left turn, negative for a right turn,
// zero when collinear.
double cross(const QPointF &o, const QPointF &a, const QPointF &b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Andrew's monotone chain; collinear points are dropped.
QPolygonF convexHull(QPolygonF points)
{
    std::sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    // Fewer than three points form no hull and come back only sorted.
    if (points.size() < 3)
        return points;
    // Room for both chains, since the upper pass appends up to n more points after the lower
    // chain.
    QPolygonF hull(2 * points.size());
    qsizetype k = 0;
    for (const QPointF &p : std::as_const(points)) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    // Upper chain, walked from right to left; the pops stop at lower, which is one past the lower
    // chain's size, so they never remove a lower-chain point.
    for (qsizetype i = points.size() - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The last point pushed is the first point again and is dropped.
    hull.resize(k - 1);
    return hull;
}

// Greedy: a point is dropped when it lies within the weld distance of any point kept before it, so
// the first of a cluster survives.
QPolygonF welded(const QPolygonF &points)
{
    QPolygonF kept;
    for (const QPointF &p : points) {
        const bool close = std::any_of(kept.cbegin(), kept.cend(), [&](const QPointF &q) {
            return std::hypot(p.x() - q.x(), p.y() - q.y()) < kWeldPixels;
        });
        if (!close)
            kept.append(p);
    }
    return kept;
}

double area(const QPolygonF &points)
{
    double sum = 0.0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF &a = points[i];
        const QPointF &b = points[(i + 1) % points.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(sum) * 0.5;
}

// Ignores turns within 1e-9 of zero, so collinear points do not break convexity; a piece is
// rejected only when it turns both ways.
bool isConvex(const QPolygonF &piece)
{
    bool left = false;
    bool right = false;
    const qsizetype n = piece.size();
    for (qsizetype i = 0; i < n; ++i) {
        const double turn = cross(piece[(i + n - 1) % n], piece[i], piece[(i + 1) % n]);
        left = left || turn > 1e-9;
        right = right || turn < -1e-9;
    }
    return !(left && right);
}

} // namespace

bool isValidPiece(const QPolygonF &piece)
{
    // Convexity is tested on the points as given, before welding, because pybox2d receives them
    // unwelded.
    if (piece.size() < 3 || piece.size() > physics::kMaxPolygonVertices || !isConvex(piece))
        return false;
    // After welding, a sliver can collapse to fewer than three hull points or to almost no area.
    const QPolygonF hull = convexHull(welded(piece));
    return hull.size() >= 3 && area(hull) > kMinAreaPixels;
}

QList<QPolygonF> polygonPieces(const QPolygonF &outline)
{
    QPolygonF copy = outline;
    QList<QPolygonF> pieces;
    for (const QPolygonF &piece : decomposeConvex(copy)) {
        if (isValidPiece(piece)) {
            pieces.append(piece);
            continue;
        }
        const QPolygonF hull = convexHull(welded(piece));
        const int fanSize = physics::kMaxPolygonVertices;
        // Each fan holds hull[0] plus up to fanSize - 1 consecutive hull points, and the next fan
        // starts on the previous one's last point, so the fans share edges. For a limit of eight
        // and a 12-point hull, the fans are hull[0],1..7 and hull[0],7..11.
        for (qsizetype first = 1; first + 1 < hull.size(); first += fanSize - 2) {
            QPolygonF fan{hull[0]};
            for (qsizetype i = first; i < std::min(first + fanSize - 1, hull.size()); ++i)
                fan.append(hull[i]);
            // A fan can still fail, for example when it is degenerate after welding; it is then
            // dropped and not replaced.
            if (isValidPiece(fan))
                pieces.append(fan);
        }
    }
    return pieces;
}
