/*
 * Drives the editor through simulated mouse, key and panel input to pin down behaviour around
 * undo, redo, joint chains, the properties panel, paste, selection outlines, polygon outlines and
 * loading. Editor builds a shown window with a View and an Inspector wired to the view's scene,
 * and performs gestures (draw a rectangle, join two bodies, drag, type into a field) as a user
 * would. Most tests record the scene's JSON description before and after one edit and compare it
 * after undo or redo, and check through staleAngles that every body is drawn at the angle it
 * stores.
 */
#include "editor/handles/resizehandle.h"
#include "editor/history/scenehistory.h"
#include "editor/modeactions.h"
#include "editor/polygongesture.h"
#include "editor/view.h"
#include "editorinput.h"
#include "export/packageexport.h"
#include "export/scenedescription.h"
#include "inspector/infocheckbox.h"
#include "inspector/infodropdown.h"
#include "inspector/infofloatedit.h"
#include "inspector/inspector.h"
#include "panelinput.h"
#include "scene/joint.h"
#include "scene/polygondecomposition.h"
#include "scene/polygonshape.h"
#include "scene/scene.h"
#include "scene/shape.h"
#include "tst_exportpython.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

using namespace editorinput;

namespace {

// A shown window with a view of a fresh scene and the inspector that follows it, with
// shortcuts that draw and join bodies the way the user does.
struct Editor
{
    // The view and inspector are heap-allocated without a parent; adding them to the window's
    // layout reparents them, so the window owns and deletes them.
    Editor()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(inspector);
        window.resize(1200, 700);
        scene = view->sceneDocument();
        // Each inspectObject emission from the scene shows that object's panel, which field,
        // editor and type then search.
        QObject::connect(scene, &Scene::inspectObject, inspector, &Inspector::inspect);
        // Showing and activating the window lets simulated clicks and keys reach the view.
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }

    // Draws an 80 x 40 px rectangle centred on centre and returns it; the new body is looked up as
    // the object with the last id handed out, nextId() - 1, so this relies on drawing taking
    // exactly that id.
    Shape *rect(QPointF centre)
    {
        modeactions::apply(view, Scene::Mode::CreateRect);
        drag(view, centre - QPointF(40, 20), centre + QPointF(40, 20));
        modeactions::apply(view, Scene::Mode::Select);
        return asShape(scene->findObject(scene->nextId() - 1));
    }

    // Joins child to parent with a joint at `at`: in joint mode the child is clicked first, then
    // the parent, then the anchor after a hover move there. Returns the child's parent joint, null
    // when the gesture made none.
    Joint *join(Shape *child, Shape *parent, QPointF at)
    {
        modeactions::apply(view, Scene::Mode::CreateJoint);
        click(view, child->scenePos());
        click(view, parent->scenePos());
        move(view, at, Qt::NoButton);
        click(view, at);
        modeactions::apply(view, Scene::Mode::Select);
        return child->parentJoint();
    }

    // Clearing first leaves body as the only selected object; processEvents lets pending events
    // from the selection change run before the caller goes on.
    void select(Shape *body)
    {
        scene->clearObjectSelection();
        body->setSelected(true);
        QCoreApplication::processEvents();
    }

    // Returns the body's first handle of the given type; rotate handles match on type alone,
    // resize handles must also sit at `position`, which is why only they are cast to ResizeHandle.
    // Null when none matches.
    ShapeHandle *handle(Shape *body, int type, int position = 0) const
    {
        for (ShapeHandle *h : body->handles()) {
            if (h->type() == type
                && (type == ItemType::RotateHandle
                    || static_cast<ResizeHandle *>(h)->position() == position))
                return h;
        }
        return nullptr;
    }

    // Drags from `from` to `to` in a few steps, as a hand does.
    void dragFrom(QPointF from, QPointF to) { drag(view, from, to); }

    // The float field of the inspector's panel that sits beside `label`.
    InfoFloatEdit *field(const QString &label) const
    {
        return panelinput::field(inspector->childWidget(), label);
    }

    // Any editor of the panel beside `label`.
    template <typename Editor> Editor *editor(const QString &label) const
    {
        // Finds the label whose text equals label exactly and returns the first Editor-typed child
        // of that label's parent widget; null when no panel is shown or no label matches.
        QWidget *panel = inspector->childWidget();
        for (QLabel *text : panel ? panel->findChildren<QLabel *>() : QList<QLabel *>()) {
            if (text->text() == label)
                return text->parentWidget()->findChild<Editor *>();
        }
        return nullptr;
    }

    // Types text into a field of the panel and presses Return.
    bool type(const QString &label, const QString &text)
    {
        return panelinput::type(field(label), text);
    }

    // The scene's JSON description, the text that undo and redo must restore exactly.
    QString described() { return describeScene(scene).json; }
    // The number of recorded history steps; tests compare it before and after to count the undo
    // steps one gesture or edit made.
    int steps() const { return int(scene->history().steps().size()); }

    QWidget window;
    View *view = new View;
    Inspector *inspector = new Inspector(QStringLiteral("PROPERTIES"));
    Scene *scene = nullptr;
};

// The angle at which a body is drawn, in degrees clockwise.
double drawnAngle(const Shape *body)
{
    // For a rotation m11 is the cosine and m12 the sine of the angle, so atan2 recovers it; with y
    // pointing down a positive angle turns clockwise on screen. A quarter turn has m11 = 0 and m12
    // = 1, giving 90.
    const QTransform t = body->sceneTransform();
    return Shape::wrapAngle(std::atan2(t.m12(), t.m11()) * 180.0 / M_PI);
}

// Every body is drawn at the angle it stores (and so shows in its panel and exports).
QString staleAngles(Scene *scene)
{
    // Empty when all bodies agree within 1e-6 degrees after wrapping, so callers use isEmpty as
    // the check and the text as the failure message; objects for which asShape gives null are
    // skipped.
    QString stale;
    for (SceneObject *obj : scene->sceneObjects()) {
        const Shape *body = asShape(obj);
        if (!body)
            continue;
        const double diff = std::abs(Shape::wrapAngle(drawnAngle(body) - body->angle()));
        if (diff > 1e-6)
            stale += QStringLiteral("%1 drawn %2 stored %3; ")
                         .arg(body->name())
                         .arg(drawnAngle(body))
                         .arg(body->angle());
    }
    return stale;
}

// Where two descriptions part, with some context, for a readable failure.
QByteArray difference(const QString &actual, const QString &expected)
{
    // i stops at the first differing character or at the end of the shorter string.
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual.at(i) == expected.at(i))
        ++i;
    // Each excerpt starts up to 120 characters before the difference and runs 200 characters: a
    // difference at index 500 shows characters 380 to 579 of both.
    const qsizetype from = qMax<qsizetype>(0, i - 120);
    return (QStringLiteral("...") + actual.mid(from, 200)
            + QStringLiteral("\n--- expected ---\n...") + expected.mid(from, 200))
        .toUtf8();
}

// Evaluates each argument once and, on failure, shows where the two texts first part;
// do-while(false) makes the macro one statement, and QVERIFY2 returns from the calling test when
// the texts differ.
#define COMPARE_DESCRIBED(actual, expected)                                                        \
    do {                                                                                           \
        const QString a_ = (actual);                                                               \
        const QString e_ = (expected);                                                             \
        QVERIFY2(a_ == e_, difference(a_, e_).constData());                                        \
    } while (false)

using EditorScenario = std::function<void(Editor &)>;

} // namespace

// Registers the function type so it can be a QTest data column.
Q_DECLARE_METATYPE(EditorScenario)

class TestEditorFaults : public QObject
{
    Q_OBJECT

private slots:
    void undoRedoKeepsChainDescribed_data();
    void undoRedoKeepsChainDescribed();
    void deletingParentAfterUndoKeepsChildAngle();
    void exportedFirstFrameMatchesEditor();
    void panelEditsAreUndoSteps();
    void panelEditOfJointBodyIsOneStep();
    void jointPanelEditsAreUndoSteps();
    void pasteShowsPastedObject();
    void undoneDeletionLooksAsSelected_data();
    void undoneDeletionLooksAsSelected();
    void simpleOutlines_data();
    void simpleOutlines();
    void polygonGestureRefusesCrossingOutline();
    void fileWithCrossingPolygonIsRefused();
};

void TestEditorFaults::undoRedoKeepsChainDescribed_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("level"); // 0 the root of the chain, 1 its child, 2 the grandchild
    // Nine rows: each of the three gestures on each body of the chain.
    for (const QString &edit :
         {QStringLiteral("move"), QStringLiteral("rotate"), QStringLiteral("resize")}) {
        for (int level = 0; level < 3; ++level) {
            const QByteArray name = QStringLiteral("%1 level %2").arg(edit).arg(level).toUtf8();
            QTest::newRow(name.constData()) << edit << level;
        }
    }
}

// A chain root <- middle <- leaf, turned so that nothing is axis-aligned; one gesture on one
// body, then undo must describe (and draw) the scene exactly as before, and redo as after.
void TestEditorFaults::undoRedoKeepsChainDescribed()
{
    QFETCH(QString, edit);
    QFETCH(int, level);

    Editor e;
    // Bodies 120 px apart along x; the joints at x = 90 and x = 210 lie 10 px inside the left edge
    // of each child.
    Shape *root = e.rect(QPointF(0, 0));
    Shape *middle = e.rect(QPointF(120, 0));
    Shape *leaf = e.rect(QPointF(240, 0));
    QVERIFY(e.join(middle, root, QPointF(90, 0)));
    QVERIFY(e.join(leaf, middle, QPointF(210, 0)));
    root->rotateTo(30.0, false);
    middle->rotateAboutJoint(50.0);
    Shape *target = QList<Shape *>{root, middle, leaf}.at(level);

    e.select(target);
    const QString before = e.described();
    const int steps = e.steps();
    if (edit == QLatin1String("move")) {
        e.dragFrom(target->scenePos(), target->scenePos() + QPointF(30, 25));
    } else if (edit == QLatin1String("rotate")) {
        ShapeHandle *h = e.handle(target, ItemType::RotateHandle);
        QVERIFY(h && h->isVisible());
        // A jointed body is turned about its joint, so the handle is dragged to a point relative
        // to that pivot; a top-level body turns about its own position.
        const QPointF pivot =
            target->parentJoint() ? target->parentJoint()->scenePos() : target->scenePos();
        e.dragFrom(h->scenePos(), pivot + QPointF(70, 40));
    } else {
        ShapeHandle *h = e.handle(target, ItemType::ResizeHandle, ResizeHandle::Right);
        QVERIFY(h && h->isVisible());
        // mapToScene(30, 0) minus scenePos is the body's local x axis, 30 px long, in scene terms,
        // so the right handle moves outwards along the turned body rather than along the screen's
        // x.
        e.dragFrom(h->scenePos(),
                   h->scenePos() + target->mapToScene(QPointF(30, 0)) - target->scenePos());
    }
    // Exactly one step per gesture, however many bodies of the chain it moves.
    QCOMPARE(e.steps(), steps + 1);
    const QString after = e.described();
    QVERIFY(after != before);
    QVERIFY2(staleAngles(e.scene).isEmpty(), qPrintable(staleAngles(e.scene)));

    // Undo, redo and a second undo must each reproduce the recorded description character for
    // character.
    e.scene->undoStep();
    COMPARE_DESCRIBED(e.described(), before);
    QVERIFY2(staleAngles(e.scene).isEmpty(), qPrintable(staleAngles(e.scene)));
    e.scene->redoStep();
    COMPARE_DESCRIBED(e.described(), after);
    QVERIFY2(staleAngles(e.scene).isEmpty(), qPrintable(staleAngles(e.scene)));
    e.scene->undoStep();
    COMPARE_DESCRIBED(e.described(), before);
}

// The user's report: rotate the parent, undo, delete the parent; the child must stay as drawn.
void TestEditorFaults::deletingParentAfterUndoKeepsChildAngle()
{
    Editor e;
    Shape *parent = e.rect(QPointF(0, 0));
    Shape *child = e.rect(QPointF(120, 0));
    QVERIFY(e.join(child, parent, QPointF(90, 0)));
    e.select(parent);
    ShapeHandle *h = e.handle(parent, ItemType::RotateHandle);
    QVERIFY(h);
    e.dragFrom(h->scenePos(), QPointF(100, 0)); // pointing right: 90 degrees clockwise
    // The child follows the parent's turn through the joint.
    QVERIFY(std::abs(child->angle() - 90.0) < 1e-6);
    e.scene->undoStep();
    QVERIFY2(std::abs(child->angle()) < 1e-6, qPrintable(QString::number(child->angle())));
    e.select(parent);
    // With false, the deletion the data rows of undoneDeletionLooksAsSelected pair with keeping
    // the child; the child must keep the angle it is drawn at, not the undone 90.
    e.scene->deleteSelection(false);
    QVERIFY2(std::abs(drawnAngle(child)) < 1e-6, qPrintable(QString::number(drawnAngle(child))));
    QVERIFY(std::abs(child->angle()) < 1e-6);
}

// As a user would: rotate a parent, undo, export; the environment starts as the editor shows.
void TestEditorFaults::exportedFirstFrameMatchesEditor()
{
    Editor e;
    Shape *parent = e.rect(QPointF(0, 0));
    Shape *child = e.rect(QPointF(120, 0));
    QVERIFY(e.join(child, parent, QPointF(90, 0)));
    e.select(parent);
    ShapeHandle *h = e.handle(parent, ItemType::RotateHandle);
    QVERIFY(h);
    e.dragFrom(h->scenePos(), QPointF(100, 0));
    e.scene->undoStep();

    // QTemporaryDir removes the package when it goes out of scope.
    QTemporaryDir parentDir;
    const QString root = parentDir.filePath(QStringLiteral("pkg"));
    QVERIFY(QDir().mkdir(root));
    QString error;
    QVERIFY2(
        !exportScenePackage(e.scene, root, QStringLiteral("env"), QStringLiteral("Env"), &error)
             .isEmpty(),
        qPrintable(error));
    // Runs first_frame.py on the exported package with the names given to the export; exit code 0
    // is required and stderr is shown on failure.
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("first_frame.py")), parentDir.path(),
                           "pkg", "env", "Env"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // One output line per body, in describedObjects order, holding x, y and angle separated by
    // spaces.
    const QStringList lines =
        QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QList<Shape *> bodies = describedObjects(e.scene).bodies;
    QCOMPARE(lines.size(), bodies.size());
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        const QStringList v = lines.at(i).split(QLatin1Char(' '));
        const Shape *body = bodies.at(i);
        // Metres are pixels times 0.0125 with y negated, and the angle is the drawn clockwise
        // degrees negated and turned into radians: a body at (120, 0) px drawn at 0 degrees would
        // expect 1.5, 0 and 0. Positions must agree within 1e-4 and the wrapped angle difference
        // within 1e-3 degrees.
        const double angle = -drawnAngle(body) * M_PI / 180.0;
        QVERIFY2(std::abs(v.at(0).toDouble() - body->scenePos().x() * 0.0125) < 1e-4
                     && std::abs(v.at(1).toDouble() + body->scenePos().y() * 0.0125) < 1e-4
                     && std::abs(Shape::wrapAngle((v.at(2).toDouble() - angle) * 180.0 / M_PI))
                            < 1e-3,
                 qPrintable(body->name() + QStringLiteral(": ") + lines.at(i)));
    }
}

// Panel edits are steps of their own: undo walks back through them like through drags, and
// an undo of an earlier step never silently drops an edit typed since.
void TestEditorFaults::panelEditsAreUndoSteps()
{
    Editor e;
    Shape *parent = e.rect(QPointF(0, 0));
    Shape *child = e.rect(QPointF(120, 0));
    QVERIFY(e.join(child, parent, QPointF(90, 0)));
    // In Select mode a drag that starts on the parent moves it.
    e.dragFrom(QPointF(0, 0), QPointF(0, 40)); // moves the parent and, with it, the child
    const QString moved = e.described();
    const int steps = e.steps();

    e.select(parent);
    // The panel is requested explicitly so it shows the parent before typing.
    emit e.scene->inspectObject(parent);
    QVERIFY(e.type(QStringLiteral("w:"), QStringLiteral("2")));
    // 80 px is 1 m, so the width starts at 1.0 and the panel works in metres.
    QCOMPARE(parent->pWidth(), 2.0f);
    QCOMPARE(e.steps(), steps + 1);
    const QString widened = e.described();
    QVERIFY(widened != moved);
    QVERIFY(e.type(QStringLiteral("Density:"), QStringLiteral("3")));
    QCOMPARE(e.steps(), steps + 2);
    const QString denser = e.described();

    // Leaving a field without a change records nothing.
    QVERIFY(e.type(QStringLiteral("Density:"), QStringLiteral("3")));
    QCOMPARE(e.steps(), steps + 2);

    // Undo goes back one step at a time: density first, then width, then the move; three redos
    // return to the state after both panel edits.
    e.scene->undoStep();
    QCOMPARE(parent->density(), 1.0f);
    QCOMPARE(parent->pWidth(), 2.0f);
    COMPARE_DESCRIBED(e.described(), widened);
    e.scene->undoStep();
    QCOMPARE(parent->pWidth(), 1.0f);
    COMPARE_DESCRIBED(e.described(), moved);
    e.scene->undoStep();
    QCOMPARE(parent->scenePos(), QPointF(0, 0));
    e.scene->redoStep();
    e.scene->redoStep();
    e.scene->redoStep();
    COMPARE_DESCRIBED(e.described(), denser);
    QVERIFY2(staleAngles(e.scene).isEmpty(), qPrintable(staleAngles(e.scene)));
}

// Turning a parent in the panel turns its child along; one undo turns both back.
void TestEditorFaults::panelEditOfJointBodyIsOneStep()
{
    Editor e;
    Shape *parent = e.rect(QPointF(0, 0));
    Shape *child = e.rect(QPointF(120, 0));
    Joint *joint = e.join(child, parent, QPointF(90, 0));
    QVERIFY(joint);
    const QString before = e.described();
    const int steps = e.steps();
    e.select(parent);
    emit e.scene->inspectObject(parent);
    // Typing an angle into the parent's panel turns the jointed child by the same amount, all in
    // one step.
    QVERIFY(e.type(QStringLiteral("Angle:"), QStringLiteral("45")));
    QVERIFY(std::abs(child->angle() - 45.0) < 1e-6);
    QCOMPARE(e.steps(), steps + 1);
    const QString after = e.described();
    e.scene->undoStep();
    COMPARE_DESCRIBED(e.described(), before);
    e.scene->redoStep();
    COMPARE_DESCRIBED(e.described(), after);
    QVERIFY2(staleAngles(e.scene).isEmpty(), qPrintable(staleAngles(e.scene)));
}

// Taking a joint's child body away and switching a flag are steps too; undo restores the chain.
void TestEditorFaults::jointPanelEditsAreUndoSteps()
{
    Editor e;
    Shape *parent = e.rect(QPointF(0, 0));
    Shape *child = e.rect(QPointF(120, 0));
    Shape *other = e.rect(QPointF(120, 120));
    Joint *joint = e.join(child, parent, QPointF(90, 0));
    QVERIFY(joint);
    parent->rotateTo(40.0, false);
    const QString joined = e.described();
    const int steps = e.steps();

    // The joint's own panel; its child-body dropdown holds object ids as item data, so
    // findData(other->id()) selects other.
    emit e.scene->inspectObject(joint);
    auto *childBox = e.editor<InfoDropdown>(QStringLiteral("Child body:"));
    QVERIFY(childBox);
    childBox->setCurrentIndex(childBox->findData(other->id()));
    QCOMPARE(joint->childBody(), other);
    // The former child is released to the top level.
    QVERIFY(child->isTopLevel());
    QCOMPARE(e.steps(), steps + 1);
    const QString switched = e.described();

    // The panel is requested again before the next editor is looked up.
    emit e.scene->inspectObject(joint);
    auto *motor = e.editor<InfoCheckBox>(QStringLiteral("Enable motor:"));
    QVERIFY(motor);
    // The motor starts enabled, so the click turns it off as a second step.
    motor->click();
    QCOMPARE(e.steps(), steps + 2);
    QVERIFY(!joint->enableMotor());

    // The first undo reverts only the motor flag; the second rebinds the joint to child and puts
    // child back under parent.
    e.scene->undoStep();
    QVERIFY(joint->enableMotor());
    COMPARE_DESCRIBED(e.described(), switched);
    e.scene->undoStep();
    QCOMPARE(joint->childBody(), child);
    QCOMPARE(child->parentItem(), parent);
    COMPARE_DESCRIBED(e.described(), joined);
    QVERIFY2(staleAngles(e.scene).isEmpty(), qPrintable(staleAngles(e.scene)));
    e.scene->redoStep();
    COMPARE_DESCRIBED(e.described(), switched);
}

void TestEditorFaults::pasteShowsPastedObject()
{
    Editor e;
    Shape *original = e.rect(QPointF(0, 0));
    e.select(original);
    e.scene->copySelection(false);
    // Spying starts after the copy, so only emissions caused by the paste are recorded; the last
    // one names the object whose panel is displayed.
    QSignalSpy inspected(e.scene, &Scene::inspectObject);
    e.scene->pasteClipboard();
    QVERIFY(!inspected.isEmpty());
    auto *shown = inspected.constLast().at(0).value<SceneObject *>();
    QVERIFY(shown && shown != original);
    QVERIFY(shown->isSelected());
    QVERIFY(!original->isSelected());
    // The panel on display edits the copy.
    QVERIFY(e.type(QStringLiteral("Density:"), QStringLiteral("4")));
    QCOMPARE(static_cast<Shape *>(shown)->density(), 4.0f);
    QCOMPARE(original->density(), 1.0f);
}

// An object's outline says whether it is selected: the selection colour on a selected object and
// on what hangs below one, never on any other. An object comes back from a deletion with the
// outline it was recorded with, which was the selection colour when it was deleted selected.
void TestEditorFaults::undoneDeletionLooksAsSelected_data()
{
    QTest::addColumn<EditorScenario>("scenario");

    QTest::newRow("delete, undo") << EditorScenario([](Editor &e) {
        Shape *a = e.rect(QPointF(0, 0));
        e.select(a);
        e.scene->deleteSelection(false);
        e.scene->undoStep();
    });
    QTest::newRow("delete, undo, click away") << EditorScenario([](Editor &e) {
        Shape *a = e.rect(QPointF(0, 0));
        Shape *b = e.rect(QPointF(200, 0));
        e.select(a);
        e.scene->deleteSelection(false);
        e.scene->undoStep();
        click(e.view, b->scenePos());
    });
    QTest::newRow("delete, undo, redo, undo") << EditorScenario([](Editor &e) {
        Shape *a = e.rect(QPointF(0, 0));
        e.select(a);
        e.scene->deleteSelection(false);
        e.scene->undoStep();
        e.scene->redoStep();
        e.scene->undoStep();
    });
    QTest::newRow("deleted child of a joint") << EditorScenario([](Editor &e) {
        Shape *child = e.rect(QPointF(0, 0));
        Shape *parent = e.rect(QPointF(200, 0));
        e.join(child, parent, QPointF(100, 0));
        e.select(parent);
        e.scene->deleteSelection(true);
        e.scene->undoStep();
    });
    QTest::newRow("deleted parent, its child kept") << EditorScenario([](Editor &e) {
        Shape *child = e.rect(QPointF(0, 0));
        Shape *parent = e.rect(QPointF(200, 0));
        e.join(child, parent, QPointF(100, 0));
        e.select(parent);
        e.scene->deleteSelection(false);
        e.scene->undoStep();
    });
    // The deletion is undone and then the drag before it, two steps back.
    QTest::newRow("deleted, then an older step undone") << EditorScenario([](Editor &e) {
        Shape *a = e.rect(QPointF(0, 0));
        e.dragFrom(QPointF(0, 0), QPointF(0, 80));
        e.select(a);
        e.scene->deleteSelection(false);
        e.scene->undoStep();
        e.scene->undoStep();
    });
    QTest::newRow("select all on a chain") << EditorScenario([](Editor &e) {
        Shape *child = e.rect(QPointF(0, 0));
        Shape *parent = e.rect(QPointF(200, 0));
        e.join(child, parent, QPointF(100, 0));
        Shape *grandchild = e.rect(QPointF(0, 200));
        e.join(grandchild, child, QPointF(0, 100));
        // Nothing is deleted here: select all must colour the whole chain.
        e.scene->selectAllObjects();
    });
    QTest::newRow("cut, undo, deselect all") << EditorScenario([](Editor &e) {
        Shape *a = e.rect(QPointF(0, 0));
        e.select(a);
        e.scene->cutSelection(false);
        e.scene->undoStep();
        e.scene->deselectAllObjects();
    });
}

void TestEditorFaults::undoneDeletionLooksAsSelected()
{
    QFETCH(EditorScenario, scenario);
    Editor e;
    scenario(e);
    // Lets pending updates run before the pens are read.
    QCoreApplication::processEvents();
    // Compared by exact colour: an object selected itself or below a selected object must have it,
    // every other object must not.
    const QColor selectedColour(0x46, 0xa2, 0xfe);
    for (SceneObject *obj : e.scene->sceneObjects()) {
        const bool selected = obj->isSelected() || obj->hasSelectedAncestor();
        QVERIFY2((obj->pen().color() == selectedColour) == selected,
                 qPrintable(QStringLiteral("%1 selected %2, outline %3")
                                .arg(obj->name())
                                .arg(selected)
                                .arg(obj->pen().color().name())));
    }
}

void TestEditorFaults::simpleOutlines_data()
{
    QTest::addColumn<QPolygonF>("outline");
    QTest::addColumn<bool>("simple");
    QTest::newRow("triangle") << QPolygonF{{0, 0}, {100, 0}, {0, 100}} << true;
    QTest::newRow("concave L") << QPolygonF{{0, 0},   {100, 0},  {100, 40},
                                            {40, 40}, {40, 100}, {0, 100}}
                               << true;
    // Three points on one line make a straight corner, not a crossing.
    QTest::newRow("straight corner") << QPolygonF{{0, 0}, {50, 0}, {100, 0}, {0, 100}} << true;
    QTest::newRow("bow-tie") << QPolygonF{{0, 0}, {100, 100}, {100, 0}, {0, 100}} << false;
    QTest::newRow("corner on an edge")
        << QPolygonF{{0, 0}, {100, 0}, {100, 100}, {50, 0}, {0, 100}} << false;
    QTest::newRow("spike back over its edge")
        << QPolygonF{{0, 0}, {100, 0}, {50, 0}, {0, 100}} << false;
    // A corner repeated in place makes a zero-length edge and is refused.
    QTest::newRow("repeated corner") << QPolygonF{{0, 0}, {100, 0}, {100, 0}, {0, 100}} << false;
    // All points on one line enclose nothing.
    QTest::newRow("flat triangle") << QPolygonF{{0, 0}, {50, 0}, {100, 0}} << false;
    QTest::newRow("two points") << QPolygonF{{0, 0}, {100, 0}} << false;
}

void TestEditorFaults::simpleOutlines()
{
    QFETCH(QPolygonF, outline);
    QFETCH(bool, simple);
    QCOMPARE(isSimpleOutline(outline), simple);
}

// A bow-tie cannot close into a body; the prompt says why, and the outline stays to be
// cancelled. Clicking the first corner again to close, or one spot twice, adds no corner.
void TestEditorFaults::polygonGestureRefusesCrossingOutline()
{
    Editor e;
    // awaitJoint carries the prompt shown to the user as its first argument; an empty string
    // clears it.
    QSignalSpy prompts(e.scene, &Scene::awaitJoint);
    modeactions::apply(e.view, Scene::Mode::CreatePolygon);
    for (QPointF corner : {QPointF(0, 0), QPointF(100, 100), QPointF(100, 0), QPointF(0, 100)})
        click(e.view, corner);
    // Read before Return so the unchanged value shows no object was made; the same id is then
    // expected for the body closed below.
    const int nextId = e.scene->nextId();
    key(e.view, Qt::Key_Return);
    QCOMPARE(e.scene->nextId(), nextId);
    QCOMPARE(prompts.constLast().at(0).toString(),
             QStringLiteral("The outline crosses itself; press ESC to cancel"));
    QVERIFY(e.scene->polygonGesture().isActive());
    key(e.view, Qt::Key_Escape);
    QVERIFY(!e.scene->polygonGesture().isActive());

    // The final (0, 0) closes the outline by clicking its first corner, and the repeated (100, 0)
    // adds nothing, which leaves three corners.
    for (QPointF corner :
         {QPointF(0, 0), QPointF(100, 0), QPointF(100, 0), QPointF(100, 100), QPointF(0, 0)})
        click(e.view, corner);
    key(e.view, Qt::Key_Return);
    auto *body = dynamic_cast<PolygonShape *>(e.scene->findObject(nextId));
    QVERIFY(body);
    QCOMPARE(body->basePolygon().size(), 3);
    QCOMPARE(prompts.constLast().at(0).toString(), QString());
}

void TestEditorFaults::fileWithCrossingPolygonIsRefused()
{
    const QPolygonF bowTie{{-50, -50}, {50, 50}, {50, -50}, {-50, 50}};
    // The bow-tie is built directly rather than by the gesture, which refuses it, so only loading
    // is exercised.
    Scene source;
    source.addObject(
        new PolygonShape(QPointF(0, 0), 100, 100, bowTie, source.worldId(), source.takeNextId()));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        source.writeToStream(out);
    }
    Scene loaded;
    QDataStream in(bytes);
    // Reading must fail and the scene must hold no objects afterwards, not even part of the file.
    QVERIFY(!loaded.readFromStream(in));
    QVERIFY(loaded.objectsById().isEmpty());
}

QTEST_MAIN(TestEditorFaults)
#include "tst_editorfaults.moc"
