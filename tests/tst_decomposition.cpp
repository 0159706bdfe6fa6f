/*
 * Checks that decomposeConvex splits a pixel outline into convex pieces that each fit a Box2D
 * polygon and together tile the outline, and that makeBox2DPolygon converts one piece to metres or
 * refuses it. decomposeConvex takes the outline by reference and may reverse it in place, so each
 * data row says whether the outline should come back reversed. The helpers measure pieces without
 * using the code under test: a shoelace area, a turn-direction check, and generators for regular
 * and slit outlines.
 */
#include "scene/polygondecomposition.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Shoelace sum over every edge, closing from the last point back to the first; the result is twice
// the signed area. For {0,0},{10,0},{0,10} only the middle edge contributes, 10*10 = 100, an area
// of 50.
double signedAreaTwice(const QPolygonF &poly)
{
    double s = 0.0;
    for (qsizetype i = 0; i < poly.size(); ++i) {
        const QPointF p = poly[i];
        const QPointF q = poly[(i + 1) % poly.size()];
        s += p.x() * q.y() - q.x() * p.y();
    }
    return s;
}

// True when no corner turns against the others: at each corner the cross product of the incoming
// and outgoing edge must be non-negative, so straight corners pass. An empty polygon passes, as
// the loop never runs.
bool turnsOneWay(const QPolygonF &poly)
{
    const qsizetype n = poly.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = poly[(i - 1 + n) % n];
        const QPointF b = poly[i];
        const QPointF c = poly[(i + 1) % n];
        if ((b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x()) < 0.0)
            return false;
    }
    return true;
}

// Places n points at angle steps of 2π/n starting at (radius, 0); increasing angles give a
// positive signed area with signedAreaTwice.
QPolygonF regularPolygon(int n, double radius)
{
    QPolygonF poly;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        poly << QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return poly;
}

// A square with a slit cut up from its bottom edge; the slit's two lips are `gap` apart.
QPolygonF slitSquare(double gap)
{
    // The corners run up the slit to its tip at (5, 5) and back out; with a gap of 0 both lips
    // would lie on the line x = 5.
    return QPolygonF{{0, 0}, {10, 0}, {10, 10}, {5 + gap, 10}, {5, 5}, {5, 10}, {0, 10}};
}

} // namespace

class TestDecomposition : public QObject
{
    Q_OBJECT

private slots:
    void decompose_data();
    void decompose();
    void degenerateOutlines();
    void box2DPolygon();
    void box2DPolygonRefusals();
};

void TestDecomposition::decompose_data()
{
    QTest::addColumn<QPolygonF>("outline");
    QTest::addColumn<QList<int>>("pieceSizes"); // sorted
    // reversed says whether decomposeConvex should have reversed the outline in place.
    QTest::addColumn<bool>("reversed");

    // Pixel coordinates, y down: a positive signed area runs clockwise on screen.
    QTest::newRow("triangle") << QPolygonF{{0, 0}, {10, 0}, {0, 10}} << QList<int>{3} << false;
    // Its twice-signed area is -100, negative, so the outline is expected back reversed.
    QTest::newRow("triangle given the other way")
        << QPolygonF{{0, 0}, {0, 10}, {10, 0}} << QList<int>{3} << true;
    // Twice-signed area 0 - 200 - 256 + 0 = -456, negative, hence reversed.
    QTest::newRow("quadrilateral clockwise in box2d terms")
        << QPolygonF{{0, 0}, {0, 10}, {20, 12}, {18, -2}} << QList<int>{4} << true;
    QTest::newRow("L-shaped hexagon")
        << QPolygonF{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}} << QList<int>{4, 4}
        << false;
    // A convex outline of eight points needs no split; the decagon below is convex too but is
    // expected in two pieces.
    QTest::newRow("convex octagon stays whole") << regularPolygon(8, 100) << QList<int>{8} << false;
    QTest::newRow("convex decagon exceeds eight points")
        << regularPolygon(10, 100) << QList<int>{4, 8} << false;
    // The two pieces left and right of the notch meet only at its tip.
    QTest::newRow("pieces sharing only a vertex stay apart")
        << QPolygonF{{0, 0}, {4, 0}, {5, 5}, {6, 0}, {10, 0}, {10, 10}, {0, 10}}
        << QList<int>{3, 4, 4} << false;
    // The two gaps lie on either side of the merging tolerance: 0.00005 lets the whole seven-point
    // outline stay one piece, 0.001 keeps the slit and gives three pieces.
    QTest::newRow("slit lips within tolerance are one edge")
        << slitSquare(0.00005) << QList<int>{7} << false;
    QTest::newRow("slit lips beyond tolerance stay apart")
        << slitSquare(0.001) << QList<int>{3, 4, 4} << false;
}

void TestDecomposition::decompose()
{
    QFETCH(QPolygonF, outline);
    QFETCH(QList<int>, pieceSizes);
    QFETCH(bool, reversed);

    // The call may reverse outline, so a copy is kept for both the expected order and the area
    // check.
    const QPolygonF original = outline;
    const QList<QPolygonF> pieces = decomposeConvex(outline);

    QPolygonF expectedOutline = original;
    if (reversed)
        std::reverse(expectedOutline.begin(), expectedOutline.end());
    QCOMPARE(outline, expectedOutline);

    QList<int> sizes;
    double area = 0.0;
    for (const QPolygonF &piece : pieces) {
        sizes << int(piece.size());
        // Each piece must have from 3 to kMaxPolygonVertices points, turn one way and have a
        // non-negative signed area.
        QVERIFY2(piece.size() >= 3 && piece.size() <= physics::kMaxPolygonVertices,
                 qPrintable(QString::number(piece.size())));
        QVERIFY(turnsOneWay(piece));
        QVERIFY(signedAreaTwice(piece) >= 0.0);
        area += signedAreaTwice(piece);
    }
    // Sorting makes the check independent of the order the pieces come back in.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, pieceSizes);
    // The pieces tile the outline: nothing lost, nothing covered twice.
    QVERIFY(std::abs(area - std::abs(signedAreaTwice(original))) < 1e-3);
}

void TestDecomposition::degenerateOutlines()
{
    QPolygonF empty;
    // Fewer than three points yield no pieces at all.
    QVERIFY(decomposeConvex(empty).isEmpty());
    QPolygonF segment{{0, 0}, {10, 10}};
    QVERIFY(decomposeConvex(segment).isEmpty());
}

void TestDecomposition::box2DPolygon()
{
    // An 80 x 40 px box centred on the origin is 1 m x 0.5 m, y flipped.
    physics::Hull hull;
    // 80 px map to 1 m, a scale of 0.0125 m per pixel; hull is an out-parameter that receives the
    // same corner count as the polygon.
    const physics::Polygon polygon =
        makeBox2DPolygon(QPolygonF{{-40, -20}, {40, -20}, {40, 20}, {-40, 20}}, hull);
    QCOMPARE(polygon.count, 4);
    QCOMPARE(hull.count, 4);
    QCOMPARE(polygon.radius, 0.0f);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < polygon.count; ++i) {
        const physics::Vec2 v = polygon.vertices[std::size_t(i)];
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    QCOMPARE(minX, -0.5f);
    QCOMPARE(maxX, 0.5f);
    QCOMPARE(minY, -0.25f);
    QCOMPARE(maxY, 0.25f);

    // A point off the origin: (80, 80) px is (1, -1) m.
    const physics::Polygon shifted = makeBox2DPolygon(QPolygonF{{80, 80}, {160, 80}, {80, 160}});
    QCOMPARE(shifted.count, 3);
    // Vertex order is not checked, only that the converted corner appears somewhere.
    bool found = false;
    for (int i = 0; i < shifted.count; ++i)
        found |= shifted.vertices[std::size_t(i)].x == 1.0f
                 && shifted.vertices[std::size_t(i)].y == -1.0f;
    QVERIFY(found);
}

void TestDecomposition::box2DPolygonRefusals()
{
    physics::Hull hull;
    // A nine-corner outline is refused with count 0 and leaves the hull empty too; collinear,
    // two-point and NaN outlines are refused the same way.
    QCOMPARE(makeBox2DPolygon(regularPolygon(9, 100), hull).count, 0);
    QCOMPARE(hull.count, 0);
    QCOMPARE(makeBox2DPolygon(QPolygonF{{0, 0}, {10, 10}, {20, 20}}).count, 0);
    QCOMPARE(makeBox2DPolygon(QPolygonF{{0, 0}, {10, 0}}).count, 0);
    QCOMPARE(makeBox2DPolygon(QPolygonF{{0, 0}, {qQNaN(), 0}, {0, 10}}).count, 0);
}

QTEST_MAIN(TestDecomposition)
#include "tst_decomposition.moc"
