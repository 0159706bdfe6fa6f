// What a scene file keeps beyond the object records (world settings, body damping, randomised
// quantities), that saving
// an unchanged scene writes the bytes it read, that stacking survives saving and reopening, and
// that ids running out never make a file Qorv cannot read back.

#include "editor/rangeoutlines.h"
#include "scene/circleshape.h"
#include "scene/itemtypes.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/proxyobject.h"
#include "scene/randomranges.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "tests/scenebuilder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <climits>
#include <functional>

namespace {

const auto save = scenebuilder::saved;

using scenebuilder::add;
using scenebuilder::join;
using scenebuilder::raw;

// Stricter than a plain read: the stream must also end in good status and be used up, so trailing
// or half-read bytes fail the load.
bool load(Scene &scene, const QByteArray &bytes)
{
    QDataStream in(bytes);
    return scene.readFromStream(in) && in.status() == QDataStream::Ok && in.atEnd();
}

QByteArray header(int nextId = 10, int bodies = 0, int joints = 0)
{
    // Empty script, chosen next id and counters, gravity (0, -10). It is as long as the header of
    // any saved scene with an empty script, which oldRect relies on.
    return raw(QStringLiteral(""), qint32(nextId), qint32(bodies), qint32(joints), 0.0f, -10.0f);
}

// A rectangle written by Qorv before the extension record existed: one body with id 0.
QByteArray oldRect()
{
    // A fresh scene with default settings and no ranges saves only its header and the one record.
    // Slicing off a header's worth of bytes leaves the record alone.
    Scene scene;
    add<RectShape>(scene, QPointF(100, 60), 80.0, 40.0);
    const QByteArray bytes = save(scene);
    return bytes.sliced(header(1, 1).size());
}

QByteArray extension(auto... entries)
{
    // The extension tag followed by entries, each a quint16 key and its values. With no entries it
    // is just the tag, to which the range rows append their own.
    return raw(quint32(ItemType::SceneExtensionTag), entries...);
}

// The names of the objects at each probe point, topmost first: what the user sees stacked.
QStringList stacking(Scene &scene, const QList<QPointF> &probes)
{
    QStringList seen;
    for (const QPointF &p : probes) {
        QStringList here;
        const QList<QGraphicsItem *> items = scene.items(p);
        // QGraphicsScene::items lists the topmost item first by default; the proxy is left out of
        // the names.
        for (QGraphicsItem *item : items) {
            if (const SceneObject *obj = asSceneObject(item); obj && obj != scene.proxy())
                here << obj->name();
        }
        seen << here.join(',');
    }
    return seen;
}

// A joint between two new bodies at `at`, then taken off both: it stays where it was, alone.
Joint *looseJoint(Scene &scene, QPointF at)
{
    auto *parent = add<RectShape>(scene, at, 60.0, 60.0);
    auto *child = add<RectShape>(scene, at + QPointF(30, 0), 60.0, 60.0);
    Joint *joint = join(scene, at, child, parent);
    // Both ids are cleared after joining, so the joint keeps its place but links no bodies.
    joint->setBodyBId(-1);
    joint->setBodyAId(-1);
    return joint;
}

QStringList topmostFirst(const Scene &scene)
{
    QStringList names;
    // Names in sceneObjects() order, which the stacking test compares across saving and reopening.
    for (const SceneObject *obj : scene.sceneObjects())
        names << obj->name();
    return names;
}

} // namespace

class TestSceneFileKeeps : public QObject
{
    Q_OBJECT

private slots:
    void settingsRoundTrip();
    void extensionRecordLayout();
    void rangesRoundTrip();
    void badExtensionIsRefused_data();
    void badExtensionIsRefused();
    void readersWithoutExtensionRefuseIt();
    void exampleFilesSaveUnchanged_data();
    void exampleFilesSaveUnchanged();
    void handBuiltOldFileSavesUnchanged();
    void stackingSurvivesSaveAndReopen_data();
    void stackingSurvivesSaveAndReopen();
    void idsThatRunOut();
    void fileWithTheLastIdIsRefused();
};

void TestSceneFileKeeps::settingsRoundTrip()
{
    Scene source;
    ProxyObject *proxy = source.proxy();
    auto *a = add<RectShape>(source, QPointF(0, 0), 80.0, 40.0);
    auto *b = add<CircleShape>(source, QPointF(200, 0), 40.0, 40.0);
    add<RectShape>(source, QPointF(400, 0), 40.0, 40.0);
    // Saved with every setting at its default, as the reference for both checks below.
    const QByteArray plain = save(source);

    proxy->setGloLinDamp(0.25f);
    proxy->setGloAngDamp(1.5f);
    proxy->setDoSleep(false);
    proxy->setTimeStep(240.0f);
    proxy->setVelIters(8);
    proxy->setPosIters(3);
    proxy->setSubStep(1);
    a->setLinDamp(0.5f);
    b->setAngDamp(2.0f);
    const QByteArray bytes = save(source);
    // The object records and header stay as they were; the settings follow them.
    QVERIFY(bytes.startsWith(plain));

    Scene copy;
    QVERIFY(load(copy, bytes));
    const ProxyObject *read = copy.proxy();
    QCOMPARE(read->gloLinDamp(), 0.25f);
    QCOMPARE(read->gloAngDamp(), 1.5f);
    QCOMPARE(read->doSleep(), false);
    QCOMPARE(read->timeStep(), 240.0f);
    QCOMPARE(read->velIters(), 8);
    QCOMPARE(read->posIters(), 3);
    QCOMPARE(read->subStep(), 1);
    const auto *readA = static_cast<Shape *>(copy.findObject(a->id()));
    const auto *readB = static_cast<Shape *>(copy.findObject(b->id()));
    QCOMPARE(readA->linDamp(), 0.5f);
    // Only the damping set on each body comes back; the other stays 0.
    QCOMPARE(readA->angDamp(), 0.0f);
    QCOMPARE(readB->linDamp(), 0.0f);
    QCOMPARE(readB->angDamp(), 2.0f);
    // A read scene saves to the same bytes, so nothing is lost or reordered.
    QCOMPARE(save(copy), bytes);

    // Back to the defaults, nothing of the record is left.
    proxy->setGloLinDamp(0.0f);
    proxy->setGloAngDamp(0.0f);
    proxy->setDoSleep(true);
    proxy->setTimeStep(60.0f);
    proxy->setVelIters(30);
    proxy->setPosIters(20);
    proxy->setSubStep(0);
    a->setLinDamp(0.0f);
    b->setAngDamp(0.0f);
    // Equal bytes show that default values write no extension at all, not even its tag.
    QCOMPARE(save(source), plain);
}

void TestSceneFileKeeps::extensionRecordLayout()
{
    // Keys ascend; doubles as every float of the file; body entries by ascending id.
    const QByteArray bytes =
        header(1, 1) + oldRect()
        + extension(quint16(1), 0.25, quint16(3), false, quint16(4), 120.0, quint16(6), qint32(4),
                    quint16(7), true, quint16(8), qint32(0), 0.5, 0.0);
    Scene scene;
    QVERIFY(load(scene, bytes));
    QCOMPARE(scene.proxy()->gloLinDamp(), 0.25f);
    QCOMPARE(scene.proxy()->gloAngDamp(), 0.0f);
    QCOMPARE(scene.proxy()->doSleep(), false);
    QCOMPARE(scene.proxy()->timeStep(), 120.0f);
    QCOMPARE(scene.proxy()->velIters(), 30);
    QCOMPARE(scene.proxy()->posIters(), 4);
    QCOMPARE(scene.proxy()->subStep(), 1);
    QCOMPARE(static_cast<Shape *>(scene.findObject(0))->linDamp(), 0.5f);
    // Saving gives these exact bytes back, so the writer uses the same key order and eight-byte
    // doubles.
    QCOMPARE(save(scene).toHex(), bytes.toHex());
}

void TestSceneFileKeeps::rangesRoundTrip()
{
    Scene source;
    auto *cart = add<RectShape>(source, QPointF(0, 0), 80.0, 40.0);
    auto *pole = add<RectShape>(source, QPointF(0, -80), 10.0, 80.0);
    Joint *hinge = join(source, QPointF(0, -40), pole, cart);
    const QByteArray plain = save(source);

    RandomRanges world;
    // Minimum, maximum, then the flag written last in each range entry.
    world.set(RandomQuantity::GravityY, {-11.0f, -9.0f, true});
    source.proxy()->setRanges(world);
    RandomRanges body;
    body.set(RandomQuantity::Density, {0.5f, 1.5f, false});
    body.set(RandomQuantity::Angle, {-15.0f, 15.0f, true});
    pole->setRanges(body);
    RandomRanges motor;
    motor.set(RandomQuantity::MaxMotorTorque, {2.0f, 2.0f, false}); // an empty range is a value
    hinge->setRanges(motor);
    const QByteArray bytes = save(source);
    // The object records keep their bytes; the ranges follow them, by ascending id (the world's
    // is -1) and quantity number.
    QCOMPARE(bytes.toHex(),
             (plain
              + extension(quint16(9), qint32(-1), quint8(65), -11.0, -9.0, true, quint16(9),
                          qint32(pole->id()), quint8(1), 0.5, 1.5, false, quint16(9),
                          qint32(pole->id()), quint8(8), -15.0, 15.0, true, quint16(9),
                          qint32(hinge->id()), quint8(32), 2.0, 2.0, false))
                 .toHex());

    Scene copy;
    QVERIFY(load(copy, bytes));
    QCOMPARE(copy.proxy()->ranges(), world);
    QCOMPARE(copy.findObject(pole->id())->ranges(), body);
    QCOMPARE(copy.findObject(hinge->id())->ranges(), motor);
    // The cart had no ranges set and reads back with none.
    QVERIFY(copy.findObject(cart->id())->ranges().isEmpty());
    // The pole's starting angle shows at both ends of its range as soon as the file is open.
    QCOMPARE(copy.rangeOutlines()->outlines().size(), 2);
    QCOMPARE(save(copy), bytes);

    source.proxy()->setRanges({});
    pole->setRanges({});
    hinge->setRanges({});
    // With every range cleared the plain bytes return: an empty set writes nothing.
    QCOMPARE(save(source), plain);
}

void TestSceneFileKeeps::badExtensionIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A valid one-body file to which each row appends a faulty extension.
    const QByteArray head = header(1, 1) + oldRect();
    QTest::newRow("unknown key") << head + extension(quint16(10), 1.0);
    // Keys must strictly ascend: 4 then 1 fails, as does 1 twice.
    QTest::newRow("key out of order") << head + extension(quint16(4), 30.0, quint16(1), 0.5);
    QTest::newRow("key twice") << head + extension(quint16(1), 0.5, quint16(1), 0.5);
    QTest::newRow("time step 0") << head + extension(quint16(4), 0.0);
    QTest::newRow("negative time step") << head + extension(quint16(4), -60.0);
    QTest::newRow("velocity iterations 0") << head + extension(quint16(5), qint32(0));
    QTest::newRow("negative position iterations") << head + extension(quint16(6), qint32(-3));
    QTest::newRow("negative damping") << head + extension(quint16(2), -0.5);
    QTest::newRow("NaN damping") << head + extension(quint16(1), qQNaN());
    // Body 7 does not exist; the file holds body 0 only.
    QTest::newRow("damping of no body") << head + extension(quint16(8), qint32(7), 0.5, 0.0);
    QTest::newRow("body damping twice")
        << head + extension(quint16(8), qint32(0), 0.5, 0.0, quint16(8), qint32(0), 0.5, 0.0);
    // Three bytes short of the time step's double.
    QTest::newRow("cut short") << head + extension(quint16(4), 30.0).chopped(3);
    // The extension must be the last record: an object record after it fails.
    QTest::newRow("object record after it") << head + extension(quint16(4), 30.0) + oldRect();
    // Ranges: object id, quantity number, min, max, observe.
    const auto range = [](qint32 id, quint8 quantity, double min, double max) {
        return raw(quint16(9), id, quantity, min, max, false);
    };
    // extension() with no entries writes only the tag; range() then appends one key 9 entry.
    QTest::newRow("range min above max") << head + extension() + range(0, 1, 2.0, 1.0);
    QTest::newRow("NaN range") << head + extension() + range(0, 1, qQNaN(), 1.0);
    // Quantity numbers are checked against the object: 20 is no quantity, while 64 on body 0 and 1
    // on the world's id -1 are refused.
    QTest::newRow("unknown quantity") << head + extension() + range(0, 20, 0.0, 1.0);
    QTest::newRow("gravity of a body") << head + extension() + range(0, 64, -11.0, -9.0);
    QTest::newRow("density of the world") << head + extension() + range(-1, 1, 0.5, 1.0);
    QTest::newRow("range of no object") << head + extension() + range(5, 1, 0.5, 1.0);
    // One object's entries must ascend by quantity number without repeats.
    QTest::newRow("range twice") << head + extension() + range(0, 1, 0.5, 1.0)
                                        + range(0, 1, 0.5, 1.0);
    QTest::newRow("ranges out of order")
        << head + extension() + range(0, 2, 0.5, 1.0) + range(0, 1, 0.5, 1.0);
}

void TestSceneFileKeeps::badExtensionIsRefused()
{
    QFETCH(QByteArray, bytes);
    Scene scene;
    // The bad extension follows a valid body. Both must be undone, leaving no object, no Box2D
    // body and the default time step of 60.
    QVERIFY(!load(scene, bytes));
    QVERIFY(scene.objectsById().isEmpty());
    QCOMPARE(physics::World_GetBodyCount(scene.worldId()), 0);
    QCOMPARE(scene.proxy()->timeStep(), 60.0f);
}

void TestSceneFileKeeps::readersWithoutExtensionRefuseIt()
{
    // Readers before the extension record read records to the end through readObjects, which
    // knows object classes only: they refuse the file rather than drop its settings.
    Scene scene;
    // No header: the stream starts at the record, as readObjects expects.
    QDataStream in(oldRect() + extension(quint16(4), 120.0));
    bool ok = true;
    QVERIFY(scene.readObjects(in, false, &ok).isEmpty());
    QVERIFY(!ok);
}

void TestSceneFileKeeps::exampleFilesSaveUnchanged_data()
{
    QTest::addColumn<QString>("path");
    const QDir examples(QStringLiteral(QORV_SOURCE_DIR "/examples"));
    const QStringList files = examples.entryList({QStringLiteral("*.envscn")}, QDir::Files);
    // Every .envscn file in the examples folder is one row; an empty folder fails the test.
    QVERIFY(!files.isEmpty());
    for (const QString &name : files)
        QTest::newRow(qPrintable(name)) << examples.filePath(name);
}

void TestSceneFileKeeps::exampleFilesSaveUnchanged()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Scene scene;
    QVERIFY(load(scene, bytes));
    // Opening and saving an unchanged example must change no byte of the file.
    QCOMPARE(save(scene).toHex(), bytes.toHex());
}

void TestSceneFileKeeps::handBuiltOldFileSavesUnchanged()
{
    // Written as the editor before this layout wrote it: records topmost first, the child
    // bodies' stored places not quite those their parents' turns work out, a joint without
    // bodies in between.
    Scene source;
    auto *base = add<RectShape>(source, QPointF(0, 0), 120.0, 40.0);
    auto *arm = add<RectShape>(source, QPointF(100, 0), 80.0, 20.0);
    auto *tip = add<PolygonShape>(source, QPointF(200, 0), 60.0, 60.0,
                                  QPolygonF{{0, 0}, {60, 0}, {30, 60}}.translated(170, -30));
    join(source, {60, 0}, arm, base);
    join(source, {160, 0}, tip, arm);
    add<CircleShape>(source, QPointF(-100, 0), 40.0, 40.0);
    looseJoint(source, {-300, 0});
    add<CircleShape>(source, QPointF(-300, 10), 40.0, 40.0);
    base->setAngle(33.3);
    arm->rotateAboutJoint(-71.7);
    tip->rotateAboutJoint(12.9);
    QByteArray old;
    {
        // Records in the order the earlier writer used: sceneObjects order, bodies then joints.
        QDataStream out(&old, QIODevice::WriteOnly);
        // The header written by hand, matching what save writes for an empty script.
        out << QStringLiteral("") << qint32(source.nextId()) << qint32(source.bodyCounter())
            << qint32(source.jointCounter()) << 0.0f << -10.0f;
        Scene::writeObjects(out, source.sceneObjects());
    }
    Scene scene;
    QVERIFY(load(scene, old));
    const QByteArray once = save(scene);
    // Saving the read scene must reproduce the old bytes, record order and stored places included,
    // and a second load and save must do the same.
    QCOMPARE(once.toHex(), old.toHex());
    Scene again;
    QVERIFY(load(again, once));
    QCOMPARE(save(again).toHex(), old.toHex());
}

void TestSceneFileKeeps::stackingSurvivesSaveAndReopen_data()
{
    QTest::addColumn<std::function<void(Scene &)>>("build");
    QTest::addColumn<QList<QPointF>>("probes");

    // Three overlapping shapes added in turn, probed where two or three of them cover the same
    // point.
    QTest::newRow("overlapping bodies") << std::function<void(Scene &)>([](Scene &s) {
        add<RectShape>(s, QPointF(0, 0), 80.0, 80.0);
        add<CircleShape>(s, QPointF(20, 20), 80.0, 80.0);
        add<PolygonShape>(s, QPointF(40, 0), 80.0, 80.0,
                          QPolygonF{{0, 0}, {80, 0}, {40, 80}}.translated(0, -40));
    }) << QList<QPointF>{{30, 10}, {10, 10}, {45, 5}};

    // A chain, a body added after it, a loose joint and a body on top of that joint, so joints and
    // bodies mix in the stacking order.
    QTest::newRow("overlapping chains and joints") << std::function<void(Scene &)>([](Scene &s) {
        auto *a = add<RectShape>(s, QPointF(0, 0), 100.0, 40.0);
        auto *b = add<RectShape>(s, QPointF(60, 0), 100.0, 40.0);
        auto *c = add<PolygonShape>(
            s, QPointF(30, 10), 60.0, 60.0,
            QPolygonF{{0, 0}, {60, 0}, {60, 60}, {30, 20}, {0, 60}}.translated(0, -20));
        auto *d = add<CircleShape>(s, QPointF(-20, 0), 50.0, 50.0);
        join(s, {30, 0}, b, a);
        join(s, {20, 10}, c, a);
        join(s, {-20, 0}, d, c);
        b->rotateAboutJoint(25.0);
        add<RectShape>(s, QPointF(10, 5), 30.0, 30.0);
        looseJoint(s, {200, 200});
        add<CircleShape>(s, QPointF(200, 200), 30.0, 30.0);
    }) << QList<QPointF>{{30, 0}, {20, 10}, {-20, 0}, {10, 5}, {60, 5}, {200, 200}};
}

void TestSceneFileKeeps::stackingSurvivesSaveAndReopen()
{
    QFETCH(std::function<void(Scene &)>, build);
    QFETCH(QList<QPointF>, probes);
    Scene source;
    build(source);
    const QStringList shown = stacking(source, probes);
    const QStringList order = topmostFirst(source);

    QByteArray bytes = save(source);
    QByteArray previous;
    // Three cycles: each reopened scene must show the same stacking and object order and save the
    // exact bytes it was read from.
    for (int cycle = 1; cycle <= 3; ++cycle) {
        Scene reopened;
        QVERIFY(load(reopened, bytes));
        QCOMPARE(stacking(reopened, probes), shown);
        QCOMPARE(topmostFirst(reopened), order);
        previous = bytes;
        bytes = save(reopened);
        QCOMPARE(bytes.toHex(), previous.toHex());
    }
}

void TestSceneFileKeeps::idsThatRunOut()
{
    Scene scene;
    // Next id INT_MAX - 2, body counter INT_MAX - 5, joint counter 7.
    QVERIFY(load(scene, header(INT_MAX - 2, INT_MAX - 5, 7)));
    QSignalSpy prompts(&scene, &Scene::awaitJoint);
    // Creates a 40×40 rectangle at `at` through createBody from a preview item added to the scene.
    const auto draw = [&scene](QPointF at) {
        auto *preview = new QGraphicsRectItem;
        scene.addItem(preview);
        scene.createBody(preview, QRectF(at, QSizeF(40, 40)), ItemType::RectShape);
    };
    // These take ids INT_MAX - 2 and INT_MAX - 1.
    draw({0, 0});
    draw({100, 0});
    QCOMPARE(scene.objectsById().size(), 2);
    QVERIFY(prompts.isEmpty());
    // The next id would be the last int, which no saved file could follow with another.
    draw({200, 0});
    QCOMPARE(scene.objectsById().size(), 2);
    // Nothing is added. One awaitJoint signal carries the no-ids-left prompt, and there is no room
    // left even for one joint.
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).at(0).toString(), Scene::noIdsLeftPrompt());
    QVERIFY(!scene.hasRoomFor(0, 1));

    const QByteArray bytes = save(scene);
    Scene copy;
    QVERIFY(load(copy, bytes));
    QCOMPARE(copy.objectsById().size(), 2);
    // The saved file reads back with next id INT_MAX and saves to the same bytes.
    QCOMPARE(copy.nextId(), INT_MAX);
    QCOMPARE(save(copy), bytes);

    // The name counters run out as well.
    Scene named;
    // Next id 0 but body counter INT_MAX: a joint still fits, a body does not, so the body counter
    // limits apart from the ids.
    QVERIFY(load(named, header(0, INT_MAX, 0)));
    QVERIFY(!named.hasRoomFor(1, 0));
    QVERIFY(named.hasRoomFor(0, 1));
}

void TestSceneFileKeeps::fileWithTheLastIdIsRefused()
{
    // A body holding the largest id leaves no next id to save: such a file was never readable.
    Scene source;
    auto *body = add<RectShape>(source, QPointF(0, 0), 40.0, 40.0);
    // The id is forced to INT_MAX; saving still writes the file, and the load must refuse it
    // whole.
    body->setId(INT_MAX);
    QByteArray bytes = save(source);
    Scene scene;
    QVERIFY(!load(scene, bytes));
    QVERIFY(scene.objectsById().isEmpty());
}

QTEST_MAIN(TestSceneFileKeeps)
#include "tst_scenefilekeeps.moc"
