// Randomised quantities in the editor: the panel's toggles and bounds, undo, copy and paste,
// deleting and undoing, and the outlines of randomised starts on the canvas.

#include "editor/history/scenehistory.h"
#include "editor/rangeoutlines.h"
#include "inspector/infopanel.h"
#include "inspector/rangeboundedit.h"
#include "scene/joint.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "tests/panelinput.h"
#include "tests/scenebuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace scenebuilder;

namespace {

// A body in a scene and the panel of one object, shown in an active window.
struct Desk
{
    // The pole is placed above the cart and the hinge joins pole to cart, so
    // outlinesAtTheEndsOfStartRanges can check that the pole's angle outlines swing about the
    // hinge while the hinge stays where it is.
    Desk()
    {
        cart = addRect(scene, QStringLiteral("cart"), 0.0, 0.0, 1.0, 0.5);
        pole = addRect(scene, QStringLiteral("pole"), 0.0, 1.0, 0.2, 1.5);
        hinge = addJoint(scene, QStringLiteral("hinge"), 0.0, 0.25, pole, cart);
        // The layout is parented to the window, so show() can reach it through window.layout();
        // without it that call would have no layout to add the panel to.
        new QVBoxLayout(&window);
        window.resize(500, 900);
    }

    // Builds the panel of obj, puts it in the window and waits for the window to become active.
    // The result is whether that happened within QTest's wait, and every caller wraps it in
    // QVERIFY so a test stops before clicking or typing into an inactive window.
    bool show(SceneObject *obj)
    {
        panel = obj->createInfoPanel();
        window.layout()->addWidget(panel);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Each quantity's row is found by the object name "range_" plus its key. toggle and bound
    // search only inside that row, so the names "randomise", "min" and "max", which every row
    // shares, reach the right widgets.
    QWidget *row(const QString &key) const
    {
        return panel->findChild<QWidget *>(QStringLiteral("range_") + key);
    }
    QCheckBox *toggle(const QString &key) const
    {
        return row(key)->findChild<QCheckBox *>(QStringLiteral("randomise"));
    }
    RangeBoundEdit *bound(const QString &key, const char *which) const
    {
        return row(key)->findChild<RangeBoundEdit *>(QLatin1String(which));
    }

    Scene scene;
    RectShape *cart = nullptr;
    RectShape *pole = nullptr;
    Joint *hinge = nullptr;
    QWidget window;
    // Stays null until show() runs, so row, toggle and bound can only be used after show().
    InfoPanel *panel = nullptr;
};

// Lets a test write a set of ranges as a brace list by calling set once for each pair.
RandomRanges rangesOf(std::initializer_list<std::pair<RandomQuantity, RandomRange>> entries)
{
    RandomRanges ranges;
    for (const auto &[quantity, range] : entries)
        ranges.set(quantity, range);
    return ranges;
}

} // namespace

class TestRandomRanges : public QObject
{
    Q_OBJECT

private slots:
    void panelOffersTheObjectsQuantities_data();
    void panelOffersTheObjectsQuantities();
    void panelEditsAreUndoSteps();
    void minAboveMaxIsRefused_data();
    void minAboveMaxIsRefused();
    void copyPasteAndDeleteKeepRanges();
    void outlinesAtTheEndsOfStartRanges();
};

// Each row names the object whose panel is shown and the keys its rows must carry. QCOMPARE on a
// QStringList is order-sensitive, so the keys are also the order in which the panel's rows are
// found.
void TestRandomRanges::panelOffersTheObjectsQuantities_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("body")
        << "cart"
        << QStringList{
               "density", "friction", "restitution", "linear_damping", "angular_damping", "x",
               "y",       "angle",    "velocity_x",  "velocity_y",     "angular_velocity"};
    QTest::newRow("joint") << "hinge" << QStringList{"max_motor_torque", "max_motor_speed"};
    QTest::newRow("world") << "world" << QStringList{"gravity_x", "gravity_y"};
}

void TestRandomRanges::panelOffersTheObjectsQuantities()
{
    QFETCH(QString, object);
    QFETCH(QStringList, keys);
    Desk desk;
    // Any name other than "cart" or "hinge" falls through to the scene's proxy, which is how the
    // "world" row reaches the scene's own panel.
    SceneObject *obj = object == "cart"    ? static_cast<SceneObject *>(desk.cart)
                       : object == "hinge" ? static_cast<SceneObject *>(desk.hinge)
                                           : desk.scene.proxy();
    QVERIFY(desk.show(obj));
    QStringList shown;
    // findChildren searches the whole widget tree, so rows nested inside layouts' widgets are
    // found too. They are collected in the order it yields them.
    for (const QWidget *row : desk.panel->findChildren<QWidget *>()) {
        if (row->objectName().startsWith(QLatin1String("range_")))
            shown << row->objectName().mid(6);
    }
    QCOMPARE(shown, keys);
}

void TestRandomRanges::panelEditsAreUndoSteps()
{
    Desk desk;
    // The density is set before the panel is built, so turning the range on has a known value to
    // start from.
    desk.pole->setDensity(2.0f);
    QVERIFY(desk.show(desk.pole));

    // Turned on, the range starts at the value the body holds.
    desk.toggle(QStringLiteral("density"))->click();
    QCOMPARE(*desk.pole->ranges().range(RandomQuantity::Density), (RandomRange{2.0f, 2.0f, false}));
    // Each bound is typed and committed on its own, so min and max each add one undo step.
    QVERIFY(panelinput::type(desk.bound(QStringLiteral("density"), "min"), QStringLiteral("1.5")));
    QVERIFY(panelinput::type(desk.bound(QStringLiteral("density"), "max"), QStringLiteral("3")));
    QCOMPARE(*desk.pole->ranges().range(RandomQuantity::Density), (RandomRange{1.5f, 3.0f, false}));
    QVERIFY(desk.scene.isModified());

    // Taken off, and brought back by undo with its bounds.
    desk.toggle(QStringLiteral("density"))->click();
    QVERIFY(desk.pole->ranges().isEmpty());
    // Four steps are recorded by now: turning on, min, max and turning off. This undo reverses
    // only the last of them.
    desk.scene.undoStep();
    QCOMPARE(*desk.pole->ranges().range(RandomQuantity::Density), (RandomRange{1.5f, 3.0f, false}));
    QVERIFY(desk.toggle(QStringLiteral("density"))->isChecked());
    // The max was typed as "3" but shows "3.0", so the panel refreshes its edits from the body
    // after an undo rather than keeping what was typed.
    QCOMPARE(desk.bound(QStringLiteral("density"), "max")->text(), QStringLiteral("3.0"));
    // Each bound was its own step; undoing them all leaves the body as it was.
    for (int i = 0; i < 3; ++i)
        desk.scene.undoStep();
    QVERIFY(desk.pole->ranges().isEmpty());
    QVERIFY(!desk.toggle(QStringLiteral("density"))->isChecked());
    QVERIFY(!desk.bound(QStringLiteral("density"), "min")->isEnabled());
    // Redo replays only the first step, turning the range on, so the range is back at the body's
    // density of 2 rather than at the typed bounds.
    desk.scene.redoStep();
    QCOMPARE(*desk.pole->ranges().range(RandomQuantity::Density), (RandomRange{2.0f, 2.0f, false}));
}

// The angle range is -10 to 10. Typing a min of 15 would pass the max, and a max of -15 would fall
// below the min. Each row gives the refusal text the edit must show.
void TestRandomRanges::minAboveMaxIsRefused_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("min above max") << "min"
                                   << "15"
                                   << "must not be above max";
    QTest::newRow("max below min") << "max"
                                   << "-15"
                                   << "must not be below min";
}

void TestRandomRanges::minAboveMaxIsRefused()
{
    QFETCH(QString, which);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    Desk desk;
    desk.pole->setRanges(rangesOf({{RandomQuantity::Angle, {-10.0f, 10.0f, false}}}));
    QVERIFY(desk.show(desk.pole));
    // The history length is taken now, so the test can show that a refused bound adds no undo
    // step.
    const auto steps = desk.scene.history().steps().size();

    RangeBoundEdit *edit = desk.bound(QStringLiteral("angle"), qPrintable(which));
    QVERIFY(panelinput::type(edit, typed));
    QCOMPARE(edit->refusal(), reason);
    QCOMPARE(*desk.pole->ranges().range(RandomQuantity::Angle),
             (RandomRange{-10.0f, 10.0f, false}));
    QCOMPARE(desk.scene.history().steps().size(), steps);
    // A bound that fits again is taken.
    QVERIFY(panelinput::type(edit, which == "min" ? QStringLiteral("10") : QStringLiteral("-10")));
    QVERIFY(edit->refusal().isEmpty());
    const RandomRange range = *desk.pole->ranges().range(RandomQuantity::Angle);
    // Either way both bounds end up equal: {10, 10} in the min case and {-10, -10} in the max
    // case.
    QCOMPARE(range.min, which == "min" ? 10.0f : -10.0f);
    QCOMPARE(range.max, which == "min" ? 10.0f : -10.0f);
}

void TestRandomRanges::copyPasteAndDeleteKeepRanges()
{
    Desk desk;
    const RandomRanges poleRanges = rangesOf({{RandomQuantity::Angle, {-10.0f, 10.0f, true}},
                                              {RandomQuantity::Friction, {0.1f, 0.5f, false}}});
    const RandomRanges hingeRanges =
        rangesOf({{RandomQuantity::MaxMotorTorque, {1.0f, 2.0f, false}}});
    desk.pole->setRanges(poleRanges);
    desk.hinge->setRanges(hingeRanges);

    // Three objects are copied and pasted, so the scene goes from 3 to 6 objects.
    desk.scene.copyObjects({desk.cart, desk.pole, desk.hinge});
    desk.scene.pasteClipboard();
    QCOMPARE(desk.scene.objectsById().size(), 6);
    int ranged = 0;
    for (const SceneObject *obj : desk.scene.objectsById()) {
        // The originals are skipped by pointer, so only the pasted copies are checked.
        if (obj == desk.pole || obj == desk.hinge)
            continue;
        if (obj->type() == ItemType::Joint) {
            QCOMPARE(obj->ranges(), hingeRanges);
            ++ranged;
        } else if (!obj->ranges().isEmpty()) {
            QCOMPARE(obj->ranges(), poleRanges);
            ++ranged;
        }
    }
    QCOMPARE(ranged, 2);
    // Undo and redo of the paste bring the copies back with their ranges.
    desk.scene.undoStep();
    QCOMPARE(desk.scene.objectsById().size(), 3);
    desk.scene.redoStep();
    QCOMPARE(desk.scene.objectsById().size(), 6);

    // Deleted and undone, the pole comes back randomised.
    const int poleId = desk.pole->id();
    desk.scene.clearObjectSelection();
    desk.pole->setSelected(true);
    desk.scene.deleteSelection(false);
    // Lets queued events run before the scene is asked whether the pole is still there.
    QTest::qWait(0);
    QVERIFY(!desk.scene.findObject(poleId));
    desk.scene.undoStep();
    QVERIFY(desk.scene.findObject(poleId));
    QCOMPARE(desk.scene.findObject(poleId)->ranges(), poleRanges);
}

void TestRandomRanges::outlinesAtTheEndsOfStartRanges()
{
    Desk desk;
    RangeOutlines *outlines = desk.scene.rangeOutlines();
    // The outlines are rebuilt when the scene emits modified, so each change of ranges below is
    // followed by emitting that signal.
    desk.cart->setRanges(rangesOf({{RandomQuantity::Density, {1.0f, 2.0f, false}}}));
    emit desk.scene.modified();
    QVERIFY(outlines->outlines().isEmpty()); // a material drawn anew moves nothing

    // x from -1 m to 2 m: the cart's outline one metre to the left and two to the right.
    desk.cart->setRanges(rangesOf({{RandomQuantity::PositionX, {-1.0f, 2.0f, false}}}));
    emit desk.scene.modified();
    // One outline is drawn at each end of the range, min first, and one band spans them.
    QCOMPARE(outlines->outlines().size(), 2);
    const QRectF cart = desk.cart->sceneBoundingRect();
    // The offsets show 80 scene units per metre: -1 m × 80 gives -80, and 2 m × 80 gives 160.
    QCOMPARE(outlines->outlines().at(0).boundingRect(), cart.translated(-80.0, 0.0));
    QCOMPARE(outlines->outlines().at(1).boundingRect(), cart.translated(160.0, 0.0));
    QCOMPARE(outlines->bands().size(), 1);
    // The band is the cart's rectangle stretched 80 units to the left and 160 to the right,
    // covering every start in between.
    QCOMPARE(outlines->bands().at(0).boundingRect(), cart.adjusted(-80.0, 0.0, 160.0, 0.0));
    // The outlines take no clicks: what lies under them is still picked.
    QVERIFY(!desk.scene.items(cart.translated(160.0, 0.0).center()).contains(outlines));

    // The pole's angle turns it about its hinge: its upper end swings, the hinge stays.
    desk.cart->setRanges({});
    desk.pole->setRanges(rangesOf({{RandomQuantity::Angle, {-90.0f, 90.0f, false}}}));
    emit desk.scene.modified();
    // At -90 and 90 degrees the pole lies flat on either side of the hinge. Each box is therefore
    // under 20 units tall, and its centre lies within 10 units of the hinge's height.
    QCOMPARE(outlines->outlines().size(), 2);
    const QPointF hinge = desk.hinge->scenePos();
    for (const QPainterPath &turned : outlines->outlines()) {
        const QRectF box = turned.boundingRect();
        QVERIFY(box.height() < 20.0); // lying flat
        QVERIFY(qAbs(box.center().y() - hinge.y()) < 10.0);
    }
    // Outlines come min end first, as they did for x, so the -90 degree outline lies left of the
    // hinge and the 90 degree outline right of it.
    QVERIFY(outlines->outlines().at(0).boundingRect().center().x() < hinge.x());
    QVERIFY(outlines->outlines().at(1).boundingRect().center().x() > hinge.x());
}

QTEST_MAIN(TestRandomRanges)
#include "tst_randomranges.moc"
