/*
 * Drives the scene editor's modes through simulated mouse and key input on a fixture view, then
 * checks the bodies, joints, preview items, prompts and undo history that result. Each test gets a
 * fresh SceneViewFixture in init, whose view and scene are cached as raw pointers and cleared
 * again in cleanup. setMode switches modes through the same modeactions::apply call the toolbar
 * handler uses, so its side effects on selection, flags and prompts are exercised. The
 * anonymous-namespace helpers filter scene objects into bodies and joints, count plain Qt preview
 * items by type, and collect prompt texts from awaitJoint. menuAt captures a context menu's
 * entries through a zero-delay timer that reads and then closes the active popup.
 */
#include "editor/jointmaker.h"
#include "editor/polygongesture.h"
#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/proxyobject.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "sceneviewfixture.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

using namespace editorinput;

namespace {

// Prompt texts emitted through Scene::awaitJoint during joint and polygon entry; the tests expect
// an empty string whenever no prompt applies.
const QString kSelectChild = QStringLiteral("Select child body");
const QString kSelectParent = QStringLiteral("Select parent body");
const QString kPlaceJoint = QStringLiteral("Place joint");
const QString kConfirm = QStringLiteral("Press ENTER to confirm, ESC to cancel");
// Pen colour a chosen child body shows while its highlight is locked, as jointSequence checks.
const QColor kGreen(0x00, 0xdc, 0x28);

// Keeps every scene object that asShape accepts, in sceneObjects order; joints and other
// non-shapes are skipped.
QList<Shape *> bodies(const Scene *scene)
{
    QList<Shape *> result;
    for (SceneObject *obj : scene->sceneObjects()) {
        if (Shape *shape = asShape(obj))
            result.append(shape);
    }
    return result;
}

// Selects objects by their ItemType::Joint tag, and the static cast relies on that tag alone.
QList<Joint *> joints(const Scene *scene)
{
    QList<Joint *> result;
    for (SceneObject *obj : scene->sceneObjects()) {
        if (obj->type() == ItemType::Joint)
            result.append(static_cast<Joint *>(obj));
    }
    return result;
}

// Plain Qt items of one kind: the previews the modes draw.
int previewsOfType(const Scene *scene, int type)
{
    int count = 0;
    // Every item in the scene is counted, bodies included; the tests rely on bodies not matching
    // the plain Qt types, since a created rectangle body leaves the QGraphicsRectItem count at 0.
    for (QGraphicsItem *item : scene->items())
        count += item->type() == type;
    return count;
}

// Takes the first argument of each recorded emission, oldest first, so a whole prompt sequence can
// be compared in a single step.
QStringList prompts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts.append(args.at(0).toString());
    return texts;
}

} // namespace

class TestModes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createRect_data();
    void createRect();
    void circleDragIsSquare_data();
    void circleDragIsSquare();
    void polygonConfirmedWithReturn();
    void polygonEntryEndsWithEscapeOrModeChange();
    void modeChangeResetsSelectionAndFlags();
    void modeToolBar();

    void jointSequence();
    void jointRefusals();
    void pressOnChosenParentShiftsNothing();
    void shiftOntoHangingBodyIsRefused();
    void chosenBodyDeletedDropsTheChoice();

    void contextMenu_data();
    void contextMenu();

private:
    void setMode(Scene::Mode mode) { modeactions::apply(view, mode); }
    QStringList menuAt(QPointF scenePos);

    // Owns the view and the scene; view and scene below point into it and are valid only between
    // init and cleanup.
    std::unique_ptr<SceneViewFixture> fixture;
    View *view = nullptr;
    Scene *scene = nullptr;
};

void TestModes::init()
{
    // A new fixture per test keeps bodies, history and mode from leaking between tests; the view
    // must be exposed before any input is simulated.
    fixture = std::make_unique<SceneViewFixture>();
    QVERIFY(fixture->exposed());
    view = &fixture->view;
    scene = fixture->scene;
}

void TestModes::cleanup()
{
    // Destroys the view and scene before the cached pointers are nulled, so nothing can reach them
    // afterwards.
    fixture.reset();
    view = nullptr;
    scene = nullptr;
}

void TestModes::createRect_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QRectF>("body"); // in the scene; empty for no body

    // Both the click and the 100 by 4 drag make no body, while a 5 by 5 drag does, so a side under
    // 5 px is refused.
    QTest::newRow("click") << QPointF(10, 10) << QPointF(10, 10) << false << QRectF();
    QTest::newRow("4 px high") << QPointF(0, 0) << QPointF(100, 4) << false << QRectF();
    QTest::newRow("5 px square") << QPointF(0, 0) << QPointF(5, 5) << false << QRectF(0, 0, 5, 5);
    QTest::newRow("down-right") << QPointF(0, 0) << QPointF(80, 40) << false
                                << QRectF(0, 0, 80, 40);
    QTest::newRow("up-left") << QPointF(80, 40) << QPointF(0, 0) << false << QRectF(0, 0, 80, 40);
    // The expected rectangle shows each coordinate moving to the nearest multiple of 20: -9 to 0,
    // 11 to 20, 73 to 80, 48 to 40.
    QTest::newRow("shift snaps both ends")
        << QPointF(-9, 11) << QPointF(73, 48) << true << QRectF(-0, 20, 80, 20);
    // Both ends snap to (0, 0), so the rectangle is empty and no body is made.
    QTest::newRow("shift snaps to nothing") << QPointF(1, 1) << QPointF(8, 9) << true << QRectF();
}

void TestModes::createRect()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, shift);
    QFETCH(QRectF, body);

    setMode(Scene::Mode::CreateRect);
    QSignalSpy modified(scene, &Scene::modified);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    // The press alone must already create the single preview rectangle.
    press(view, from, modifiers);
    QCOMPARE(previewsOfType(scene, QGraphicsRectItem::Type), 1);
    // Moves to one third, two thirds and the full distance, with the left button held and the same
    // modifiers throughout.
    for (int i = 1; i <= 3; ++i)
        move(view, from + (to - from) * (i / 3.0), Qt::LeftButton, modifiers);
    release(view, to, modifiers);

    QCOMPARE(previewsOfType(scene, QGraphicsRectItem::Type), 0);
    // At least one modified emission is required in every row, including rows that make no body.
    QVERIFY(modified.count() >= 1);
    const QList<Shape *> made = bodies(scene);
    // An empty expected rectangle means no body and no history step at all.
    if (body.isEmpty()) {
        QVERIFY(made.isEmpty());
        QCOMPARE(scene->history().steps().size(), 0);
        return;
    }
    QCOMPARE(made.size(), 1);
    Shape *shape = made.first();
    QCOMPARE(shape->type(), int(ItemType::RectShape));
    // The first body created gets id 0 and the name body_1, is dynamic by default, with density 1
    // and friction 0.3.
    QCOMPARE(shape->id(), 0);
    QCOMPARE(shape->name(), QStringLiteral("body_1"));
    // The position is the rectangle's centre: down-right and up-left both cover (0, 0)-(80, 40)
    // and give (40, 20), so drag direction does not matter.
    QCOMPARE(shape->scenePos(), body.center());
    QCOMPARE(shape->sceneBoundingRect(), body);
    QVERIFY(shape->enableDynamic());
    QCOMPARE(shape->density(), 1.0f);
    QCOMPARE(shape->friction(), 0.3f);
    // One creation step, holding the new body's record.
    QCOMPARE(scene->history().steps().size(), 1);
    // The single Created step lists id 0 and stores the shape's own toBytes record as its after
    // state.
    const HistoryEntry &entry = scene->history().steps().entry(0);
    QCOMPARE(entry.kind, int(HistoryEntry::Created));
    QCOMPARE(entry.ids, QList<int>{0});
    QCOMPARE(entry.after, shape->toBytes());
}

void TestModes::circleDragIsSquare_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("radius"); // 0 for no body

    // The flat and tall drags both expect a 60-wide square preview, radius 30; the up-right drag
    // expects a zero-size preview and no body.
    QTest::newRow("flat drag") << QPointF(100, 20) << 30.0;
    QTest::newRow("tall drag") << QPointF(20, 100) << 30.0;
    QTest::newRow("up-right gives nothing") << QPointF(100, -100) << 0.0;
}

void TestModes::circleDragIsSquare()
{
    QFETCH(QPointF, to);
    QFETCH(double, radius);

    setMode(Scene::Mode::CreateCircle);
    press(view, QPointF(0, 0));
    move(view, to);
    const auto items = scene->items();
    QGraphicsEllipseItem *preview = nullptr;
    for (QGraphicsItem *item : items) {
        if (item->type() == QGraphicsEllipseItem::Type)
            preview = static_cast<QGraphicsEllipseItem *>(item);
    }
    QVERIFY(preview);
    // The preview stays anchored at the press point (0, 0), with equal width and height.
    QCOMPARE(preview->rect(), QRectF(0, 0, 2 * radius, 2 * radius));
    release(view, to);

    QCOMPARE(previewsOfType(scene, QGraphicsEllipseItem::Type), 0);
    const QList<Shape *> made = bodies(scene);
    QCOMPARE(made.size(), radius > 0 ? 1 : 0);
    if (radius > 0) {
        QCOMPARE(made.first()->type(), int(ItemType::CircleShape));
        QCOMPARE(static_cast<CircleShape *>(made.first())->radius(), radius);
        // The body is centred on the preview square, at (radius, radius), e.g. (30, 30).
        QCOMPARE(made.first()->scenePos(), QPointF(radius, radius));
    }
}

void TestModes::polygonConfirmedWithReturn()
{
    setMode(Scene::Mode::CreatePolygon);
    // The polygon mode reports its confirm hint through the same awaitJoint signal the joint mode
    // uses.
    QSignalSpy prompt(scene, &Scene::awaitJoint);
    click(view, QPointF(0, 0));
    click(view, QPointF(120, 0));
    key(view, Qt::Key_Return); // two corners are not enough
    QVERIFY(bodies(scene).isEmpty());
    QCOMPARE(scene->polygonGesture().cornerCount(), 2);

    // Hovering with no button pressed shows the closing triangle through the hovered point before
    // that point is clicked.
    move(view, QPointF(30, 60), Qt::NoButton);
    QCOMPARE(scene->polygonGesture().closingPreview()->polygon(),
             QPolygonF({QPointF(0, 0), QPointF(120, 0), QPointF(30, 60)}));
    click(view, QPointF(30, 60));
    // Each of the three clicks emitted the confirm prompt, including the first two, before three
    // corners existed.
    QCOMPARE(prompts(prompt), QStringList({kConfirm, kConfirm, kConfirm}));

    key(view, Qt::Key_Enter); // the keypad's Enter does not confirm
    QVERIFY(bodies(scene).isEmpty());

    key(view, Qt::Key_Return);
    const QList<Shape *> made = bodies(scene);
    QCOMPARE(made.size(), 1);
    auto *polygon = static_cast<PolygonShape *>(made.first());
    QCOMPARE(polygon->type(), int(ItemType::PolygonShape));
    // Centred on the corners' bounding box (0, 0)-(120, 60).
    QCOMPARE(polygon->scenePos(), QPointF(60, 30));
    // Corners are stored relative to the centre (60, 30): (0, 0) becomes (-60, -30), (120, 0)
    // becomes (60, -30), (30, 60) becomes (-30, 30).
    QCOMPARE(polygon->polygon(),
             QPolygonF({QPointF(-60, -30), QPointF(60, -30), QPointF(-30, 30)}));
    // Confirming clears the prompt with an empty string.
    QCOMPARE(prompt.last().at(0).toString(), QString());
    QVERIFY(!scene->polygonGesture().isActive());
    QVERIFY(scene->polygonGesture().closingPreview()->polygon().isEmpty());
    QCOMPARE(previewsOfType(scene, QGraphicsPolygonItem::Type), 1); // the closing preview stays
}

void TestModes::polygonEntryEndsWithEscapeOrModeChange()
{
    setMode(Scene::Mode::CreatePolygon);
    QSignalSpy prompt(scene, &Scene::awaitJoint);
    click(view, QPointF(0, 0));
    click(view, QPointF(100, 0));
    click(view, QPointF(0, 100));
    move(view, QPointF(50, 50), Qt::NoButton);
    // Escape drops all three corners without making a body; the closing preview is emptied but its
    // item stays in the scene.
    key(view, Qt::Key_Escape);
    QVERIFY(bodies(scene).isEmpty());
    QVERIFY(!scene->polygonGesture().isActive());
    QVERIFY(scene->polygonGesture().closingPreview()->polygon().isEmpty());
    QCOMPARE(previewsOfType(scene, QGraphicsPolygonItem::Type), 1);
    QCOMPARE(prompt.last().at(0).toString(), QString());

    // Backspace takes back the last corner, and the closing triangle follows; taking back the
    // first corner ends the entry.
    click(view, QPointF(0, 0));
    click(view, QPointF(100, 0));
    click(view, QPointF(0, 100));
    move(view, QPointF(50, 50), Qt::NoButton);
    // Backspace removes (0, 100), leaving two corners, and the triangle now closes through the
    // hovered point (50, 50).
    key(view, Qt::Key_Backspace);
    QCOMPARE(scene->polygonGesture().cornerCount(), 2);
    QCOMPARE(scene->polygonGesture().closingPreview()->polygon(),
             QPolygonF({QPointF(0, 0), QPointF(100, 0), QPointF(50, 50)}));
    QCOMPARE(prompt.last().at(0).toString(), kConfirm);
    // The next two Backspaces remove (100, 0) and then (0, 0), which ends the entry and clears the
    // prompt.
    key(view, Qt::Key_Backspace);
    key(view, Qt::Key_Backspace);
    QVERIFY(!scene->polygonGesture().isActive());
    QVERIFY(scene->polygonGesture().closingPreview()->polygon().isEmpty());
    QCOMPARE(prompt.last().at(0).toString(), QString());
    key(view, Qt::Key_Backspace); // nothing left to take back
    QVERIFY(bodies(scene).isEmpty());

    // Choosing the mode again keeps an outline in progress; another mode drops it.
    click(view, QPointF(0, 0));
    click(view, QPointF(100, 0));
    // Reapplying the same mode keeps both corners.
    setMode(Scene::Mode::CreatePolygon);
    QCOMPARE(scene->polygonGesture().cornerCount(), 2);
    // Switching to Select ends the gesture, yet the preview item itself remains.
    setMode(Scene::Mode::Select);
    QVERIFY(!scene->polygonGesture().isActive());
    QCOMPARE(previewsOfType(scene, QGraphicsPolygonItem::Type), 1);

    // Return and Escape go no further in the other modes either: nothing happens.
    key(view, Qt::Key_Return);
    key(view, Qt::Key_Escape);
    QVERIFY(bodies(scene).isEmpty());
}

void TestModes::modeChangeResetsSelectionAndFlags()
{
    RectShape *body = fixture->rect(QPointF(0, 0));
    setMode(Scene::Mode::Select);
    body->setSelected(true);
    QSignalSpy inspected(scene, &Scene::inspectObject);
    QSignalSpy prompt(scene, &Scene::awaitJoint);

    // Leaving Select clears the selection, strips the selectable and movable flags, sends the
    // scene proxy to the inspector and clears the prompt.
    setMode(Scene::Mode::CreateRect);
    QVERIFY(!body->isSelected());
    QVERIFY(!(body->flags() & QGraphicsItem::ItemIsSelectable));
    QVERIFY(!(body->flags() & QGraphicsItem::ItemIsMovable));
    QCOMPARE(inspected.last().at(0).value<SceneObject *>(),
             static_cast<SceneObject *>(scene->proxy()));
    QCOMPARE(prompt.last().at(0).toString(), QString());

    // Entering joint mode asks for the child body first; returning to Select restores both flags.
    setMode(Scene::Mode::CreateJoint);
    QCOMPARE(prompt.last().at(0).toString(), kSelectChild);
    setMode(Scene::Mode::Select);
    QVERIFY(body->flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(body->flags() & QGraphicsItem::ItemIsMovable);
    QCOMPARE(prompt.last().at(0).toString(), QString());
}

void TestModes::modeToolBar()
{
    QToolBar bar;
    QActionGroup group(&bar);
    group.setExclusive(true);
    modeactions::addTo(&bar, &group);
    // Mirrors the application's wiring: only an action that ends up checked applies its mode, and
    // the exclusive group unchecks the others.
    QObject::connect(&group, &QActionGroup::triggered, view, [this](QAction *action) {
        if (action->isChecked())
            modeactions::apply(view, Scene::Mode(action->data().toInt()));
    });

    const QList<QAction *> actions = bar.actions();
    QStringList names;
    for (int i = 0; i < actions.size(); ++i) {
        names.append(actions[i]->text());
        // Each action's data is its mode's integer and equals its toolbar position, 0 for Select
        // through 4 for Create Joint; contextMenu_data uses the same numbering.
        QCOMPARE(actions[i]->data().toInt(), i);
        QVERIFY(actions[i]->isCheckable());
        QCOMPARE(actions[i]->font().pointSize(), 11);
        QCOMPARE(actions[i]->actionGroup(), &group);
    }
    QCOMPARE(names, QStringList({"Select", "Create Rect", "Create Polygon", "Create Circle",
                                 "Create Joint"}));
    QVERIFY(actions[0]->isChecked());

    // Create Joint turns off the view's drag mode, and Select brings rubber-band dragging back.
    actions[4]->trigger();
    QCOMPARE(scene->mode(), Scene::Mode::CreateJoint);
    QCOMPARE(view->dragMode(), QGraphicsView::NoDrag);
    QVERIFY(!actions[0]->isChecked());
    actions[0]->trigger();
    QCOMPARE(scene->mode(), Scene::Mode::Select);
    QCOMPARE(view->dragMode(), QGraphicsView::RubberBandDrag);
}

void TestModes::jointSequence()
{
    RectShape *a = fixture->rect(QPointF(0, 0));
    RectShape *b = fixture->rect(QPointF(200, 0));
    QSignalSpy prompt(scene, &Scene::awaitJoint);
    QSignalSpy inspected(scene, &Scene::inspectObject);
    setMode(Scene::Mode::CreateJoint);
    // Entering joint mode emits exactly one prompt.
    QCOMPARE(prompts(prompt), QStringList{kSelectChild});

    // The first click picks the child, locks its highlight and turns its pen green.
    click(view, a->scenePos());
    QCOMPARE(scene->jointMaker().child(), a);
    QCOMPARE(prompt.last().at(0).toString(), kSelectParent);
    QVERIFY(a->highlightLocked());
    QCOMPARE(a->pen().color(), kGreen);

    click(view, b->scenePos());
    QCOMPARE(scene->jointMaker().parent(), b);
    QCOMPARE(prompt.last().at(0).toString(), kPlaceJoint);
    // No marker exists until the mouse moves after the parent is chosen.
    QVERIFY(!scene->jointMaker().marker());

    move(view, QPointF(40, 10), Qt::NoButton);
    QVERIFY(scene->jointMaker().marker());
    // The marker is 15 by 15, centred on the hovered point (40, 10): 40 - 7.5 = 32.5 and 10 - 7.5
    // = 2.5.
    QCOMPARE(scene->jointMaker().marker()->rect(), QRectF(32.5, 2.5, 15, 15));
    // Clicking the chosen child once the marker shows places the joint there.
    click(view, QPointF(30, 10));

    const QList<Joint *> made = joints(scene);
    QCOMPARE(made.size(), 1);
    Joint *joint = made.first();
    QCOMPARE(joint->name(), QStringLiteral("joint_1"));
    // The joint takes id 2 and the name joint_1, following the two bodies made before it.
    QCOMPARE(joint->id(), 2);
    QCOMPARE(joint->childBody(), a);
    QCOMPARE(joint->parentBody(), b);
    QCOMPARE(joint->scenePos(), QPointF(30, 10));
    // Joining reparents the child under the parent and the joint under the child in the item tree.
    QCOMPARE(a->parentItem(), b);
    QCOMPARE(joint->parentItem(), a);
    QVERIFY(joint->isSelected());
    QCOMPARE(inspected.last().at(0).value<SceneObject *>(), static_cast<SceneObject *>(joint));
    QCOMPARE(prompt.last().at(0).toString(), kSelectChild);
    QVERIFY(!scene->jointMaker().marker());
    QVERIFY(!scene->jointMaker().child());
    // After placement the sequence resets: child prompt, no marker, no chosen child, highlights
    // released, and no ellipse item left in the scene.
    QVERIFY(!a->highlightLocked() && !b->highlightLocked());
    QCOMPARE(previewsOfType(scene, QGraphicsEllipseItem::Type), 0);
    // Checks the step at the history's current index, which is the joint's Created step with id 2.
    const HistoryEntry &entry = scene->history().steps().entry(scene->history().steps().index());
    QCOMPARE(entry.kind, int(HistoryEntry::Created));
    QCOMPARE(entry.ids, QList<int>{2});
}

void TestModes::jointRefusals()
{
    RectShape *a = fixture->rect(QPointF(0, 0));
    RectShape *b = fixture->rect(QPointF(200, 0));
    RectShape *c = fixture->rect(QPointF(400, 0));
    RectShape *d = fixture->rect(QPointF(0, 200));
    setMode(Scene::Mode::CreateJoint);
    click(view, a->scenePos());
    click(view, b->scenePos());
    move(view, QPointF(100, 0), Qt::NoButton);
    click(view, QPointF(100, 0)); // a hangs from b

    // The spy starts after setup, so it records only emissions from the refusals below.
    QSignalSpy prompt(scene, &Scene::awaitJoint);
    // A body that hangs from a joint cannot be a child again.
    click(view, a->scenePos());
    // a already hangs from b, so it is refused as child with no choice made and no prompt.
    QVERIFY(!scene->jointMaker().child());
    QCOMPARE(prompt.count(), 0);

    // Neither the child itself nor a body below it can be the parent.
    click(view, b->scenePos());
    // b is free and is accepted as child.
    QCOMPARE(scene->jointMaker().child(), b);
    // Clicking b again (the child itself) and a (hanging below b) are both refused as parent; only
    // the earlier parent prompt was recorded.
    click(view, b->scenePos());
    click(view, a->scenePos());
    QVERIFY(!scene->jointMaker().parent());
    QCOMPARE(prompts(prompt), QStringList{kSelectParent});

    // With the marker shown, a press on another free body shifts the choices: the former parent
    // becomes the child and the joint is made at once.
    click(view, c->scenePos());
    move(view, QPointF(300, 0), Qt::NoButton);
    click(view, d->scenePos());
    const QList<Joint *> made = joints(scene);
    QCOMPARE(made.size(), 2);
    // The order of the joints list is not relied on; the joint whose child is c is picked out.
    Joint *second = made.first()->childBody() == c ? made.first() : made.last();
    QCOMPARE(second->childBody(), c);
    QCOMPARE(second->parentBody(), d);
    QCOMPARE(second->scenePos(), d->scenePos());
    QCOMPARE(c->parentItem(), d);
    // None of the bodies involved keeps its highlight locked after the shift.
    QVERIFY(!b->highlightLocked() && !c->highlightLocked() && !d->highlightLocked());
}

void TestModes::pressOnChosenParentShiftsNothing()
{
    RectShape *a = fixture->rect(QPointF(0, 0));
    RectShape *b = fixture->rect(QPointF(200, 0));
    setMode(Scene::Mode::CreateJoint);
    click(view, a->scenePos());
    click(view, b->scenePos());
    QSignalSpy prompt(scene, &Scene::awaitJoint);
    // Pressing the chosen parent before the marker shows changes nothing: same choices, no prompt,
    // no joint.
    click(view, b->scenePos());
    QCOMPARE(scene->jointMaker().child(), a);
    QCOMPARE(scene->jointMaker().parent(), b);
    QCOMPARE(prompt.count(), 0);
    QVERIFY(joints(scene).isEmpty());

    // Once the marker shows, the press places the joint on the parent body.
    move(view, QPointF(210, 5), Qt::NoButton);
    click(view, QPointF(210, 5));
    const QList<Joint *> made = joints(scene);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->childBody(), a);
    QCOMPARE(made.first()->parentBody(), b);
    // The joint sits at the press point on the parent body.
    QCOMPARE(made.first()->scenePos(), QPointF(210, 5));
}

void TestModes::shiftOntoHangingBodyIsRefused()
{
    RectShape *a = fixture->rect(QPointF(0, 0));
    RectShape *b = fixture->rect(QPointF(200, 0));
    RectShape *x = fixture->rect(QPointF(0, 200));
    RectShape *y = fixture->rect(QPointF(200, 200));
    setMode(Scene::Mode::CreateJoint);
    click(view, a->scenePos());
    click(view, b->scenePos());
    move(view, QPointF(100, 0), Qt::NoButton);
    click(view, QPointF(100, 0)); // a hangs from b

    // x is the child, a (hanging from b) the parent; a shift would make a a child once more.
    click(view, x->scenePos());
    click(view, a->scenePos());
    QSignalSpy prompt(scene, &Scene::awaitJoint);
    // y is free, but shifting would make a a child again while it already hangs from b, so the
    // choices stay and y is not highlighted.
    click(view, y->scenePos());
    QCOMPARE(scene->jointMaker().child(), x);
    QCOMPARE(scene->jointMaker().parent(), a);
    QCOMPARE(prompt.count(), 0);
    QVERIFY(!y->highlightLocked());

    // With the marker shown the same press places the joint with the choices as they stand.
    move(view, y->scenePos(), Qt::NoButton);
    click(view, y->scenePos());
    // The joint is reached through x's parent joint; a still hangs from b, y stays unattached, and
    // the joint sits where y was pressed.
    Joint *joint = x->parentJoint();
    QVERIFY(joint);
    QCOMPARE(joint->parentBody(), a);
    QCOMPARE(a->parentJoint()->parentBody(), b);
    QVERIFY(!y->parentJoint());
    QCOMPARE(joint->scenePos(), y->scenePos());
}

void TestModes::chosenBodyDeletedDropsTheChoice()
{
    RectShape *a = fixture->rect(QPointF(0, 0));
    RectShape *b = fixture->rect(QPointF(200, 0));
    setMode(Scene::Mode::CreateJoint);
    click(view, a->scenePos());
    click(view, b->scenePos());
    move(view, QPointF(100, 100), Qt::NoButton);
    QVERIFY(scene->jointMaker().marker());

    QSignalSpy prompt(scene, &Scene::awaitJoint);
    // Deleting the chosen parent resets the whole sequence with a single child prompt, dropping
    // the marker and a's highlight lock.
    b->destroyObject();
    QCOMPARE(prompts(prompt), QStringList{kSelectChild});
    QVERIFY(!scene->jointMaker().child());
    QVERIFY(!scene->jointMaker().parent());
    QVERIFY(!scene->jointMaker().marker());
    QVERIFY(!a->highlightLocked());

    // The next press starts over instead of making a joint with the deleted body.
    click(view, QPointF(100, 100));
    // The press on empty space after the reset makes no joint, and a can be chosen as child again.
    QVERIFY(joints(scene).isEmpty());
    click(view, a->scenePos());
    QCOMPARE(scene->jointMaker().child(), a);
}

QStringList TestModes::menuAt(QPointF scenePos)
{
    QStringList entries;
    // The zero-delay timer fires once events are processed, either inside a loop the menu runs or
    // in the processEvents call below; separators become "-", disabled entries gain " (off)", and
    // with no active popup the list stays empty.
    QTimer::singleShot(0, this, [&entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            entries.append(action->isSeparator()
                               ? QStringLiteral("-")
                               : action->text() + (action->isEnabled() ? "" : " (off)"));
        menu->close();
    });
    const QPoint pos = viewportPoint(view, scenePos);
    // A mouse-reason context menu event at the viewport point, with the matching global position,
    // is sent directly to the viewport.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    QCoreApplication::processEvents();
    return entries;
}

void TestModes::contextMenu_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("overBody");
    QTest::addColumn<QStringList>("entries");

    // In Select mode, empty space expects the scene menu, with Redo and Paste disabled, and a body
    // expects the object menu.
    const QStringList sceneMenu{"Select All", "Deselect All", "-", "Undo", "Redo (off)",
                                "-",          "Paste (off)"};
    const QStringList objectMenu{"Copy",   "Copy Recursively",  "Cut", "Cut Recursively", "-",
                                 "Delete", "Delete Recursively"};
    QTest::newRow("select, empty space") << 0 << false << sceneMenu;
    QTest::newRow("select, over a body") << 0 << true << objectMenu;
    // Modes 1 to 4, the creation and joint modes, expect no menu anywhere.
    for (int mode = 1; mode <= 4; ++mode) {
        QTest::addRow("mode %d, empty space", mode) << mode << false << QStringList();
        QTest::addRow("mode %d, over a body", mode) << mode << true << QStringList();
    }
}

void TestModes::contextMenu()
{
    QFETCH(int, mode);
    QFETCH(bool, overBody);
    QFETCH(QStringList, entries);

    RectShape *body = fixture->rect(QPointF(0, 0));
    setMode(Scene::Mode(mode));
    // (300, 300) lies in empty space, away from the body placed at the origin.
    QCOMPARE(menuAt(overBody ? body->scenePos() : QPointF(300, 300)), entries);
}

QTEST_MAIN(TestModes)
#include "tst_modes.moc"
