/*
 * Tests the undo history at two levels. UndoHistory is driven on its own by strings of push, undo,
 * redo and save letters, and whole editor scenarios run on a SceneViewFixture that moves, pastes,
 * copies, deletes and relinks bodies and joints. Each scenario is a std::function held in a data
 * column and runs on its own fresh fixture. The byte tests build the expected step and clipboard
 * records with bytesOf, compare them with what the history and clipboard hold, and round-trip them
 * through the historydata readers and writers.
 */
#include "editor/history/historydata.h"
#include "editor/history/sceneclipboard.h"
#include "editor/history/undohistory.h"
#include "scene/proxyobject.h"
#include "scene/rectshape.h"
#include "sceneviewfixture.h"

#include <QDataStream>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace editorinput;

namespace {

using Fixture = SceneViewFixture;

using Scenario = std::function<void(Fixture &)>;

// Runs write on a QDataStream over a fresh QByteArray with default stream settings and returns the
// bytes written.
QByteArray bytesOf(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    write(stream);
    return bytes;
}

} // namespace

// QTest data columns need a registered metatype, so this lets a Scenario be stored in one and read
// back with QFETCH.
Q_DECLARE_METATYPE(Scenario)

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // The clipboard is the program's: each test starts with nothing on it.
    void init() { SceneClipboard::clear(); }
    void undoHistory_data();
    void undoHistory();
    void cleanPoint_data();
    void cleanPoint();
    void scenarios_data();
    void scenarios();
    void clipboardLinkBytes();
    void pasteIntoAnotherScene();
    void deletedStepBytes();
    void changedStepBytes();
    void commandsOnlyInSelectMode();
};

void TestHistory::undoHistory_data()
{
    QTest::addColumn<QString>("ops"); // p push, u undo, r redo
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("firstIds"); // ids of the oldest kept step, if any

    // An empty history has index -1, so there is nothing to undo or redo.
    QTest::newRow("empty") << "" << 0 << -1 << QList<int>();
    QTest::newRow("three pushes") << "ppp" << 3 << 2 << QList<int>{0};
    QTest::newRow("undo all") << "pppuuu" << 3 << -1 << QList<int>{0};
    // Undos past the start do nothing and return a None entry; the size stays at 1.
    QTest::newRow("undo past the start") << "puuu" << 1 << -1 << QList<int>{0};
    QTest::newRow("redo past the end") << "ppurrr" << 2 << 1 << QList<int>{0};
    // Two undos from index 2 leave index 0. The push cuts steps 1 and 2 and appends one, so the
    // size is 2.
    QTest::newRow("push drops the redo tail") << "pppuup" << 2 << 1 << QList<int>{0};
    // Both steps are undone, so the push replaces them all. It is the third push, so its id is 2,
    // and the oldest kept step has ids {2}.
    QTest::newRow("push after undoing all") << "ppuup" << 1 << 0 << QList<int>{2};
    QTest::newRow("200 fit") << QString(200, 'p') << 200 << 199 << QList<int>{0};
    // At most 200 steps are kept: after 205 pushes the first five are dropped, and the oldest kept
    // step has id 5.
    QTest::newRow("205 keep the last 200") << QString(205, 'p') << 200 << 199 << QList<int>{5};
    // Only the 200 kept steps can be undone; the other five undos return None.
    QTest::newRow("only 200 undo")
        << QString(205, 'p') + QString(205, 'u') << 200 << -1 << QList<int>{5};
}

void TestHistory::undoHistory()
{
    QFETCH(QString, ops);
    QFETCH(int, size);
    QFETCH(int, index);
    QFETCH(QList<int>, firstIds);

    UndoHistory history;
    int pushes = 0;
    int undone = 0;
    for (QChar op : ops) {
        if (op == 'p') {
            // Each push gets the running push count as its only id, which shows which steps
            // survived.
            history.pushChanged({pushes}, QByteArray("before"), QByteArray("after"));
            ++pushes;
        } else if (op == 'u') {
            const bool could = history.canUndo();
            const HistoryEntry entry = history.takeUndo();
            // takeUndo with nothing to undo returns a None entry instead of failing; otherwise it
            // returns the Changed step. takeRedo below works the same way.
            QCOMPARE(entry.kind, could ? int(HistoryEntry::Changed) : int(HistoryEntry::None));
            undone += could;
        } else {
            const bool could = history.canRedo();
            const HistoryEntry entry = history.takeRedo();
            QCOMPARE(entry.kind, could ? int(HistoryEntry::Changed) : int(HistoryEntry::None));
        }
    }
    QCOMPARE(history.size(), size);
    QCOMPARE(history.index(), index);
    // canUndo and canRedo follow from the index alone: undo needs index >= 0, and redo needs an
    // index below the last step.
    QCOMPARE(history.canUndo(), index >= 0);
    QCOMPARE(history.canRedo(), index < size - 1);
    if (!firstIds.isEmpty())
        QCOMPARE(history.entry(0).ids, firstIds);
    // Only the row with 205 pushes and 205 undos counts undos: exactly 200 must succeed.
    if (ops.count('p') == 205 && ops.count('u') == 205)
        QCOMPARE(undone, 200);
}

void TestHistory::cleanPoint_data()
{
    QTest::addColumn<QString>("ops"); // p push, u undo, r redo, s save
    QTest::addColumn<bool>("clean");

    // Clean means the current state is the saved one, and a history that was never saved counts as
    // saved at its start.
    QTest::newRow("fresh") << "" << true;
    QTest::newRow("one step") << "p" << false;
    QTest::newRow("undone back to the start") << "pu" << true;
    QTest::newRow("saved") << "pps" << true;
    QTest::newRow("undone past the save") << "ppsu" << false;
    // The save was at index 1. Two undos go to -1, and one redo reaches only 0, so the state is
    // not clean yet.
    QTest::newRow("redone back to the save") << "ppsuur" << false;
    QTest::newRow("redone up to the save") << "ppsuurr" << true;
    QTest::newRow("undo with nothing to undo") << "u" << true;
    // Pushing after undoing past the save throws away the saved state, so no undo or redo can make
    // the history clean again until the next save.
    QTest::newRow("a step after undoing past the save") << "ppsup" << false;
    QTest::newRow("and undone again") << "ppsupu" << false;
    QTest::newRow("a step after undoing all") << "psuup" << false;
    // Saving at index 0 marks that state, so redoing to index 1 leaves it, and undoing back
    // returns to it.
    QTest::newRow("saved after undoing") << "ppusr" << false;
    QTest::newRow("saved after undoing, undone back") << "ppusru" << true;
    QTest::newRow("200 steps undone to the start") << QString(200, 'p') + QString(200, 'u') << true;
    // Once the 201st push drops the first step, undoing all 200 kept steps reaches the state after
    // that step, not the fresh start.
    QTest::newRow("the step after the start dropped")
        << QString(201, 'p') + QString(200, 'u') << false;
    // The save after five pushes marks the state from which the oldest of the 200 kept steps
    // starts, and undoing all of them reaches it.
    QTest::newRow("saved state is the oldest kept")
        << QString(5, 'p') + "s" + QString(200, 'p') + QString(200, 'u') << true;
    // One more push drops the step that began at the saved state, so that state can no longer be
    // reached.
    QTest::newRow("saved state dropped off the front")
        << QString(5, 'p') + "s" + QString(201, 'p') + QString(200, 'u') << false;
}

void TestHistory::cleanPoint()
{
    QFETCH(QString, ops);
    QFETCH(bool, clean);

    UndoHistory history;
    for (QChar op : ops) {
        // Every push uses id 0, since only the order of the letters matters. Any letter other than
        // p, u or r counts as a save.
        if (op == 'p')
            history.pushChanged({0}, QByteArray("before"), QByteArray("after"));
        else if (op == 'u')
            history.takeUndo();
        else if (op == 'r')
            history.takeRedo();
        else
            history.setClean();
    }
    QCOMPARE(history.isClean(), clean);
}

void TestHistory::scenarios_data()
{
    QTest::addColumn<Scenario>("scenario");

    QTest::newRow("move, undo, redo") << Scenario([](Fixture &f) {
        Shape *body = f.rect(QPointF(0, 0));
        const int before = f.steps();
        f.dragBody(QPointF(0, 0), QPointF(50, 30));
        QCOMPARE(body->scenePos(), QPointF(50, 30));
        // The drag adds exactly one Changed step.
        QCOMPARE(f.steps(), before + 1);
        QCOMPARE(f.lastStep().kind, int(HistoryEntry::Changed));
        f.scene->undoStep();
        QCOMPARE(body->scenePos(), QPointF(0, 0));
        QVERIFY(body->isSelected());
        f.scene->redoStep();
        QCOMPARE(body->scenePos(), QPointF(50, 30));
        // A press and release without moving records nothing.
        click(&f.view, QPointF(50, 30));
        QCOMPARE(f.steps(), before + 1);
    });

    QTest::newRow("moving a selection moves and restores it whole") << Scenario([](Fixture &f) {
        Shape *a = f.rect(QPointF(0, 0));
        Shape *b = f.rect(QPointF(200, 0));
        f.select({a, b});
        f.dragBody(QPointF(0, 0), QPointF(0, 100));
        QCOMPARE(b->scenePos(), QPointF(200, 100));
        // One step covers both selected bodies and lists both ids.
        QCOMPARE(f.lastStep().ids.size(), 2);
        f.scene->undoStep();
        QCOMPARE(a->scenePos(), QPointF(0, 0));
        QCOMPARE(b->scenePos(), QPointF(200, 0));
    });

    QTest::newRow("paste fans out with fresh names") << Scenario([](Fixture &f) {
        Shape *body = f.rect(QPointF(0, 0));
        f.select({body});
        f.scene->copySelection(false);
        for (int i = 1; i <= 3; ++i) {
            f.scene->pasteClipboard();
            // The i-th paste is offset by 10*i on both axes. It gets the next free id, i, and the
            // name body_(i+1).
            auto *copy = asShape(f.named(QStringLiteral("body_%1").arg(i + 1)));
            QVERIFY(copy);
            QCOMPARE(copy->scenePos(), QPointF(10 * i, 10 * i));
            QCOMPARE(copy->id(), i);
            QVERIFY(copy->isSelected());
            QCOMPARE(f.lastStep().kind, int(HistoryEntry::Created));
            QCOMPARE(f.lastStep().ids, QList<int>{i});
        }
        // Copying again starts the fan over.
        f.select({body});
        f.scene->copySelection(false);
        f.scene->pasteClipboard();
        // The offset starts over at (10, 10), while the names keep counting up to body_5.
        QCOMPARE(f.named(QStringLiteral("body_5"))->scenePos(), QPointF(10, 10));
        // Undo removes the copy; redo brings it back under its id and name.
        f.scene->undoStep();
        // The copy removed by undo is the one with id 4; redo brings it back with the same id.
        QVERIFY(!f.scene->findObject(4));
        f.scene->redoStep();
        QCOMPARE(f.scene->findObject(4)->name(), QStringLiteral("body_5"));
    });

    QTest::newRow("copied joint joins the copied bodies") << Scenario([](Fixture &f) {
        Shape *child = f.rect(QPointF(0, 0));
        Shape *parent = f.rect(QPointF(200, 0));
        Joint *joint = f.join(child, parent, QPointF(100, 0));
        QVERIFY(joint);
        f.select({child, parent, joint});
        f.scene->copySelection(false);
        f.scene->pasteClipboard();
        auto *newJoint = static_cast<Joint *>(f.named(QStringLiteral("joint_2")));
        QVERIFY(newJoint);
        QVERIFY(newJoint->childBody() && newJoint->parentBody());
        QVERIFY(newJoint->childBody() != child && newJoint->parentBody() != parent);
        // The pasted child is parented to the pasted parent as in the original. The whole set is
        // shifted by (10, 10), and the one step lists all three objects.
        QCOMPARE(newJoint->childBody()->parentItem(), newJoint->parentBody());
        QVERIFY(newJoint->hasBothBodies());
        QCOMPARE(newJoint->scenePos(), QPointF(110, 10));
        QCOMPARE(newJoint->parentBody()->scenePos(), QPointF(210, 10));
        QCOMPARE(newJoint->childBody()->scenePos(), QPointF(10, 10));
        QCOMPARE(f.lastStep().ids.size(), 3);
    });

    QTest::newRow("joint copied alone hangs on the parent only") << Scenario([](Fixture &f) {
        Shape *child = f.rect(QPointF(0, 0));
        Shape *parent = f.rect(QPointF(200, 0));
        Joint *joint = f.join(child, parent, QPointF(100, 0));
        f.select({joint});
        f.scene->copySelection(false);
        f.scene->pasteClipboard();
        auto *copy = static_cast<Joint *>(f.named(QStringLiteral("joint_2")));
        QVERIFY(copy);
        // Without its child, the pasted joint hangs on the original parent and has no child. The
        // original child keeps its own joint.
        QCOMPARE(copy->parentBody(), parent);
        QVERIFY(!copy->childBody());
        QCOMPARE(child->parentJoint(), joint);
    });

    QTest::newRow("a tree linked again keeps its order") << Scenario([](Fixture &f) {
        // Two levels below the root, two child bodies on it and a joint that hangs on a body
        // alone: undo and paste link the joints again in another order than they were made,
        // which must not show in the scene or its file.
        Shape *root = f.rect(QPointF(0, 0));
        Shape *child = f.rect(QPointF(150, 0));
        Shape *grandchild = f.rect(QPointF(300, 0));
        Shape *second = f.rect(QPointF(0, 150));
        Shape *gone = f.rect(QPointF(150, 150));
        QVERIFY(f.join(child, root, QPointF(75, 0)));
        QVERIFY(f.join(grandchild, child, QPointF(225, 0)));
        QVERIFY(f.join(second, root, QPointF(0, 75)));
        QVERIFY(f.join(gone, child, QPointF(150, 75)));
        f.select({gone});
        f.scene->deleteSelection(false);
        f.scene->clearObjectSelection();
        // Each object's kind and place, topmost first; pasted ones are moved back by the offset.
        const auto shown = [&f](const QSet<int> &ids, QPointF offset) {
            QStringList objects;
            for (const SceneObject *obj : f.scene->sceneObjects()) {
                if (!ids.contains(obj->id()))
                    continue;
                const QPointF at = obj->scenePos() - offset;
                objects.append(QStringLiteral("%1 %2,%3").arg(obj->type()).arg(at.x()).arg(at.y()));
            }
            return objects;
        };
        QSet<int> originals;
        for (const SceneObject *obj : f.scene->sceneObjects())
            originals.insert(obj->id());
        const QStringList before = shown(originals, {});
        // The serialized scene is kept so the check after undo compares the file byte for byte,
        // not just the positions.
        const QByteArray bytes = bytesOf([&f](QDataStream &s) { f.scene->writeToStream(s); });

        f.select({root});
        // With true, the deletion takes the root and everything linked below it, which empties the
        // scene.
        f.scene->deleteSelection(true);
        QVERIFY(f.scene->sceneObjects().isEmpty());
        f.scene->undoStep();
        // The file keeps each outline's colour: compared with nothing selected, as before.
        f.scene->clearObjectSelection();
        QCOMPARE(shown(originals, {}), before);
        QCOMPARE(bytesOf([&f](QDataStream &s) { f.scene->writeToStream(s); }), bytes);

        f.select({asShape(f.scene->findObject(root->id()))});
        // The restored root is copied with true, so the copy takes its whole tree.
        f.scene->copySelection(true);
        f.scene->pasteClipboard();
        QSet<int> copies;
        for (const SceneObject *obj : f.scene->sceneObjects())
            copies.insert(obj->id());
        // Subtracting the original ids leaves only the pasted objects.
        copies.subtract(originals);
        QCOMPARE(shown(copies, QPointF(10, 10)), before);
        f.scene->undoStep();
        // Undoing and redoing the paste links the joints again, and the order shown must still
        // match.
        f.scene->redoStep();
        QCOMPARE(shown(copies, QPointF(10, 10)), before);
    });

    QTest::newRow("undoing a parent's deletion re-attaches its joint") << Scenario([](Fixture &f) {
        Shape *child = f.rect(QPointF(0, 0));
        Shape *parent = f.rect(QPointF(200, 0));
        Joint *joint = f.join(child, parent, QPointF(100, 0));
        const int parentId = parent->id();
        f.select({parent});
        f.scene->deleteSelection(false);
        QVERIFY(!f.scene->findObject(parentId));
        // Deleting the parent detaches the joint from it: the child becomes top level and keeps
        // its scene position.
        QVERIFY(!joint->parentBody());
        QCOMPARE(joint->childBody(), child);
        QVERIFY(child->isTopLevel());
        QCOMPARE(child->scenePos(), QPointF(0, 0));

        // Undo brings the parent back with its old id and name and reparents the child to it
        // without moving the child.
        f.scene->undoStep();
        auto *restored = asShape(f.scene->findObject(parentId));
        QVERIFY(restored);
        QCOMPARE(restored->name(), QStringLiteral("body_2"));
        QCOMPARE(restored->scenePos(), QPointF(200, 0));
        QCOMPARE(joint->parentBody(), restored);
        QVERIFY(joint->hasBothBodies());
        QCOMPARE(child->parentItem(), restored);
        QCOMPARE(child->scenePos(), QPointF(0, 0));

        // Redo deletes the parent again and detaches the joint once more.
        f.scene->redoStep();
        QVERIFY(!f.scene->findObject(parentId));
        QVERIFY(!joint->parentBody());
    });

    QTest::newRow("undoing a child's deletion re-attaches its joint") << Scenario([](Fixture &f) {
        Shape *child = f.rect(QPointF(0, 0));
        Shape *parent = f.rect(QPointF(200, 0));
        Joint *joint = f.join(child, parent, QPointF(100, 0));
        const int childId = child->id();
        f.select({child});
        // The joint hangs below the child, but only the child is deleted.
        f.scene->deleteSelection(false);
        QVERIFY(!f.scene->findObject(childId));
        // The joint keeps its parent while its child is gone.
        QCOMPARE(joint->parentBody(), parent);
        f.scene->undoStep();
        auto *restored = asShape(f.scene->findObject(childId));
        QVERIFY(restored);
        QCOMPARE(joint->childBody(), restored);
        QCOMPARE(restored->parentJoint(), joint);
        // Undo reattaches the restored child to both the joint and the parent.
        QCOMPARE(restored->parentItem(), parent);
    });

    QTest::newRow("recursive delete of a chain, one undo") << Scenario([](Fixture &f) {
        Shape *a = f.rect(QPointF(0, 0));
        Shape *b = f.rect(QPointF(200, 0));
        Shape *c = f.rect(QPointF(400, 0));
        Joint *ab = f.join(b, a, QPointF(100, 0));
        Joint *bc = f.join(c, b, QPointF(300, 0));
        QVERIFY(ab && bc);
        const QList<int> ids{a->id(), b->id(), c->id(), ab->id(), bc->id()};
        f.select({a});
        f.scene->deleteSelection(true);
        QCoreApplication::processEvents();
        for (int id : ids)
            QVERIFY(!f.scene->findObject(id));
        QVERIFY(f.scene->sceneObjects().isEmpty());
        QCOMPARE(f.lastStep().kind, int(HistoryEntry::Deleted));
        // One Deleted step holds all five objects: the three bodies and both joints.
        QCOMPARE(f.lastStep().ids.size(), 5);

        f.scene->undoStep();
        for (int id : ids)
            QVERIFY(f.scene->findObject(id));
        auto *b2 = asShape(f.scene->findObject(ids[1]));
        auto *c2 = asShape(f.scene->findObject(ids[2]));
        // Undo rebuilds the chain a, b, c with the same ids, links the joint back and puts c back
        // at its old scene position.
        QCOMPARE(b2->parentItem(), f.scene->findObject(ids[0]));
        QCOMPARE(c2->parentItem(), b2);
        QCOMPARE(c2->parentJoint()->id(), ids[4]);
        QVERIFY(c2->parentJoint()->hasBothBodies());
        QCOMPARE(c2->scenePos(), QPointF(400, 0));
        // After undo, all five restored objects are selected.
        QCOMPARE(f.scene->selectedObjects().size(), 5);
    });

    QTest::newRow("205 moves leave 200 to undo") << Scenario([](Fixture &f) {
        Shape *body = f.rect(QPointF(0, 0));
        for (int i = 1; i <= 205; ++i) {
            // Each beginEdit and commitEdit pair around setPos records one Changed step.
            f.scene->beginEdit({body});
            body->setPos(i, 0);
            f.scene->commitEdit();
        }
        int undone = 0;
        while (f.scene->canUndo()) {
            f.scene->undoStep();
            ++undone;
        }
        QCOMPARE(undone, 200);
        // The oldest steps, the creation among them, are gone: the body stays where the 200th
        // last move found it.
        QCOMPARE(body->scenePos(), QPointF(5, 0));
    });

    QTest::newRow("a new step drops the redo tail") << Scenario([](Fixture &f) {
        Shape *body = f.rect(QPointF(0, 0));
        f.dragBody(QPointF(0, 0), QPointF(40, 0));
        f.dragBody(QPointF(40, 0), QPointF(80, 0));
        f.scene->undoStep();
        f.scene->undoStep();
        QVERIFY(f.scene->canRedo());
        // The new drag from the origin, after both moves were undone, replaces the redo tail. The
        // redo that follows does nothing, so the body stays at (0, 60).
        f.dragBody(QPointF(0, 0), QPointF(0, 60));
        QVERIFY(!f.scene->canRedo());
        f.scene->redoStep();
        QCOMPARE(body->scenePos(), QPointF(0, 60));
        f.scene->undoStep();
        QCOMPARE(body->scenePos(), QPointF(0, 0));
    });

    QTest::newRow("pasting nothing changes nothing") << Scenario([](Fixture &f) {
        Shape *body = f.rect(QPointF(0, 0));
        f.dragBody(QPointF(0, 0), QPointF(40, 0));
        f.scene->undoStep();
        f.select({body});
        // Nothing was copied, so paste does nothing: no modified signal and no step. The
        // selection, the redo tail and the paste count all stay as they were.
        QVERIFY(!f.scene->canPaste());
        QVERIFY(f.scene->canRedo());
        QVERIFY(f.scene->isModified());
        QSignalSpy modified(f.scene, &Scene::modified);
        const int before = f.steps();
        f.scene->pasteClipboard();
        QCOMPARE(modified.count(), 0);
        QVERIFY(body->isSelected());
        QCOMPARE(f.steps(), before);
        QVERIFY(f.scene->canRedo());
        QCOMPARE(f.scene->clipboard().pasteCount(), 0);
        f.scene->redoStep();
        QCOMPARE(body->scenePos(), QPointF(40, 0));
    });

    QTest::newRow("a press that moves nothing records no step") << Scenario([](Fixture &f) {
        Shape *body = f.rect(QPointF(0, 0));
        f.dragBody(QPointF(0, 0), QPointF(40, 0));
        f.scene->undoStep();
        const int before = f.steps();
        // A beginChange and endChange with nothing changed in between leave the history as it is,
        // so the redo tail survives.
        body->beginChange(0);
        body->endChange();
        QCOMPARE(f.steps(), before);
        QVERIFY(f.scene->canRedo());
    });

    QTest::newRow("undo with nothing to undo still marks the scene") << Scenario([](Fixture &f) {
        QSignalSpy modified(f.scene, &Scene::modified);
        QSignalSpy inspected(f.scene, &Scene::inspectObject);
        f.scene->undoStep();
        f.scene->redoStep();
        // With an empty history, undo and redo still each emit modified, but neither asks the
        // inspector to show an object.
        QCOMPARE(modified.count(), 2);
        QCOMPARE(inspected.count(), 0);
    });

    QTest::newRow("an object deleted during a change is left out") << Scenario([](Fixture &f) {
        Shape *a = f.rect(QPointF(0, 0));
        Shape *b = f.rect(QPointF(200, 0));
        const int steps = f.steps();
        f.scene->beginEdit({a, b});
        a->setPos(0, 50);
        // b is destroyed between beginEdit and commitEdit, so the step lists only a.
        b->destroyObject();
        f.scene->commitEdit();
        QCOMPARE(f.steps(), steps + 1);
        QCOMPARE(f.lastStep().ids, QList<int>{a->id()});
    });
}

void TestHistory::scenarios()
{
    // Each row's lambda runs on its own fixture, which must be exposed first.
    QFETCH(Scenario, scenario);
    Fixture fixture;
    QVERIFY(fixture.exposed());
    scenario(fixture);
}

void TestHistory::clipboardLinkBytes()
{
    Fixture f;
    QVERIFY(f.exposed());
    Shape *child = f.rect(QPointF(0, 0));                    // id 0
    Shape *parent = f.rect(QPointF(200, 0));                 // id 1
    Joint *joint = f.join(child, parent, QPointF(100, 0));   // id 2
    Shape *other = f.rect(QPointF(0, 200));                  // id 3
    Shape *loose = f.rect(QPointF(200, 200));                // id 4
    Joint *second = f.join(loose, other, QPointF(100, 200)); // id 5

    // Joints listed before the bodies are still written after them; the parent of the first
    // joint is not copied.
    f.scene->copyObjects({joint, second, child, other, loose});
    // The expected objects data is each body's toBytes record, then each joint's record, joined
    // without length prefixes. Bodies and joints each keep the order they were given in.
    const QByteArray objects = bytesOf([&](QDataStream &s) {
        s.writeRawData(child->toBytes().constData(), int(child->toBytes().size()));
        s.writeRawData(other->toBytes().constData(), int(other->toBytes().size()));
        s.writeRawData(loose->toBytes().constData(), int(loose->toBytes().size()));
        s.writeRawData(joint->toBytes().constData(), int(joint->toBytes().size()));
        s.writeRawData(second->toBytes().constData(), int(second->toBytes().size()));
    });
    QCOMPARE(f.scene->clipboard().objectsData(), objects);

    // The links block is compared byte for byte and must come back unchanged after a read and
    // write round trip.
    const QByteArray links = QByteArray::fromHex("01"
                                                 "01"
                                                 "00000001"
                                                 "00000000"
                                                 "ffffffff"
                                                 "00000000"
                                                 "01"
                                                 "01"
                                                 "00000003"
                                                 "00000004"
                                                 "00000001"
                                                 "00000002");
    QCOMPARE(f.scene->clipboard().linksData(), links);
    // readJointLinks reads one link per copied joint, two here.
    QCOMPARE(historydata::readJointLinks(links).size(), 2);
    QCOMPARE(historydata::writeJointLinks(historydata::readJointLinks(links)), links);
}

// Bodies copied in one scene paste into another with that scene's fresh ids and names. A copied
// joint whose parent body stayed behind takes no body of the other scene that happens to have
// the same id; back in its own scene it hangs on that body again.
void TestHistory::pasteIntoAnotherScene()
{
    Fixture from;
    Fixture to;
    QVERIFY(from.exposed());
    QVERIFY(to.exposed());
    Shape *child = from.rect(QPointF(0, 0));                  // id 0
    Shape *parent = from.rect(QPointF(200, 0));               // id 1
    Joint *joint = from.join(child, parent, QPointF(100, 0)); // id 2
    Shape *own = to.rect(QPointF(0, 300));                    // id 0
    Shape *sameId = to.rect(QPointF(200, 300));               // id 1, as the parent's
    // Nothing has been copied yet, so the target scene has nothing to paste.
    QVERIFY(!to.scene->canPaste());

    from.select({child, joint});
    from.scene->copySelection(false);
    // The clipboard is shared between scenes, so a copy made in one scene can be pasted in the
    // other.
    QVERIFY(to.scene->canPaste());
    to.scene->pasteClipboard();
    QList<SceneObject *> pasted = to.scene->selectedObjects();
    QCOMPARE(pasted.size(), 2);
    // The order of the selected objects is not relied on; sorting by id makes the checks stable.
    std::sort(pasted.begin(), pasted.end(),
              [](const SceneObject *a, const SceneObject *b) { return a->id() < b->id(); });
    // The pasted body takes the target scene's next id, 2, and the name body_3; the joint follows
    // with id 3 and the name joint_1.
    QCOMPARE(pasted.at(0)->id(), 2);
    QCOMPARE(pasted.at(0)->name(), "body_3");
    QCOMPARE(pasted.at(1)->id(), 3);
    QCOMPARE(pasted.at(1)->name(), "joint_1");
    auto *copy = static_cast<Joint *>(pasted.at(1));
    QCOMPARE(copy->type(), int(ItemType::Joint));
    QCOMPARE(copy->childBody(), asShape(pasted.at(0)));
    QCOMPARE(copy->parentBody(), nullptr);
    // The joint's parent in the source scene had id 1, the same as sameId, yet the joint is not
    // attached to sameId.
    QVERIFY(!sameId->childItems().contains(copy));
    QCOMPARE(own->scenePos(), QPointF(0, 300));
    QCOMPARE(from.scene->sceneObjects().size(), 3);
    QCOMPARE(to.lastStep().kind, int(HistoryEntry::Created));

    // Undoing the paste leaves the target scene with only its own two bodies.
    to.scene->undoStep();
    QCOMPARE(to.scene->sceneObjects().size(), 2);

    // Pasting the same clipboard back into the source scene attaches the joint copy to the
    // original parent again.
    from.scene->pasteClipboard();
    const QList<SceneObject *> home = from.scene->selectedObjects();
    QCOMPARE(home.size(), 2);
    for (SceneObject *obj : home) {
        if (obj->type() == ItemType::Joint)
            QCOMPARE(static_cast<Joint *>(obj)->parentBody(), parent);
    }
}

void TestHistory::deletedStepBytes()
{
    Fixture f;
    QVERIFY(f.exposed());
    Shape *child = f.rect(QPointF(0, 0));
    Shape *parent = f.rect(QPointF(200, 0));
    Joint *joint = f.join(child, parent, QPointF(100, 0));
    Shape *grandchild = f.rect(QPointF(200, 200));
    Joint *lower = f.join(grandchild, child, QPointF(100, 200));
    QVERIFY(joint && lower);

    // The middle body goes: one surviving joint loses its parent, the other its child.
    f.select({child});
    const QByteArray record = child->toBytes();
    f.scene->deleteSelection(false);
    // A Deleted step holds the same record in both before and after.
    const HistoryEntry &step = f.lastStep();
    QCOMPARE(step.kind, int(HistoryEntry::Deleted));
    QCOMPARE(step.ids, QList<int>{0});
    QCOMPARE(step.before, step.after);
    // Each part is written as its own QByteArray: the body's record, then the links of joints
    // whose parent body it was, then the links of joints whose child it was.
    const QByteArray expected = bytesOf([&](QDataStream &s) {
        s << record;
        s << QByteArray::fromHex("00000004"
                                 "00000000"); // lower joint (4), body 0
        s << QByteArray::fromHex("00000002"
                                 "00000000"); // joint 2, body 0
    });
    QCOMPARE(step.before, expected);

    // readDeleted splits the record back into these three parts, and writeDeleted rebuilds it
    // exactly.
    const historydata::DeletedData data = historydata::readDeleted(expected);
    QCOMPARE(data.objects, record);
    QCOMPARE(data.parentLinks, (QList<historydata::BodyLink>{{4, 0}}));
    QCOMPARE(data.childLinks, (QList<historydata::BodyLink>{{2, 0}}));
    QCOMPARE(historydata::writeDeleted(data), expected);
}

void TestHistory::changedStepBytes()
{
    Fixture f;
    QVERIFY(f.exposed());
    Shape *a = f.rect(QPointF(0, 0));
    Shape *b = f.rect(QPointF(200, 0));
    const QByteArray beforeA = a->toBytes();
    const QByteArray beforeB = b->toBytes();
    // The edit lists b before a, and the step keeps that order for its ids, before and after data,
    // instead of sorting them by id.
    f.scene->beginEdit({b, a});
    a->setPos(0, 40);
    b->setPos(200, 40);
    f.scene->commitEdit();
    const HistoryEntry &step = f.lastStep();
    QCOMPARE(step.kind, int(HistoryEntry::Changed));
    QCOMPARE(step.ids, (QList<int>{1, 0}));
    QCOMPARE(step.before, bytesOf([&](QDataStream &s) { s << beforeB << beforeA; }));
    QCOMPARE(step.after, bytesOf([&](QDataStream &s) { s << b->toBytes() << a->toBytes(); }));
    // readPerObjectList splits the before data back into one record per object, in the same order.
    QCOMPARE(historydata::readPerObjectList(step.before), (QList<QByteArray>{beforeB, beforeA}));
}

void TestHistory::commandsOnlyInSelectMode()
{
    Fixture f;
    QVERIFY(f.exposed());
    Shape *body = f.rect(QPointF(0, 0));
    f.select({body});
    f.scene->copySelection(false);
    const int steps = f.steps();
    // In each of modes 1 to 4, paste, delete, cut, undo and redo must do nothing: no modified
    // signal, no step, and the body stays in the scene.
    for (int mode = 1; mode <= 4; ++mode) {
        modeactions::apply(&f.view, Scene::Mode(mode));
        // The body is selected again in each mode, so delete and cut would have something to act
        // on if they ran.
        body->setSelected(true);
        QSignalSpy modified(f.scene, &Scene::modified);
        f.scene->pasteClipboard();
        f.scene->deleteSelection(false);
        f.scene->cutSelection(true);
        f.scene->undoStep();
        f.scene->redoStep();
        QCOMPARE(modified.count(), 0);
        QCOMPARE(f.steps(), steps);
        QCOMPARE(f.scene->findObject(body->id()), body);
        QCOMPARE(f.scene->sceneObjects().size(), 1);
    }
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
