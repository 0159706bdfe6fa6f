/*
 * Tests for the editor's scene: converting between scene pixels and world metres, ids and
 * generated names, the settings proxy, grid drawing and snapping, selection highlighting, object
 * trees, and the binary scene format. Most tests build a Scene and fill it through FakeObject,
 * which takes its id from the scene when it is constructed and can pose as any item type, so body
 * and joint rules can be checked without real shapes. Byte-level tests write scenes with
 * writeToStream and read them back with readFromStream or readObject. They check exact layouts,
 * and they check that a failed read leaves the scene empty. Data-driven slots come in pairs, with
 * each _data slot supplying rows to the slot of the same name.
 */
#include "editor/canvas.h"
#include "inspector/infocheckbox.h"
#include "inspector/infofloatedit.h"
#include "inspector/infopanel.h"
#include "inspector/infosection.h"
#include "scene/itemtypes.h"
#include "scene/proxyobject.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/snap.h"
#include "scene/units.h"

#include <QAction>
#include <QBuffer>
#include <QDataStream>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// A scene object that reports any item type, so bodies and joints can be stood in for, and that
// records what the scene asks of it.
class FakeObject : public SceneObject
{
public:
    // The id is taken from the scene here, before addObject, so objects get ids in construction
    // order. The default rect is 60 by 40 centred on the origin, which the snapping rows use as
    // the offset (-30, -20).
    FakeObject(int type, Scene &scene, const QRectF &rect = QRectF(-30, -20, 60, 40))
        : SceneObject(rect, scene.worldId(), scene.takeNextId())
        , m_type(type)
    {}
    // When a test has set worldAliveAtDeath, this records whether the physics world was still
    // valid as the object was destroyed, so worldOutlivesItsObjects can check the teardown order.
    ~FakeObject() override
    {
        if (worldAliveAtDeath)
            *worldAliveAtDeath = physics::World_IsValid(worldId());
    }

    int type() const override { return m_type; }
    // Logs each highlight request instead of drawing, so tests can count the calls and read the
    // last state.
    void setSelectionHighlight(bool on) override { highlightCalls.append(on); }

    QList<bool> highlightCalls;
    bool *worldAliveAtDeath = nullptr;

private:
    int m_type;
};

// Creates a fake of the given type and hands it to the scene; it is never deleted here, because
// the scene's teardown destroys it, as worldOutlivesItsObjects shows.
FakeObject *addFake(Scene &scene, int type)
{
    auto *obj = new FakeObject(type, scene);
    scene.addObject(obj);
    return obj;
}

// Serialises the whole scene with a default QDataStream, so floating-point values go out at double
// precision, eight bytes each.
QByteArray sceneBytes(Scene &scene)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    scene.writeToStream(out);
    return bytes;
}

// Builds only a scene header, in the field order the reader expects: script path, next id, the two
// name counters, then gravity. Under QDataStream's default precision gx and gy are written as
// eight-byte doubles, so a header with an empty script is 4 + 3 * 4 + 2 * 8 = 32 bytes.
QByteArray header(int nextId, int bodyCounter, int jointCounter, float gx, float gy,
                  const QString &script = QStringLiteral(""))
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << script << nextId << bodyCounter << jointCounter << gx << gy;
    return bytes;
}

// Returns readFromStream's success flag, so rows can compare it with their expected outcome.
bool readInto(Scene &scene, const QByteArray &bytes)
{
    QDataStream in(bytes);
    return scene.readFromStream(in);
}

} // namespace

class TestScene : public QObject
{
    Q_OBJECT

private slots:
    void pointConversion_data();
    void pointConversion();
    void angleConversion_data();
    void angleConversion();

    void idsAndGeneratedNames();
    void proxyDefaults_data();
    void proxyDefaults();
    void proxyStaysOutOfObjectLists();
    void proxyPanel();

    void gridAndAxes();

    void snapToGrid_data();
    void snapToGrid();
    void shiftDragSnapsToGrid_data();
    void shiftDragSnapsToGrid();
    void silentMovesEmitNothing();

    void selectionHighlightFollowsFinalState();
    void highlightStates();
    void contextMenuEntries();
    void treeHelpers();
    void destroyRecursiveRemovesSubtree();
    void worldOutlivesItsObjects();

    void emptySceneIs32Bytes();
    void headerRoundTrip();
    void readingIsAllOrNothing_data();
    void readingIsAllOrNothing();
    void readObjectAsNewTakesFreshId();
};

void TestScene::pointConversion_data()
{
    QTest::addColumn<QPointF>("scene");
    QTest::addColumn<QPointF>("world");
    QTest::newRow("origin") << QPointF(0, 0) << QPointF(0, 0);
    // 80 scene pixels make one metre and the y axis is flipped: (80, 80) px lands at (1, -1) m.
    QTest::newRow("80,80 px is 1,-1 m") << QPointF(80, 80) << QPointF(1, -1);
    // A 20 px grid cell is a quarter metre, so (20, -20) px is (0.25, 0.25) m.
    QTest::newRow("one grid step") << QPointF(20, -20) << QPointF(0.25, 0.25);
    QTest::newRow("scene corner") << QPointF(-5000, 5000) << QPointF(-62.5, -62.5);
    QTest::newRow("one pixel") << QPointF(1, 1) << QPointF(0.0125, -0.0125);
}

// Checks both directions, so the conversion must also come back to the original scene point.
void TestScene::pointConversion()
{
    QFETCH(QPointF, scene);
    QFETCH(QPointF, world);
    const QPointF toWorld = units::toWorld(scene);
    QCOMPARE(toWorld.x(), world.x());
    QCOMPARE(toWorld.y(), world.y());
    const QPointF back = units::toScene(world);
    QCOMPARE(back.x(), scene.x());
    QCOMPARE(back.y(), scene.y());
}

void TestScene::angleConversion_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("radians");
    QTest::newRow("zero") << 0.0 << 0.0;
    // Scene degrees turn clockwise while radians turn counter-clockwise, so the sign flips: 90
    // degrees gives -pi/2.
    QTest::newRow("90 clockwise") << 90.0 << -std::numbers::pi / 2;
    QTest::newRow("90 counter-clockwise") << -90.0 << std::numbers::pi / 2;
    QTest::newRow("half turn") << 180.0 << -std::numbers::pi;
    QTest::newRow("45") << 45.0 << -std::numbers::pi / 4;
}

void TestScene::angleConversion()
{
    QFETCH(double, degrees);
    QFETCH(double, radians);
    QCOMPARE(units::toRadians(degrees), radians);
    QCOMPARE(units::toSceneDegrees(radians), degrees);
}

void TestScene::idsAndGeneratedNames()
{
    Scene scene;
    // This body took id 0 when it was constructed; the joint below takes 1.
    FakeObject *body = addFake(scene, ItemType::RectShape);
    scene.assignGeneratedNames({body});
    FakeObject *joint = addFake(scene, ItemType::Joint);
    scene.assignGeneratedNames({joint});
    QCOMPARE(body->id(), 0);
    QCOMPARE(body->name(), QStringLiteral("body_1"));
    QCOMPARE(joint->id(), 1);
    QCOMPARE(joint->name(), QStringLiteral("joint_1"));
    QCOMPARE(scene.findObject(0), body);
    QCOMPARE(scene.findObject(1), joint);
    QCOMPARE(scene.findObject(7), nullptr);

    // Deleting body_1 frees neither its id nor its name.
    body->destroyObject();
    QCOMPARE(scene.findObject(0), nullptr);
    FakeObject *circle = addFake(scene, ItemType::CircleShape);
    FakeObject *polygon = addFake(scene, ItemType::PolygonShape);
    // ItemType::SceneObject is neither body nor joint, so it gets no name but still takes an id,
    // which is why nextId reaches 5 after five objects.
    FakeObject *plain = addFake(scene, ItemType::SceneObject);
    scene.assignGeneratedNames({circle, polygon, plain});
    // Id 0 and the name body_1 stay used after the deletion, so the circle gets id 2 and the name
    // body_2.
    QCOMPARE(circle->id(), 2);
    QCOMPARE(circle->name(), QStringLiteral("body_2"));
    QCOMPARE(polygon->name(), QStringLiteral("body_3"));
    QVERIFY(plain->name().isEmpty());
    QCOMPARE(scene.bodyCounter(), 3);
    QCOMPARE(scene.jointCounter(), 1);
    QCOMPARE(scene.nextId(), 5);
}

void TestScene::proxyDefaults_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("gravityX") << QByteArray("gravityX") << QVariant(0.0f);
    QTest::newRow("gravityY") << QByteArray("gravityY") << QVariant(-10.0f);
    QTest::newRow("gloLinDamp") << QByteArray("gloLinDamp") << QVariant(0.0f);
    QTest::newRow("gloAngDamp") << QByteArray("gloAngDamp") << QVariant(0.0f);
    QTest::newRow("doSleep") << QByteArray("doSleep") << QVariant(true);
    QTest::newRow("timeStep") << QByteArray("timeStep") << QVariant(60.0f);
    QTest::newRow("velIters") << QByteArray("velIters") << QVariant(30);
    QTest::newRow("posIters") << QByteArray("posIters") << QVariant(20);
    QTest::newRow("subStep") << QByteArray("subStep") << QVariant(0);
}

void TestScene::proxyDefaults()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    Scene scene;
    const QVariant actual = scene.proxy()->property(property.constData());
    // The meta type is compared as well as the value, so a default stored as double instead of
    // float, or as int instead of bool, fails the row.
    QCOMPARE(actual.metaType(), value.metaType());
    QCOMPARE(actual, value);
}

// The settings proxy is an item in the scene, yet it must never act as an editable object: no id
// entry, no name, no selection, no hit.
void TestScene::proxyStaysOutOfObjectLists()
{
    Scene scene;
    ProxyObject *proxy = scene.proxy();
    QCOMPARE(proxy->scene(), &scene);
    QCOMPARE(proxy->type(), int(ItemType::SceneObject));
    QVERIFY(proxy->boundingRect().isEmpty());
    QVERIFY(scene.objectsById().isEmpty());

    FakeObject *body = addFake(scene, ItemType::RectShape);
    scene.assignGeneratedNames({proxy, body});
    QVERIFY(proxy->name().isEmpty());
    QCOMPARE(body->name(), QStringLiteral("body_1"));
    QCOMPARE(scene.sceneObjects(), QList<SceneObject *>{body});

    scene.selectAllObjects();
    QVERIFY(body->isSelected());
    QVERIFY(!proxy->isSelected());
    QVERIFY(!scene.selectedItems().contains(proxy));
    // Its empty bounding rect keeps hit testing from ever returning the proxy.
    QVERIFY(scene.itemAt(QPointF(0, 0), QTransform()) != proxy);

    // With nothing selected, the scene hands the proxy to the inspector, once for this
    // deselection.
    QSignalSpy inspected(&scene, &Scene::inspectObject);
    scene.deselectAllObjects();
    QVERIFY(scene.selectedItems().isEmpty());
    QCOMPARE(inspected.count(), 1);
    QCOMPARE(inspected.at(0).at(0).value<SceneObject *>(), proxy);
}

void TestScene::proxyPanel()
{
    Scene scene;
    std::unique_ptr<InfoPanel> panel(scene.proxy()->createInfoPanel());
    const QList<InfoSection *> sections = panel->findChildren<InfoSection *>();
    QCOMPARE(sections.size(), 3);
    QCOMPARE(sections.at(0)->header()->text(), QStringLiteral("Physics"));
    QCOMPARE(sections.at(1)->header()->text(), QStringLiteral("Simulation"));
    QCOMPARE(sections.at(2)->header()->text(), QStringLiteral("Randomisation"));

    // Collects a section's field captions, skipping labels named FieldUnit so unit suffixes stay
    // out of the comparison.
    const auto labels = [](const InfoSection *section) {
        QStringList texts;
        const QList<QLabel *> found = section->findChildren<QLabel *>();
        for (const QLabel *label : found) {
            if (label->objectName() != QLatin1String("FieldUnit"))
                texts << label->text();
        }
        return texts;
    };
    QCOMPARE(labels(sections.at(0)),
             QStringList({"Gravity x:", "Gravity y:", "Linear damping:", "Angular damping:"}));
    QCOMPARE(labels(sections.at(1)),
             QStringList({"Allow sleep:", "Steps per second:", "Velocity iterations:",
                          "Position iterations:", "Substepping:"}));
    // The counts pin the kind of editor per group: four float editors for physics, and three float
    // editors beside two checkboxes for simulation.
    QCOMPARE(sections.at(0)->findChildren<InfoFloatEdit *>().size(), 4);
    QCOMPARE(sections.at(1)->findChildren<InfoFloatEdit *>().size(), 3);
    QCOMPARE(sections.at(1)->findChildren<InfoCheckBox *>().size(), 2);

    // The float editor writes floats; the integer settings take them as whole numbers.
    ProxyObject *proxy = scene.proxy();
    // A float 12.0 is accepted by the int setting and stored as 12.
    QVERIFY(proxy->setProperty("velIters", QVariant(12.0f)));
    QCOMPARE(proxy->velIters(), 12);
    // A bool true given to the int substepping setting becomes 1.
    QVERIFY(proxy->setProperty("subStep", QVariant(true)));
    QCOMPARE(proxy->subStep(), 1);
}

// Paints the grid into an image and samples pixels: the axes must span the whole image, grid lines
// fall every 20 px, and every line is one pixel wide.
void TestScene::gridAndAxes()
{
    // One image pixel per scene pixel; scene x = column - 50, scene y = row - 50.
    QImage image(101, 101, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        // Translating by (50, 50) puts the scene origin at pixel (50, 50), so the rect passed to
        // drawGrid covers scene -50 to 50 on both axes.
        painter.translate(50, 50);
        Canvas::drawGrid(&painter, QRectF(-50, -50, 101, 101));
    }
    const QRgb grid = qRgb(0x52, 0x52, 0x52);
    const QRgb axis = qRgb(0xa5, 0xa5, 0xa5);
    const QRgb empty = qRgb(0, 0, 0);
    // Column 50 and row 50 are scene x = 0 and y = 0. Every pixel along them, ends included, must
    // have the axis colour, even though 0 is also a grid multiple.
    for (int k = 0; k <= 100; ++k) {
        QCOMPARE(image.pixel(50, k), axis);
        QCOMPARE(image.pixel(k, 50), axis);
    }
    // Columns 10, 30, 70 and 90 are scene x -40, -20, 20 and 40; the sampled rows run from the top
    // edge to near the bottom, so the vertical lines must span the full height.
    for (int column : {10, 30, 70, 90}) {
        for (int row : {0, 5, 41, 99})
            QCOMPARE(image.pixel(column, row), grid);
    }
    // Column 3 (scene x -47) lies on no vertical line, so the grid colour there comes only from
    // the horizontal lines at rows 10, 30, 70 and 90.
    for (int row : {10, 30, 70, 90})
        QCOMPARE(image.pixel(3, row), grid);
    // Row 3 is scene y -47, on no horizontal line. The columns just beside the lines at 10, 50 and
    // 70 stay black, so the lines, axes included, are one pixel wide.
    for (int column : {11, 49, 51, 69, 71})
        QCOMPARE(image.pixel(column, 3), empty);
}

// Each row gives pos, offset and snapped with 20 px cells: pos + offset is rounded to the grid,
// then the offset is taken off again.
void TestScene::snapToGrid_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QPointF>("snapped");
    QTest::newRow("on grid") << QPointF(40, -60) << QPointF(0, 0) << QPointF(40, -60);
    // -31 / 20 = -1.55 rounds to -2, so y goes to -40, while 29 goes down to 20.
    QTest::newRow("nearest") << QPointF(29, -31) << QPointF(0, 0) << QPointF(20, -40);
    QTest::newRow("half rounds up") << QPointF(10, 30) << QPointF(0, 0) << QPointF(20, 40);
    QTest::newRow("half rounds away from zero")
        << QPointF(-10, -30) << QPointF(0, 0) << QPointF(-20, -40);
    // A 60x40 body centred on its origin: the corner, not the centre, goes onto the grid.
    QTest::newRow("corner onto grid") << QPointF(55, 3) << QPointF(-30, -20) << QPointF(50, 0);
    // (-5, -7.5) is less than half a cell from (0, 0), so removing the offset gives (5, 7.5).
    QTest::newRow("odd size") << QPointF(0, 0) << QPointF(-5, -7.5) << QPointF(5, 7.5);
}

void TestScene::snapToGrid()
{
    QFETCH(QPointF, pos);
    QFETCH(QPointF, offset);
    QFETCH(QPointF, snapped);
    // The two 20.0 arguments act as the x and y cell sizes, as the expected values show.
    QCOMPARE(::snapToGrid(pos, offset, 20.0, 20.0), snapped);
}

void TestScene::shiftDragSnapsToGrid_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("free") << Qt::KeyboardModifiers() << QPointF(55, 3);
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPointF(50, 0);
}

// Drags a new body by (55, 3) view pixels in a real view. The view is unscaled, so pixels equal
// scene units, and with Shift the result matches the "corner onto grid" snapping row.
void TestScene::shiftDragSnapsToGrid()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPointF, expected);
    Scene scene;
    FakeObject *body = addFake(scene, ItemType::RectShape);
    QGraphicsView view(&scene);
    view.resize(400, 400);
    view.centerOn(0, 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QSignalSpy moved(body, &SceneObject::positionChanged);
    QSignalSpy modified(&scene, &Scene::modified);
    QWidget *viewport = view.viewport();
    const QPoint start = view.mapFromScene(QPointF(0, 0));
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, start);
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, modifiers, start + QPoint(30, 2));
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, modifiers, start + QPoint(55, 3));
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, start + QPoint(55, 3));

    QCOMPARE(body->pos(), expected);
    // Only at least one signal is required, since each move event may report on its own.
    QVERIFY(moved.count() >= 1);
    QVERIFY(modified.count() >= 1);
    // The release recorded the move as an undo step and cleared the flag.
    QVERIFY(!scene.isMoved());
    QVERIFY(scene.canUndo());
}

// Silent setters move an item without positionChanged, modified or the moved flag; an ordinary
// setPos raises all three.
void TestScene::silentMovesEmitNothing()
{
    Scene scene;
    FakeObject *parent = addFake(scene, ItemType::RectShape);
    FakeObject *child = addFake(scene, ItemType::RectShape);
    // With the parent at (100, 100), a child scene position of (140, 60) is the local position
    // (40, -40).
    parent->setPosSilently(QPointF(100, 100));
    child->setParentItem(parent);
    QSignalSpy moved(child, &SceneObject::positionChanged);
    QSignalSpy modified(&scene, &Scene::modified);

    child->setScenePosSilently(QPointF(140, 60));
    QCOMPARE(child->pos(), QPointF(40, -40));
    QCOMPARE(child->scenePos(), QPointF(140, 60));
    // The geometry-change flag is still set after the silent move, so later ordinary moves keep
    // notifying, as the setPos below confirms.
    QVERIFY(child->flags() & QGraphicsItem::ItemSendsGeometryChanges);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(modified.count(), 0);
    QVERIFY(!scene.isMoved());

    child->setPos(QPointF(0, 0));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(modified.count(), 1);
    QVERIFY(scene.isMoved());
}

// Highlight updates are deferred. Three selection changes made while the event loop is idle leave
// no calls yet; QTRY_COMPARE then spins the loop until all three arrive, the last one matching the
// final selected state.
void TestScene::selectionHighlightFollowsFinalState()
{
    Scene scene;
    FakeObject *body = addFake(scene, ItemType::RectShape);
    body->setSelected(true);
    body->setSelected(false);
    body->setSelected(true);
    QVERIFY(body->highlightCalls.isEmpty());
    QTRY_COMPARE(body->highlightCalls.size(), 3);
    QCOMPARE(body->highlightCalls.last(), true);
}

void TestScene::highlightStates()
{
    Scene scene;
    FakeObject *body = addFake(scene, ItemType::RectShape);
    QCOMPARE(body->pen().color(), QColor(0x6c, 0x6c, 0x6c));
    QCOMPARE(body->pen().capStyle(), Qt::SquareCap);
    QCOMPARE(body->pen().joinStyle(), Qt::BevelJoin);
    body->setHighlight(SceneObject::Selected);
    QCOMPARE(body->pen().color(), QColor(0x46, 0xa2, 0xfe));
    body->setHighlight(SceneObject::Related);
    QCOMPARE(body->pen().color(), QColor(0x00, 0xdc, 0x28));
    // 7 is no known highlight state, and the pen stays green, so an unknown value leaves the
    // outline unchanged.
    body->setHighlight(7);
    QCOMPARE(body->pen().color(), QColor(0x00, 0xdc, 0x28));

    // A pinned body keeps its green outline whatever the selection does.
    body->setHighlightLocked(true);
    scene.clearObjectSelection();
    body->setHighlight(SceneObject::Selected);
    QCOMPARE(body->pen().color(), QColor(0x00, 0xdc, 0x28));
}

// Separators are written as "|" so the expected list also pins where they sit.
void TestScene::contextMenuEntries()
{
    Scene scene;
    FakeObject *body = addFake(scene, ItemType::RectShape);
    std::unique_ptr<QMenu> menu(body->createContextMenu());
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(texts, QStringList({"Copy", "Copy Recursively", "Cut", "Cut Recursively", "|",
                                 "Delete", "Delete Recursively"}));
}

// Builds root (body), then child (body), then joint, then underJoint (body), with the last link
// made by plain setParentItem.
void TestScene::treeHelpers()
{
    Scene scene;
    FakeObject *root = addFake(scene, ItemType::RectShape);
    FakeObject *child = addFake(scene, ItemType::CircleShape);
    FakeObject *joint = addFake(scene, ItemType::Joint);
    FakeObject *underJoint = addFake(scene, ItemType::PolygonShape);
    child->attachToParent(root);
    joint->attachToParent(child);
    underJoint->setParentItem(joint);

    // parentShape returns the direct parent only when that parent is a body, and null otherwise.
    QCOMPARE(child->parentShape(), root);
    QCOMPARE(joint->parentShape(), child);
    QCOMPARE(underJoint->parentShape(), nullptr); // a joint is no body
    QCOMPARE(root->parentShape(), nullptr);

    // isSelfOrAncestor(a, b) holds when b is a itself or one of a's ancestors.
    QVERIFY(isSelfOrAncestor(joint, joint));
    QVERIFY(isSelfOrAncestor(joint, root));
    QVERIFY(!isSelfOrAncestor(root, joint));
    QVERIFY(isInSubtree(root, root));
    QVERIFY(isInSubtree(root, child));
    QVERIFY(!isInSubtree(root, joint));      // only bodies count
    QVERIFY(!isInSubtree(root, underJoint)); // and only through bodies

    // Selected ancestors are found upward through joints. hasSelectedChild looks only at children,
    // so selecting root alone does not count.
    QVERIFY(!joint->hasSelectedAncestor());
    root->setSelected(true);
    QVERIFY(joint->hasSelectedAncestor());
    QVERIFY(root->hasSelectedChild() == false);
    child->setSelected(true);
    QVERIFY(root->hasSelectedChild());

    // Re-parenting keeps the scene position; null is ignored.
    root->setPosSilently(QPointF(33, 44));
    child->setSelected(false);
    const QPointF before = joint->scenePos();
    joint->detachFromParent();
    // Detaching puts the object under the scene's object layer rather than leaving it without a
    // parent.
    QCOMPARE(joint->parentItem(), scene.objectLayer());
    QCOMPARE(joint->scenePos(), before);
    joint->attachToParent(nullptr);
    QVERIFY(joint->isTopLevel());
}

// destroyObjectRecursive takes the whole tree, joint included, out of the scene's lists at once.
// The objects themselves are freed only when DeferredDelete events are delivered, which the
// QPointer guards show.
void TestScene::destroyRecursiveRemovesSubtree()
{
    Scene scene;
    FakeObject *root = addFake(scene, ItemType::RectShape);
    FakeObject *child = addFake(scene, ItemType::RectShape);
    FakeObject *joint = addFake(scene, ItemType::Joint);
    FakeObject *other = addFake(scene, ItemType::RectShape);
    child->attachToParent(root);
    joint->attachToParent(child);
    QPointer<SceneObject> guards[] = {root, child, joint};

    root->destroyObjectRecursive();
    // Only other, which was never attached, remains.
    QCOMPARE(scene.objectsById().size(), 1);
    QCOMPARE(scene.findObject(other->id()), other);
    QCOMPARE(scene.sceneObjects(), QList<SceneObject *>{other});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto &guard : guards)
        QVERIFY(guard.isNull());
}

// The Scene goes out of scope with a body still in it. The body's destructor must still see a
// valid world, and the world must be gone afterwards.
void TestScene::worldOutlivesItsObjects()
{
    bool aliveAtDeath = false;
    physics::WorldId world;
    {
        Scene scene;
        world = scene.worldId();
        QVERIFY(physics::World_IsValid(world));
        FakeObject *body = addFake(scene, ItemType::RectShape);
        body->worldAliveAtDeath = &aliveAtDeath;
    }
    QVERIFY(aliveAtDeath);
    QVERIFY(!physics::World_IsValid(world));
}

void TestScene::emptySceneIs32Bytes()
{
    // An empty script path takes four bytes, its zero length; with three 4-byte ints and two
    // 8-byte gravity values the header totals 32 bytes.
    Scene scene;
    const QByteArray expected = QByteArray::fromHex("00000000"           // empty script path
                                                    "00000000"           // nextId
                                                    "00000000"           // bodyCounter
                                                    "00000000"           // jointCounter
                                                    "0000000000000000"   // gravity x, 0.0
                                                    "c024000000000000"); // gravity y, -10.0
    QCOMPARE(sceneBytes(scene), expected);

    // Removing a script again leaves a null path; it is still written as an empty one.
    scene.setScriptPath(QString());
    QCOMPARE(sceneBytes(scene), expected);
}

// Checks that the script path, the counters and the proxy settings survive a write and a read into
// a fresh scene.
void TestScene::headerRoundTrip()
{
    Scene source;
    // The 16-character path is written as a 4-byte length plus 32 bytes of UTF-16, hence 4 + 2 *
    // 16 in the size below.
    source.setScriptPath(QStringLiteral("agents/walker.py"));
    const QList<SceneObject *> made = {addFake(source, ItemType::RectShape),
                                       addFake(source, ItemType::Joint)};
    source.assignGeneratedNames(made);
    // Counters only grow: deleting the objects leaves them as they are.
    for (SceneObject *obj : made)
        obj->destroyObject();
    source.proxy()->setGravityX(1.5f);
    source.proxy()->setGravityY(-3.25f);
    source.proxy()->setGloLinDamp(0.5f);
    source.proxy()->setVelIters(3);
    source.proxy()->setDoSleep(false);

    Scene copy;
    const QByteArray bytes = sceneBytes(source);
    // The header, then the extension record with the three settings that are not defaults.
    QCOMPARE(bytes.size(), 4 + 2 * 16 + 3 * 4 + 2 * 8 + 4 + (2 + 8) + (2 + 1) + (2 + 4));
    QVERIFY(readInto(copy, bytes));
    QCOMPARE(copy.scriptPath(), QStringLiteral("agents/walker.py"));
    // Two objects were made and then deleted, yet nextId 2 and counters of 1 come back.
    QCOMPARE(copy.nextId(), 2);
    QCOMPARE(copy.bodyCounter(), 1);
    QCOMPARE(copy.jointCounter(), 1);
    QCOMPARE(copy.proxy()->gravityX(), 1.5f);
    QCOMPARE(copy.proxy()->gravityY(), -3.25f);
    QCOMPARE(copy.proxy()->gloLinDamp(), 0.5f);
    QCOMPARE(copy.proxy()->velIters(), 3);
    QCOMPARE(copy.proxy()->doSleep(), false);
}

void TestScene::readingIsAllOrNothing_data()
{
    // Records come from standalone SceneObjects with ids 4 and 9 that are never added to a scene;
    // only their bytes are kept, and the header's nextId of 10 lies above both.
    Scene source;
    SceneObject plain(source.worldId(), 4);
    plain.setName(QStringLiteral("plain"));
    plain.setBoundingRect(QRectF(-10, -10, 20, 20));
    plain.setPosSilently(QPointF(60, -20));
    const QByteArray record = plain.toBytes();
    SceneObject other(source.worldId(), 9);
    const QByteArray otherRecord = other.toBytes();
    const QByteArray head = header(10, 0, 0, 0.0f, -10.0f);

    QByteArray unknownTag;
    {
        QDataStream out(&unknownTag, QIODevice::WriteOnly);
        // ItemType::Handle is written where a record's type tag belongs, so reading rejects it.
        out << quint32(ItemType::Handle);
    }

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("objects");
    QTest::newRow("header only") << head << true << 0;
    QTest::newRow("two records") << head + record + otherRecord << true << 2;
    // 20 bytes end inside gravity x, after the 4-byte empty script and the three counters.
    QTest::newRow("truncated header") << head.left(20) << false << 0;
    QTest::newRow("truncated record")
        << head + record + otherRecord.left(otherRecord.size() - 3) << false << 0;
    QTest::newRow("unknown tag") << head + record + unknownTag + otherRecord << false << 0;
    // Repeats id 4 at the end, after two good records.
    QTest::newRow("duplicate id") << head + record + otherRecord + record << false << 0;
    QTest::newRow("negative counter") << header(-1, 0, 0, 0.0f, -10.0f) << false << 0;
}

// Every failing row must leave no objects and nextId at 0, even where good records came before the
// fault.
void TestScene::readingIsAllOrNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, objects);
    Scene scene;
    QCOMPARE(readInto(scene, bytes), ok);
    QCOMPARE(scene.objectsById().size(), objects);
    QCOMPARE(scene.sceneObjects().size(), objects);
    // The settings object stays, and so do the object layer, the closing preview of polygon
    // entry and the outlines of randomised starts.
    QCOMPARE(scene.items().size(), objects + 4);
    if (!ok) {
        QCOMPARE(scene.nextId(), 0);
        return;
    }
    QCOMPARE(scene.nextId(), 10);
    // Only the two-record row has objects to inspect; the header-only row stops after the nextId
    // check.
    if (objects == 2) {
        SceneObject *plain = scene.findObject(4);
        QVERIFY(plain);
        QCOMPARE(plain->name(), QStringLiteral("plain"));
        QCOMPARE(plain->scenePos(), QPointF(60, -20));
        QCOMPARE(plain->boundingRect(), QRectF(-10, -10, 20, 20));
        QVERIFY(scene.findObject(9));
    }
}

void TestScene::readObjectAsNewTakesFreshId()
{
    Scene scene;
    // Two fakes take ids 0 and 1, so nextId is 2 before the read.
    addFake(scene, ItemType::RectShape);
    addFake(scene, ItemType::RectShape);
    SceneObject original(scene.worldId(), 0);
    const QByteArray record = original.toBytes();

    QDataStream in(record);
    // With true, the stored id is dropped and the next free one, 2, is taken, moving nextId to 3.
    SceneObject *copy = scene.readObject(in, true);
    QVERIFY(copy);
    QCOMPARE(copy->id(), 2);
    QCOMPARE(scene.findObject(2), copy);
    QCOMPARE(scene.nextId(), 3);

    // The stored id 0 is taken, so reading it as itself is refused.
    QDataStream again(record);
    // The refusal shows both as a null result and as a stream status other than Ok, and the object
    // count stays 3.
    QCOMPARE(scene.readObject(again, false), nullptr);
    QVERIFY(again.status() != QDataStream::Ok);
    QCOMPARE(scene.objectsById().size(), 3);
}

// QTEST_MAIN creates the application object and runs each private slot in declaration order,
// feeding each data-driven test from its _data slot.
QTEST_MAIN(TestScene)
#include "tst_scene.moc"
