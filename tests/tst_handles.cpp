/*
 * Tests the selection handles of drawn bodies on a SceneViewFixture: first the geometry of
 * ResizeHandle::resized on its own, then real presses, moves and releases on the view for
 * resizing, rotating, clicking and zooming. Each test gets a fresh fixture in init, which is
 * dropped in cleanup, so view and scene point into that fixture only while a test runs. handleAt
 * picks a handle from a body's handle list, and sceneExtent gives the body's outline in scene
 * coordinates. Drag tests also check the undo history: each drag adds one Changed step, and undo
 * puts the old geometry back.
 */
#include "editor/handles/resizehandle.h"
#include "editor/handles/rotatehandle.h"
#include "scene/circleshape.h"
#include "scene/groupframe.h"
#include "scene/rectshape.h"
#include "sceneviewfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace editorinput;

namespace {

// Points count as equal when they are less than 1e-6 apart, so results that pass through item
// transforms are not compared with exact floating-point equality.
bool close(QPointF a, QPointF b)
{
    return QLineF(a, b).length() < 1e-6;
}

// Formats a point for the message shown when a check fails.
QString text(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

} // namespace

class TestHandles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resizeGeometry_data();
    void resizeGeometry();
    void resizeByDragging_data();
    void resizeByDragging();
    void circleStaysACircle_data();
    void circleStaysACircle();
    void rotate_data();
    void rotate();
    void childTurnsAboutItsJoint();
    void pressWithoutDragRecordsNothing();
    void handlesKeepTheirSizeOnScreen();
    void severalBodiesShareOneOutline();

private:
    ShapeHandle *handleAt(Shape *body, int type, int position = 0);
    QRectF sceneExtent(const Shape *body) const;

    std::unique_ptr<SceneViewFixture> fixture;
    View *view = nullptr;
    Scene *scene = nullptr;
};

void TestHandles::init()
{
    fixture = std::make_unique<SceneViewFixture>();
    // If the view cannot be exposed, the test fails in init, before any input is sent.
    QVERIFY(fixture->exposed());
    view = &fixture->view;
    scene = fixture->scene;
}

void TestHandles::cleanup()
{
    // Resetting destroys the fixture's scene and view. The raw pointers are cleared afterwards so
    // that neither points into a destroyed fixture.
    fixture.reset();
    view = nullptr;
    scene = nullptr;
}

ShapeHandle *TestHandles::handleAt(Shape *body, int type, int position)
{
    for (ShapeHandle *handle : body->handles()) {
        if (handle->type() != type)
            continue;
        // Rotate handles match on type alone, so the first one in the list is returned and
        // position is ignored. Any other matching type is compared through its ResizeHandle
        // position.
        if (type == ItemType::RotateHandle
            || static_cast<ResizeHandle *>(handle)->position() == position)
            return handle;
    }
    // Returns nullptr when no handle matches; callers check the result with QVERIFY.
    return nullptr;
}

QRectF TestHandles::sceneExtent(const Shape *body) const
{
    // normalized() keeps width and height positive when a rotation maps the corners the other way
    // round. For example, after a 180-degree turn topLeft maps to the scene's bottom-right.
    return QRectF(body->mapToScene(body->topLeft()), body->mapToScene(body->bottomRight()))
        .normalized();
}

void TestHandles::resizeGeometry_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<bool>("symmetric");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<QRectF>("expected");

    // An 80 x 40 outline centred on the origin.
    QTest::newRow("right edge") << int(ResizeHandle::Right) << QPointF(60, 99) << false << false
                                << QRectF(QPointF(-40, -20), QPointF(60, 20));
    // With symmetric set, the move is mirrored about the centre: the top edge goes to -30, so the
    // bottom goes to +30. The x of 99 is ignored for an edge handle.
    QTest::newRow("top edge, symmetric") << int(ResizeHandle::Top) << QPointF(99, -30) << true
                                         << false << QRectF(QPointF(-40, -30), QPointF(40, 30));
    QTest::newRow("bottom-left corner")
        << int(ResizeHandle::BottomLeft) << QPointF(-50, 25) << false << false
        << QRectF(QPointF(-50, -20), QPointF(40, 25));
    // An edge dragged past its opposite side stops 5 units short of it: the right side stays at
    // 40, and the left stops at 35.
    QTest::newRow("left edge past the right one")
        << int(ResizeHandle::Left) << QPointF(100, 0) << false << false
        << QRectF(QPointF(35, -20), QPointF(40, 20));
    // Same limit on the vertical axis: the top stays at -20, and the bottom stops at -15.
    QTest::newRow("bottom edge past the top one")
        << int(ResizeHandle::Bottom) << QPointF(0, -90) << false << false
        << QRectF(QPointF(-40, -20), QPointF(40, -15));
    // Symmetric and past the centre, both sides would cross, so the width shrinks to the 5-unit
    // minimum, centred on the origin at ±2.5.
    QTest::newRow("symmetric through the origin")
        << int(ResizeHandle::Right) << QPointF(-30, 0) << true << false
        << QRectF(QPointF(-2.5, -20), QPointF(2.5, 20));
    // Proportional keeps the 2:1 ratio from the fixed top-left corner. (120, 60) gives 160 x 80,
    // which already has that ratio, so the point is taken as it is.
    QTest::newRow("proportional corner")
        << int(ResizeHandle::BottomRight) << QPointF(120, 60) << false << true
        << QRectF(QPointF(-40, -20), QPointF(120, 60));
    // The top-right corner is dragged onto the opposite corner. The bottom-left stays at (-40,
    // 20), and the box stops at 10 x 5: the 5-unit minimum on the short side, with the long side
    // twice that.
    QTest::newRow("proportional corner, too small")
        << int(ResizeHandle::TopRight) << QPointF(-40, 20) << false << true
        << QRectF(QPointF(-40, 15), QPointF(-30, 20));
    // With both flags, the corner moves to (-80, -40) and the opposite one mirrors to (80, 40).
    // This doubles the 80 x 40 outline and keeps 2:1.
    QTest::newRow("proportional, symmetric")
        << int(ResizeHandle::TopLeft) << QPointF(-80, -40) << true << true
        << QRectF(QPointF(-80, -40), QPointF(80, 40));
}

void TestHandles::resizeGeometry()
{
    QFETCH(int, position);
    QFETCH(QPointF, p);
    QFETCH(bool, symmetric);
    QFETCH(bool, proportional);
    QFETCH(QRectF, expected);

    const ResizeHandle::Extent current{QPointF(-40, -20), QPointF(40, 20)};
    // resized is static and needs no scene: it turns a handle position, a pointer point and the
    // two flags into a new extent.
    const ResizeHandle::Extent result =
        ResizeHandle::resized(position, p, current, symmetric, proportional);
    QVERIFY2(close(result.topLeft, expected.topLeft()), qPrintable(text(result.topLeft)));
    QVERIFY2(close(result.bottomRight, expected.bottomRight()),
             qPrintable(text(result.bottomRight)));
}

void TestHandles::resizeByDragging_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QRectF>("expected");

    // The body is an 80 x 40 rectangle centred on (0, 0).
    QTest::newRow("right edge") << int(ResizeHandle::Right) << QPointF(20, 7) << int(Qt::NoModifier)
                                << QRectF(-40, -20, 100, 40);
    // Ctrl resizes about the centre: the right edge gains 20, so the left edge moves out by 20,
    // giving width 120 from x = -60. The vertical 7 of the delta has no effect on an edge.
    QTest::newRow("right edge with Ctrl") << int(ResizeHandle::Right) << QPointF(20, 7)
                                          << int(Qt::ControlModifier) << QRectF(-60, -20, 120, 40);
    // Shift snaps the moved corner: the raw point (-47, -33) must end up on (-40, -40), so the
    // snapped point decides the result, not the delta.
    QTest::newRow("corner with Shift lands on the grid")
        << int(ResizeHandle::TopLeft) << QPointF(-7, -13) << int(Qt::ShiftModifier)
        << QRectF(-40, -40, 80, 60);
    // Alt keeps 2:1 from the fixed top-left. The corner goes to (80, 20), which is (120, 40) from
    // (-40, -20). Its component along the 2:1 diagonal is (120*2 + 40)/5 = 56, giving 112 x 56.
    QTest::newRow("corner with Alt keeps the proportions")
        << int(ResizeHandle::BottomRight) << QPointF(40, 0) << int(Qt::AltModifier)
        << QRectF(-40, -20, 112, 56);
    // A right edge dragged 300 to the left stops at the 5-unit minimum width, as in
    // resizeGeometry.
    QTest::newRow("edge past the opposite side") << int(ResizeHandle::Right) << QPointF(-300, 0)
                                                 << int(Qt::NoModifier) << QRectF(-40, -20, 5, 40);
}

void TestHandles::resizeByDragging()
{
    QFETCH(int, position);
    QFETCH(QPointF, delta);
    QFETCH(int, modifiers);
    QFETCH(QRectF, expected);

    Shape *body = fixture->drawBody(Scene::Mode::CreateRect, QPointF(-40, -20), QPointF(40, 20));
    QVERIFY(body);
    fixture->select({body});
    ShapeHandle *handle = handleAt(body, ItemType::ResizeHandle, position);
    QVERIFY(handle && handle->isVisible());
    // The step count is taken just before the drag, so only the drag's own step is compared below.
    const int steps = scene->history().steps().size();

    const QPointF start = handle->scenePos();
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // Modifiers are held on every event from press to release, and the pointer passes a midpoint
    // before its end.
    press(view, start, mods);
    move(view, start + delta / 2, Qt::LeftButton, mods);
    move(view, start + delta, Qt::LeftButton, mods);
    release(view, start + delta, mods);

    const QRectF extent = sceneExtent(body);
    QVERIFY2(close(extent.topLeft(), expected.topLeft())
                 && close(extent.bottomRight(), expected.bottomRight()),
             qPrintable(text(extent.topLeft()) + text(extent.bottomRight())));
    // After the drag, the handle sits at the spot placeOn gives for its position on the new
    // outline, mapped to the scene.
    QVERIFY(close(handle->scenePos(), body->mapToScene(ResizeHandle::placeOn(
                                          position, {body->topLeft(), body->bottomRight()}))));
    QCOMPARE(scene->history().steps().size(), steps + 1);
    QCOMPARE(scene->history().steps().entry(steps).kind, int(HistoryEntry::Changed));

    // Undo restores the exact 80 x 40 extent, with pWidth still 1.0; redo brings the dragged
    // corner back.
    scene->undoStep();
    QCOMPARE(sceneExtent(body), QRectF(-40, -20, 80, 40));
    QCOMPARE(body->pWidth(), 1.0f);
    scene->redoStep();
    QVERIFY(close(sceneExtent(body).bottomRight(), expected.bottomRight()));
}

void TestHandles::circleStaysACircle_data()
{
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("radius");

    // A circle of radius 40 at (0, 0), dragged at its top-left corner (-40, -40).
    QTest::newRow("along the diagonal") << QPointF(-20, -10) << int(Qt::NoModifier) << 47.5;
    // Across the diagonal the move cancels out: the corner at (-10, -70) is (-50, -110) from the
    // fixed corner, the mean is 80, and the radius stays 40.
    QTest::newRow("across the diagonal") << QPointF(30, -30) << int(Qt::NoModifier) << 40.0;
    QTest::newRow("Shift snaps the corner") << QPointF(-20, -10) << int(Qt::ShiftModifier) << 50.0;
    // Ctrl grows about the centre: the corner at (-50, -50) is mirrored to (50, 50), which gives
    // radius 50.
    QTest::newRow("Ctrl grows both ways") << QPointF(-10, -10) << int(Qt::ControlModifier) << 50.0;
}

void TestHandles::circleStaysACircle()
{
    QFETCH(QPointF, delta);
    QFETCH(int, modifiers);
    QFETCH(double, radius);

    Shape *body = fixture->drawBody(Scene::Mode::CreateCircle, QPointF(-40, -40), QPointF(40, 40));
    QVERIFY(body && body->type() == ItemType::CircleShape);
    QCOMPARE(static_cast<CircleShape *>(body)->radius(), 40.0);
    fixture->select({body});
    // A selected circle is expected to have five handles; the count is checked before one is
    // picked.
    QCOMPARE(body->handles().size(), 5);
    ShapeHandle *handle = handleAt(body, ItemType::ResizeHandle, ResizeHandle::TopLeft);
    QVERIFY(handle);
    const QPointF start = handle->scenePos();
    const auto mods = Qt::KeyboardModifiers(modifiers);
    press(view, start, mods);
    move(view, start + delta, Qt::LeftButton, mods);
    release(view, start + delta, mods);

    const auto *circle = static_cast<CircleShape *>(body);
    QVERIFY2(qAbs(circle->radius() - radius) < 1e-6, qPrintable(QString::number(circle->radius())));
    // The outline must stay square with a side of twice the radius, so radius and extent cannot
    // drift apart.
    const QPointF size = body->bottomRight() - body->topLeft();
    QVERIFY(qAbs(size.x() - size.y()) < 1e-6);
    QVERIFY(qAbs(size.x() - 2 * radius) < 1e-6);
}

void TestHandles::rotate_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("angle");

    // Angles start from the handle above the centre and grow clockwise in scene coordinates, so
    // pointing right gives 90.
    QTest::newRow("straight right") << QPointF(100, 0) << false << 90.0;
    // Pointing straight down is reported as -180, not 180.
    QTest::newRow("straight down") << QPointF(0, 100) << false << -180.0;
    QTest::newRow("up and left") << QPointF(-100, -100) << false << -45.0;
    // Free rotation follows the pointer: atan(30/100) is about 16.699 degrees past the 90 for
    // straight right.
    QTest::newRow("free") << QPointF(100, 30) << false << 90.0 + 16.69924423;
    // With Shift, the free 106.7 degrees becomes 105, and 95.7 for (100, 10) becomes 90, which is
    // consistent with 15-degree steps.
    QTest::newRow("Shift, 105") << QPointF(100, 30) << true << 105.0;
    QTest::newRow("Shift, 90") << QPointF(100, 10) << true << 90.0;
}

void TestHandles::rotate()
{
    QFETCH(QPointF, pointer);
    QFETCH(bool, shift);
    QFETCH(double, angle);

    Shape *body = fixture->drawBody(Scene::Mode::CreateRect, QPointF(-40, -20), QPointF(40, 20));
    fixture->select({body});
    ShapeHandle *handle = handleAt(body, ItemType::RotateHandle);
    QVERIFY(handle);
    QCOMPARE(handle->scenePos(), QPointF(0, -40));
    const auto mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    press(view, handle->scenePos(), mods);
    move(view, (handle->scenePos() + pointer) / 2, Qt::LeftButton, mods);
    move(view, pointer, Qt::LeftButton, mods);
    release(view, pointer, mods);

    QVERIFY2(qAbs(body->angle() - angle) < 1e-4,
             qPrintable(QString::number(body->angle(), 'g', 10)));
    // The body turns about its own centre, so its scene position stays at the origin.
    QCOMPARE(body->scenePos(), QPointF(0, 0));
    // The newest step, at the history's current index, must be a Changed step.
    QCOMPARE(scene->history().steps().entry(scene->history().steps().index()).kind,
             int(HistoryEntry::Changed));
    scene->undoStep();
    QCOMPARE(body->angle(), 0.0);
}

void TestHandles::childTurnsAboutItsJoint()
{
    Shape *child = fixture->drawBody(Scene::Mode::CreateRect, QPointF(-40, -20), QPointF(40, 20));
    Shape *parent = fixture->drawBody(Scene::Mode::CreateRect, QPointF(60, -20), QPointF(140, 20));
    // The joint at (30, 0) lies inside the child, 30 right of its centre, and 30 left of the
    // parent's edge at 60.
    const QPointF jointPos(30, 0);
    Joint *joint = fixture->join(child, parent, jointPos);
    QVERIFY(joint);

    fixture->select({child});
    ShapeHandle *handle = handleAt(child, ItemType::RotateHandle);
    QVERIFY(handle && handle->isVisible());
    const QPointF start = handle->scenePos();
    // The handle lies up and left of the joint, along (-30, -40); pointing it the opposite way
    // turns the body upside down about the joint.
    press(view, start);
    // The pointer ends at (90, 80), which is (60, 80) from the joint: twice (30, 40), the
    // direction opposite the handle.
    move(view, jointPos + QPointF(60, 20));
    move(view, jointPos + QPointF(60, 80));
    release(view, jointPos + QPointF(60, 80));

    QVERIFY(close(joint->scenePos(), jointPos));
    QVERIFY2(qAbs(qAbs(child->angle()) - 180.0) < 1e-6,
             qPrintable(QString::number(child->angle())));
    // The centre went round the joint: it was 30 px left of it, it is now 30 px right.
    QVERIFY2(close(child->scenePos(), QPointF(60, 0)), qPrintable(text(child->scenePos())));
    // The parent does not move; its centre stays at (100, 0).
    QVERIFY(close(parent->scenePos(), QPointF(100, 0)));

    // Undo puts back both the child's centre and its angle, and the joint stays where it was.
    scene->undoStep();
    QVERIFY(close(child->scenePos(), QPointF(0, 0)));
    QVERIFY(close(joint->scenePos(), jointPos));
    QCOMPARE(child->angle(), 0.0);
}

void TestHandles::pressWithoutDragRecordsNothing()
{
    Shape *body = fixture->drawBody(Scene::Mode::CreateRect, QPointF(-40, -20), QPointF(40, 20));
    fixture->select({body});
    const int steps = scene->history().steps().size();
    // The spy records which object the inspector is asked to show on each click.
    QSignalSpy inspected(scene, &Scene::inspectObject);
    // Every handle is clicked in turn. None may stay dragged, add a step or change the extent.
    for (ShapeHandle *handle : body->handles()) {
        click(view, handle->scenePos());
        QVERIFY(!static_cast<Handle *>(handle)->isDragged());
        // The inspector stays on the body whose handle was pressed.
        QCOMPARE(inspected.last().at(0).value<SceneObject *>(), static_cast<SceneObject *>(body));
    }
    QCOMPARE(scene->history().steps().size(), steps);
    QCOMPARE(sceneExtent(body), QRectF(-40, -20, 80, 40));
    QVERIFY(body->isSelected());
}

void TestHandles::handlesKeepTheirSizeOnScreen()
{
    Shape *body = fixture->drawBody(Scene::Mode::CreateRect, QPointF(-40, -20), QPointF(40, 20));
    fixture->select({body});
    // Four wheel steps zoom in past 1.7. Each handle is scaled by the inverse of the zoom, so its
    // scene bounds map back to about 10 pixels on screen, allowing one pixel for rounding.
    wheel(view, 4);
    const double zoom = view->zoom();
    QVERIFY(zoom > 1.7);
    for (ShapeHandle *handle : body->handles()) {
        QCOMPARE(handle->scale(), 1.0 / zoom);
        const QRect onScreen = view->mapFromScene(handle->sceneBoundingRect()).boundingRect();
        QVERIFY2(qAbs(onScreen.width() - 10) <= 1, qPrintable(QString::number(onScreen.width())));
    }
    // A body made at this zoom gets handles of the same size on screen.
    Shape *later = fixture->drawBody(Scene::Mode::CreateRect, QPointF(100, -20), QPointF(180, 20));
    fixture->select({later});
    for (ShapeHandle *handle : later->handles())
        QCOMPARE(handle->scale(), 1.0 / zoom);
}

void TestHandles::severalBodiesShareOneOutline()
{
    RectShape *a = fixture->rect(QPointF(-150, 0));
    RectShape *b = fixture->rect(QPointF(0, 100));
    RectShape *c = fixture->rect(QPointF(150, -60));
    QVERIFY(a && b && c);
    // Returns the first GroupFrame among the scene items, or nullptr when there is none, which the
    // single-selection check allows.
    const auto frame = [this]() -> GroupFrame * {
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() == ItemType::GroupFrame)
                return static_cast<GroupFrame *>(item);
        }
        return nullptr;
    };
    // The union of the bodies' scene bounding rects, which is the area the frame must cover.
    const auto around = [](const QList<RectShape *> &bodies) {
        QRectF rect;
        for (const RectShape *body : bodies)
            rect |= body->sceneBoundingRect();
        return rect;
    };

    // One body: its own handles.
    fixture->select({a});
    QVERIFY(a->handlesShown());
    QVERIFY(!frame() || !frame()->isVisible());

    // Several: one outline around them all, no body's own handles.
    fixture->select({a, b, c});
    QVERIFY(frame() && frame()->isVisible());
    QCOMPARE(frame()->frameRect(), around({a, b, c}));
    for (const RectShape *body : {a, b, c})
        QVERIFY(!body->handlesShown());

    // A drag on one of them moves them all, with the outline, and resizes none.
    const QSizeF size = b->sceneBoundingRect().size();
    const QPointF start = b->pos();
    fixture->dragBody(b->sceneBoundingRect().center(),
                      b->sceneBoundingRect().center() + QPointF(40, 20));
    QCOMPARE(b->pos(), start + QPointF(40, 20));
    QCOMPARE(b->sceneBoundingRect().size(), size);
    // QTRY_COMPARE retries while events are processed, so the frame may catch up with the moved
    // bodies a little after the drag.
    QTRY_COMPARE(frame()->frameRect(), around({a, b, c}));

    // Back to one: the handles return and the outline goes.
    fixture->select({c});
    QVERIFY(c->handlesShown());
    // The frame still exists once it has been made, so frame() can be checked here without
    // allowing nullptr; it must only be hidden.
    QVERIFY(!frame()->isVisible());
}

QTEST_MAIN(TestHandles)
#include "tst_handles.moc"
