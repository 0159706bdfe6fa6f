/*
 * Drives a View inside a SceneViewFixture with wheel, mouse, resize and show events, and checks
 * the zoom and scroll position it ends up with. init builds a fresh 640×480 fixture before every
 * test function and cleanup destroys it, so the raw view pointer is valid only between those two
 * calls. Zoom checks go through zoomladder::steps(), the list of allowed zoom factors, and compare
 * view->zoom() with the scale on the diagonal of view->transform(). Placement checks map viewport
 * pixels to scene coordinates and measure how far a chosen scene point has drifted, in scene
 * units.
 */
#include "editor/zoomladder.h"
#include "scenebuilder.h"
#include "sceneviewfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Where the view shows the scene's bodies and joints, in viewport pixels.
QRect shownObjects(View &view)
{
    // A default QRectF is null, and uniting a null rectangle with another yields the other, so the
    // first object's bounds start the union; with no objects the result stays null.
    QRectF rect;
    const QList<SceneObject *> objects = view.sceneDocument()->sceneObjects();
    for (const SceneObject *object : objects)
        rect |= object->sceneBoundingRect();
    // mapFromScene turns a rectangle into a polygon because the transform could rotate it, so its
    // bounding box is taken as the pixel rectangle.
    return view.mapFromScene(rect).boundingRect();
}

} // namespace

class TestView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ladder();
    void wheelWalksTheLadder_data();
    void wheelWalksTheLadder();
    void zoomKeepsThePointUnderThePointer();
    void middleButtonPansWithoutReachingTheScene();
    void showingRecentresAndKeepsTheZoom();
    void staysCentredThroughResizesUntilMoved();
    void zoomCommandsKeepTheMiddle();
    void zoomToFitShowsEveryBody();
    void openedSceneFitsWhenLarger_data();
    void openedSceneFitsWhenLarger();
    void overlayTextIsDrawnOnlyWhenSet();
    void selectModeDecidesTheRubberBand();

private:
    // Rebuilt for every test function; it owns the view that the pointer below aims at.
    std::unique_ptr<SceneViewFixture> fixture;
    View *view = nullptr;
};

void TestView::init()
{
    // If the window is never exposed, the QVERIFY stops the test function here, so later mapping
    // never runs on a viewport that was not shown.
    fixture = std::make_unique<SceneViewFixture>(QSize(640, 480));
    QVERIFY(fixture->exposed());
    view = &fixture->view;
}

void TestView::cleanup()
{
    // Resetting destroys the view, so the pointer is cleared at once rather than dangling into the
    // next test.
    fixture.reset();
    view = nullptr;
}

void TestView::ladder()
{
    // The ladder has 28 ascending steps with 1.0 at index 17, so 17 steps lie below the actual
    // size and 10 above; the wheel rows count notches from these indices.
    const auto &steps = zoomladder::steps();
    QCOMPARE(steps.size(), std::size_t(28));
    QCOMPARE(steps[17], 1.0);
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    QVERIFY(qAbs(steps.front() - 0.0929259) < 1e-6);
    QVERIFY(qAbs(steps.back() - 4.045558) < 1e-6);
}

void TestView::wheelWalksTheLadder_data()
{
    QTest::addColumn<QList<int>>("notches");
    QTest::addColumn<double>("zoom");

    // Every row starts at zoom 1.0, index 17: one notch up lands on the next step, 1.15, and one
    // notch down on the step below, 1/1.15.
    QTest::newRow("one up") << QList<int>{1} << 1.15;
    QTest::newRow("one down") << QList<int>{-1} << 1.0 / 1.15;
    // Seventeen notches down go from index 17 to index 0, the lowest step; twenty notches down
    // stop there instead of running past the front.
    QTest::newRow("seventeen down reach the bottom") << QList<int>{-17} << 0.0929259;
    QTest::newRow("further down stays") << QList<int>{-20} << 0.0929259;
    // Ten notches up go from index 17 to 27, the last of the 28 steps; fourteen stop at the top.
    QTest::newRow("ten up reach the top") << QList<int>{10} << 4.045558;
    QTest::newRow("further up stays") << QList<int>{14} << 4.045558;
    // Twenty notches up stop at index 27, so the single notch down afterwards counts from 27 and
    // not from 37.
    QTest::newRow("top then down") << QList<int>{20, -1} << 4.045558 / 1.15;
    QTest::newRow("there and back") << QList<int>{4, -4} << 1.0;
}

void TestView::wheelWalksTheLadder()
{
    QFETCH(QList<int>, notches);
    QFETCH(double, zoom);

    // Each element is one wheel call with that many notches, applied in order.
    for (int n : notches)
        editorinput::wheel(view, n);
    // The failure message prints the zoom to ten digits, so a near miss shows which value was
    // reached.
    QVERIFY2(qAbs(view->zoom() - zoom) < 1e-5, qPrintable(QString::number(view->zoom(), 'g', 10)));
    // Both the horizontal and vertical scale of the transform must equal zoom(), so the zoom keeps
    // the aspect and adds no other scale.
    QVERIFY(qAbs(view->transform().m11() - zoom) < 1e-5);
    QVERIFY(qAbs(view->transform().m22() - zoom) < 1e-5);
    // The zoom is always exactly a step of the ladder (or 1.0, which is one).
    const auto &steps = zoomladder::steps();
    // Compared with == and not within a tolerance, so repeated steps must not pile up rounding
    // error.
    QVERIFY(std::find(steps.begin(), steps.end(), view->zoom()) != steps.end());
}

void TestView::zoomKeepsThePointUnderThePointer()
{
    // A plain move first puts the pointer at this point; the wheel calls below pass no position of
    // their own.
    const QPoint pointer(500, 120);
    editorinput::mouse(view, QEvent::MouseMove, pointer, Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    const QPointF before = view->mapToScene(pointer);
    // The sequence climbs, drops below 1.0 and then jumps three notches at once; after every call
    // the scene point under the pointer may drift by less than one scene unit.
    for (int n : {1, 1, 1, -1, -1, -1, -1, -1, 3}) {
        editorinput::wheel(view, n);
        const QPointF after = view->mapToScene(pointer);
        QVERIFY2(QLineF(before, after).length() < 1.0, qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                                                      .arg(before.x())
                                                                      .arg(before.y())
                                                                      .arg(after.x())
                                                                      .arg(after.y())));
    }
}

void TestView::middleButtonPansWithoutReachingTheScene()
{
    // Counts the scene's mouseMoved signals, which shows which pointer moves reach the scene.
    QSignalSpy moves(view->sceneDocument(), &Scene::mouseMoved);
    const QPoint start(300, 200);
    const QPointF sceneAtStart = view->mapToScene(start);

    // Between this press and the release the view reports panning; the five moves add up to (50,
    // 30) pixels.
    editorinput::mouse(view, QEvent::MouseButtonPress, start, Qt::MiddleButton, Qt::MiddleButton,
                       Qt::NoModifier);
    QVERIFY(view->isPanning());
    for (int i = 1; i <= 5; ++i)
        editorinput::mouse(view, QEvent::MouseMove, start + QPoint(10 * i, 6 * i), Qt::NoButton,
                           Qt::MiddleButton, Qt::NoModifier);
    editorinput::mouse(view, QEvent::MouseButtonRelease, start + QPoint(50, 30), Qt::MiddleButton,
                       Qt::NoButton, Qt::NoModifier);
    QVERIFY(!view->isPanning());
    // None of the moves made while panning reached the scene.
    QCOMPARE(moves.count(), 0);

    // The scene point grabbed at the start has followed the pointer.
    QVERIFY(QLineF(view->mapToScene(start + QPoint(50, 30)), sceneAtStart).length() < 1.0);

    // A plain move after the release reaches the scene again, so only the moves made while panning
    // were held back.
    editorinput::mouse(view, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCOMPARE(moves.count(), 1);
}

void TestView::showingRecentresAndKeepsTheZoom()
{
    // Two notches up from index 17 land on index 19, the step the last check expects.
    editorinput::wheel(view, 2);
    // Moves the centre more than 100 scene units away from the origin, the state that showing
    // again must undo.
    view->translate(-300, 170);
    QVERIFY(QLineF(view->mapToScene(view->viewport()->rect().center()), QPointF()).length() > 100);

    view->hide();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // After hiding and showing, the origin is back in the viewport's middle within 2 units, while
    // the zoom stays two steps up.
    QVERIFY(QLineF(view->mapToScene(view->viewport()->rect().center()), QPointF()).length() < 2.0);
    QCOMPARE(view->zoom(), zoomladder::steps()[19]);
}

void TestView::zoomCommandsKeepTheMiddle()
{
    const QPoint middle = view->viewport()->rect().center();
    // Moving off the origin first shows that the zoom commands keep whatever sits in the middle,
    // not only the origin.
    view->translate(-120, 80);
    const QPointF before = view->mapToScene(middle);
    // zoomIn goes from index 17 to 18, the two zoomOuts go from 18 to 16, and actualSize returns
    // to 1.0; through all of them the point under the middle pixel moves less than 1.5 units.
    view->zoomIn();
    QCOMPARE(view->zoom(), zoomladder::steps()[18]);
    view->zoomOut();
    view->zoomOut();
    QCOMPARE(view->zoom(), zoomladder::steps()[16]);
    view->actualSize();
    QCOMPARE(view->zoom(), 1.0);
    QVERIFY(QLineF(view->mapToScene(middle), before).length() < 1.5);
}

void TestView::zoomToFitShowsEveryBody()
{
    Scene &scene = *view->sceneDocument();
    // Far apart and off the origin: at zoom 1.0 neither would be in view.
    scenebuilder::addRect(scene, "left", -30, 12, 1, 1);
    // At zoom 1.0 these two 1×1 rectangles lie 55 scene units apart horizontally.
    scenebuilder::addRect(scene, "right", 25, 20, 1, 1);
    view->zoomToFit();
    const QRect shown = shownObjects(*view);
    QVERIFY2(view->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                                      .arg(shown.x())
                                                                      .arg(shown.y())
                                                                      .arg(shown.width())
                                                                      .arg(shown.height())));
    // As large as that allows: the wider of the two fits uses most of the view.
    QVERIFY(shown.width() > view->viewport()->width() * 0.8);
    // The fit zooms out below 1.0 to bring both rectangles in.
    QVERIFY(view->zoom() < 1.0);

    // The next notch goes back onto the ladder.
    editorinput::wheel(view, 1);
    // However far the fit moved the zoom, one notch lands on an exact ladder value again.
    const auto &steps = zoomladder::steps();
    QVERIFY(std::find(steps.begin(), steps.end(), view->zoom()) != steps.end());

    // Nothing to fit: the origin at zoom 1.0.
    SceneViewFixture empty(QSize(400, 300));
    QVERIFY(empty.exposed());
    empty.view.zoomIn();
    empty.view.zoomToFit();
    QCOMPARE(empty.view.zoom(), 1.0);
}

void TestView::openedSceneFitsWhenLarger_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<bool>("fitted");
    // A 2-unit span fits at 1.0, so the view keeps the actual size with the origin centred; a
    // 40-unit span does not, so the view zooms below 1.0.
    QTest::newRow("fits at 1.0: origin in the middle") << 2.0 << false;
    QTest::newRow("wider than the view") << 40.0 << true;
}

void TestView::openedSceneFitsWhenLarger()
{
    QFETCH(double, span);
    QFETCH(bool, fitted);
    // The scene is built and serialised on its own, so the view meets it only through
    // readFromStream.
    Scene source;
    scenebuilder::addRect(source, "a", -span / 2, 0, 0.5, 0.5);
    scenebuilder::addRect(source, "b", span / 2, 1, 0.5, 0.5);
    QByteArray bytes = scenebuilder::saved(source);

    View opened;
    QDataStream in(&bytes, QIODevice::ReadOnly);
    QVERIFY(opened.readFromStream(in));
    // The view gets one size before it is shown and a larger one after it is exposed; the fit or
    // centring must follow the second resize.
    opened.resize(640, 480);
    opened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opened));
    // The window settles to a larger size after the show; the scene follows it.
    opened.resize(800, 600);
    QCOMPARE(opened.zoom() < 1.0, fitted);
    const QPointF middle = opened.mapToScene(opened.viewport()->rect().center());
    if (fitted) {
        // When fitted, the pixel box of both bodies lies wholly inside the viewport.
        QVERIFY(opened.viewport()->rect().contains(shownObjects(opened)));
    } else {
        QVERIFY(QLineF(middle, QPointF()).length() < 2.0);
    }
    // Once the user zooms the view is theirs.
    opened.zoomIn();
    const double zoom = opened.zoom();
    opened.resize(500, 400);
    QCOMPARE(opened.zoom(), zoom);
}

void TestView::staysCentredThroughResizesUntilMoved()
{
    // Distance in scene units from the origin to the scene point under the viewport's middle
    // pixel.
    const auto offCentre = [this] {
        return QLineF(view->mapToScene(view->viewport()->rect().center()), QPointF()).length();
    };
    // A window that settles to its size after showing (maximizing) keeps the origin centred.
    view->resize(1000, 700);
    // The new size may take effect only after events are processed, so the check retries until it
    // holds or times out.
    QTRY_VERIFY(offCentre() < 2.0);

    // Once the user has moved the view, a resize leaves the view where the user put it.
    const QPoint start(300, 200);
    // A middle-button drag of (80, 40) pixels moves the view by hand.
    editorinput::mouse(view, QEvent::MouseButtonPress, start, Qt::MiddleButton, Qt::MiddleButton,
                       Qt::NoModifier);
    editorinput::mouse(view, QEvent::MouseMove, start + QPoint(80, 40), Qt::NoButton,
                       Qt::MiddleButton, Qt::NoModifier);
    editorinput::mouse(view, QEvent::MouseButtonRelease, start + QPoint(80, 40), Qt::MiddleButton,
                       Qt::NoButton, Qt::NoModifier);
    // The scene point at the top-left pixel is the anchor: after the shrink it must still be at
    // the top-left within 2 units.
    const QPointF topLeft = view->mapToScene(QPoint(0, 0));
    view->resize(640, 480);
    // Waits until the viewport really is narrower than 700 pixels before comparing positions.
    QTRY_COMPARE(view->viewport()->width() < 700, true);
    QVERIFY(QLineF(view->mapToScene(QPoint(0, 0)), topLeft).length() < 2.0);
}

void TestView::overlayTextIsDrawnOnlyWhenSet()
{
    // Count white pixels in the strip where the prompt goes.
    const auto whitePixels = [this] {
        // Grabs the viewport as drawn and counts pure white pixels in its top 30 rows across the
        // full width.
        const QImage image = view->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == Qt::white;
        return count;
    };
    // With no text set the strip holds no white pixel at all, so any white later comes from the
    // overlay.
    QCOMPARE(whitePixels(), 0);
    view->setOverlayText(QStringLiteral("Select child body"));
    QCOMPARE(view->overlayText(), QStringLiteral("Select child body"));
    // More than 20 white pixels show the text was drawn; setting a null string brings the count
    // back to zero.
    QVERIFY(whitePixels() > 20);
    view->setOverlayText(QString());
    QCOMPARE(whitePixels(), 0);
}

void TestView::selectModeDecidesTheRubberBand()
{
    view->setSelectMode(Scene::Mode::Select);
    // Only Select mode turns on rubber-band dragging.
    QCOMPARE(view->dragMode(), QGraphicsView::RubberBandDrag);
    // The loop casts the integers 1 to 4 to Scene::Mode values, and every one of them turns
    // dragging off.
    for (int mode = 1; mode <= 4; ++mode) {
        view->setSelectMode(Scene::Mode(mode));
        QCOMPARE(view->dragMode(), QGraphicsView::NoDrag);
    }
}

QTEST_MAIN(TestView)
#include "tst_view.moc"
