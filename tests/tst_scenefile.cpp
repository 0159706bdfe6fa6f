/*
 * Tests how scenes are written to and read from the file format, including input that must be
 * refused. The roundtrip tests build a scene through the scenebuilder helpers and save it. They
 * read it into a new Scene and compare the two through dump(), which prints one text line per
 * object covering the editor's fields and the Box2D body, shape and joint state. RectRecord and
 * JointRecord write records by hand in the format's field order. That lets tests check the exact
 * bytes the editor writes and damage one field at a time. A refused file is expected to leave the
 * scene as a new one: no objects, no Box2D bodies or joints, and the default header.
 */
#include "scene/circleshape.h"
#include "scene/filerecords.h"
#include "scene/joint.h"
#include "scene/physics.h"
#include "scene/polygonshape.h"
#include "scene/proxyobject.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "tests/scenebuilder.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const auto save = scenebuilder::saved;

// A quiet NaN used to spoil single fields of otherwise valid headers and records.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The result is readFromStream's alone: this helper adds no check that the stream was used up, so
// trailing bytes by themselves do not fail a load here.
bool load(Scene &scene, const QByteArray &bytes)
{
    QDataStream in(bytes);
    return scene.readFromStream(in);
}

// Builds a header of script path, next id, body and joint counters (both 0), then gravity. The
// stream keeps QDataStream's default double precision, so each float takes eight bytes. With an
// empty script that is 4 + 3×4 + 2×8 = 32 bytes.
QByteArray header(const QString &script = QStringLiteral(""), int nextId = 10, float gx = 0.0f,
                  float gy = -10.0f)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << script << qint32(nextId) << qint32(0) << qint32(0) << gx << gy;
    return bytes;
}

using scenebuilder::add;
using scenebuilder::join;
using scenebuilder::raw;

// Shortcut for a rectangle w wide and h high placed at centre; RectRecord shows that rect(scene,
// {100,60}, 80, 40) has pos (100,60) and local rect (-40,-20,80,40).
RectShape *rect(Scene &scene, QPointF centre, double w, double h)
{
    return add<RectShape>(scene, centre, w, h);
}

// --- A readable dump of everything a scene file should keep ----------------------------------

QString num(double v)
{
    // Rounds to four decimals so float noise cannot split equal values, and folds negative zero
    // into zero: v = -0.00004 rounds to -0.0, which compares equal to 0.0 and prints as 0.0000,
    // not -0.0000.
    const double rounded = std::round(v * 1e4) / 1e4;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 4);
}
QString pt(QPointF p)
{
    return num(p.x()) + "," + num(p.y());
}
QString rc(const QRectF &r)
{
    // A rectangle as top-left corner then size: QRectF(-40,-20,80,40) prints
    // -40.0000,-20.0000+80.0000,40.0000.
    return pt(r.topLeft()) + "+" + pt(QPointF(r.width(), r.height()));
}
QString poly(const QPolygonF &p)
{
    QStringList points;
    for (const QPointF &q : p)
        points << pt(q);
    return points.join(' ');
}

// One line per shape: every editor field the file keeps, then what Box2D holds for the body and
// shape. Source and copy count as the same shape when their lines match character for character.
QString dumpShape(const Shape *s)
{
    QStringList f;
    f << QString::number(s->type()) << s->name() << s->pen().color().name()
      << num(s->pen().widthF()) << QString::number(s->pen().style()) << s->brush().color().name()
      << QString::number(s->brush().style()) << rc(s->boundingRect()) << pt(s->scenePos())
      << num(Shape::wrapAngle(s->rotation())) << num(s->angle()) << num(s->baseMinX())
      << num(s->baseMaxX()) << num(s->baseMinY()) << num(s->baseMaxY()) << pt(s->topLeft())
      << pt(s->bottomRight()) << num(s->scaleX()) << num(s->scaleY()) << pt(s->anchorOwnBase())
      << pt(s->anchorParentBase()) << pt(s->anchorOwn()) << pt(s->anchorParent())
      << pt(s->snapOffset());
    // Polygon and circle append their own geometry; for other shapes both casts yield null and
    // nothing is added.
    if (auto *p = qobject_cast<const PolygonShape *>(s))
        f << poly(p->basePolygon()) << poly(p->polygon());
    if (auto *c = qobject_cast<const CircleShape *>(s))
        f << num(c->radius());
    f << QString::number(s->enableDynamic()) << num(s->density()) << num(s->friction())
      << num(s->restitution());
    // Flags and bounds are read as dynamic properties by name; a name the object lacks reads as an
    // invalid QVariant and prints as false or 0.
    for (const char *flag : {"obsPosX", "obsPosY", "obsAngle", "obsLinVelX", "obsLinVelY",
                             "obsAngVel", "actForceX", "actForceY", "actTorque"})
        f << QString::number(s->property(flag).toBool());
    for (const char *bound : {"actMinForceX", "actMaxForceX", "actMinForceY", "actMaxForceY",
                              "actMinTorque", "actMaxTorque"})
        f << num(s->property(bound).toFloat());
    // Parent and joint are printed by id, -1 when absent, because a loaded copy holds different
    // instances with the same ids.
    const SceneObject *parent = asSceneObject(s->parentItem());
    f << "parent=" + QString::number(parent ? parent->id() : -1)
      << "joint=" + QString::number(s->parentJoint() ? s->parentJoint()->id() : -1);
    // What Box2D holds for the body.
    const physics::Vec2 at = physics::Body_GetPosition(s->bodyId());
    f << "b2" << num(at.x) << num(at.y) << num(physics::Body_GetAngle(s->bodyId()));
    // Polygon vertices and circle radius are both printed whatever the shape's kind, so source and
    // copy must agree on both.
    const physics::Polygon polygon = physics::Shape_GetPolygon(s->shapeId());
    for (int i = 0; i < polygon.count; ++i)
        f << num(polygon.vertices[std::size_t(i)].x) + ":"
                 + num(polygon.vertices[std::size_t(i)].y);
    f << num(physics::Shape_GetCircleRadius(s->shapeId()));
    return f.join(' ');
}

// Joint counterpart of dumpShape: editor fields, parent by id, then whether Box2D holds the joint.
// Limits, motor and local anchors follow only when it does, so a joint with no Box2D joint ends at
// b2 0.
QString dumpJoint(const Joint *j)
{
    QStringList f;
    f << "joint" << j->name() << j->pen().color().name() << rc(j->boundingRect())
      << pt(j->scenePos()) << QString::number(j->bodyAId()) << QString::number(j->bodyBId())
      << num(j->lowerAngle()) << num(j->upperAngle()) << QString::number(j->enableLimit())
      << num(j->maxMotorTorque()) << QString::number(j->enableMotor())
      << QString::number(j->obsAngle()) << QString::number(j->obsSpeed())
      << QString::number(j->actMotorSpeed()) << num(j->actMinMotorSpeed())
      << num(j->actMaxMotorSpeed());
    const SceneObject *parent = asSceneObject(j->parentItem());
    f << "parent=" + QString::number(parent ? parent->id() : -1);
    const physics::JointId id = j->jointId();
    f << "b2" << QString::number(physics::Joint_IsValid(id));
    if (physics::Joint_IsValid(id)) {
        f << num(physics::RevoluteJoint_GetLowerLimit(id))
          << num(physics::RevoluteJoint_GetUpperLimit(id))
          << QString::number(physics::RevoluteJoint_IsLimitEnabled(id))
          << QString::number(physics::RevoluteJoint_IsMotorEnabled(id))
          << num(physics::RevoluteJoint_GetMaxMotorTorque(id))
          << num(physics::Joint_GetLocalAnchorA(id).x) << num(physics::Joint_GetLocalAnchorA(id).y)
          << num(physics::Joint_GetLocalAnchorB(id).x) << num(physics::Joint_GetLocalAnchorB(id).y);
    }
    return f.join(' ');
}

// The first line holds script path, next id, counters and gravity; then one line per object.
// Sorting the ids makes the lines independent of the container's iteration order, so source and
// copy compare line by line.
QStringList dump(Scene &scene)
{
    QStringList lines;
    lines << QString("scene %1 next=%2 bodies=%3 joints=%4 g=%5,%6")
                 .arg(scene.scriptPath())
                 .arg(scene.nextId())
                 .arg(scene.bodyCounter())
                 .arg(scene.jointCounter())
                 .arg(num(scene.proxy()->gravityX()), num(scene.proxy()->gravityY()));
    QList<int> ids = scene.objectsById().keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        const SceneObject *obj = scene.findObject(id);
        // Only the Joint type is told apart; every other object is dumped as a shape.
        const QString line = obj->type() == ItemType::Joint
                                 ? dumpJoint(static_cast<const Joint *>(obj))
                                 : dumpShape(static_cast<const Shape *>(obj));
        lines << QString::number(id) + " " + line;
    }
    return lines;
}

// Pushes the whole scene into Box2D, as the export does, so the source can be compared with a
// loaded copy (which is synced by reading).
void syncAll(Scene &scene)
{
    for (SceneObject *obj : scene.objectsById())
        obj->syncToWorld();
}

// --- Scenes for the round trip -----------------------------------------------------------

enum class Case
{
    Rect,
    Polygon,
    Circle,
    JointBoth,
    JointParentOnly,
    JointChildOnly,
    JointNone,
    Chain,
    Material,
    Header,
    TurnedChain
};

// Each case builds a small scene that stresses one part of the format. The three joint variants
// start as JointBoth and unset body ids once the bodies are placed and turned.
void build(Scene &scene, Case c)
{
    switch (c) {
    case Case::Rect: {
        RectShape *r = rect(scene, {100, 60}, 80, 40);
        // Turned past a half turn, so an angle beyond 180 degrees must survive the round trip.
        r->setAngle(190.0);
        break;
    }
    case Case::Polygon: {
        // A concave outline, notched at (60,40), handed over moved by (40,-30).
        const QPolygonF outline{{0, 0}, {120, 0}, {120, 100}, {60, 40}, {0, 100}};
        auto *p =
            add<PolygonShape>(scene, QPointF(60, 50), 120.0, 100.0, outline.translated(40, -30));
        p->setProperty("pWidth", 2.0f);
        p->setAngle(-30.0);
        break;
    }
    case Case::Circle:
        add<CircleShape>(scene, QPointF(-60, 20), 40.0, 40.0);
        break;
    case Case::JointBoth:
    case Case::JointParentOnly:
    case Case::JointChildOnly:
    case Case::JointNone: {
        RectShape *a = rect(scene, {0, 0}, 80, 40);
        RectShape *b = rect(scene, {100, 0}, 80, 40);
        a->setAngle(20.0);
        // b becomes the child of a through a joint at (40,0). a was turned before joining and b is
        // turned about the joint after.
        Joint *j = join(scene, {40, 0}, b, a);
        b->rotateAboutJoint(-35.0);
        j->setProperty("lowerAngle", -30.0f);
        j->setProperty("upperAngle", 60.0f);
        j->setProperty("enableLimit", true);
        // The ids are cleared after joining, so the joint keeps its place while losing one or both
        // bodies.
        if (c == Case::JointParentOnly || c == Case::JointNone)
            j->setBodyBId(-1);
        if (c == Case::JointChildOnly || c == Case::JointNone)
            j->setBodyAId(-1);
        break;
    }
    case Case::Chain: {
        RectShape *a = rect(scene, {0, 0}, 80, 40);
        RectShape *b = rect(scene, {100, 0}, 80, 40);
        auto *c3 = add<CircleShape>(scene, QPointF(200, 0), 60.0, 60.0);
        join(scene, {40, 0}, b, a);
        join(scene, {160, 0}, c3, b);
        b->rotateAboutJoint(45.0);
        c3->rotateAboutJoint(-100.0);
        a->setAngle(30.0);
        a->resize({-40, -20}, {80, 20}, true);
        c3->setProperty("pWidth", 1.0f);
        a->setPos(a->pos() + QPointF(20, -10));
        break;
    }
    case Case::Material: {
        RectShape *r = rect(scene, {0, 0}, 60, 60);
        r->setName(QStringLiteral("Box_2"));
        r->setProperty("density", 2.5f);
        r->setProperty("friction", 0.75f);
        r->setProperty("restitution", 0.4f);
        // Every material value and flag is moved off the defaults RectRecord shows (density 1,
        // friction 0.3, restitution 0, dynamic, all observed, nothing acted on). A field the file
        // dropped would therefore come back different.
        r->setProperty("enableDynamic", false);
        for (const char *flag : {"obsPosX", "obsAngVel"})
            r->setProperty(flag, false);
        for (const char *flag : {"actForceX", "actTorque"})
            r->setProperty(flag, true);
        r->setProperty("actMinForceX", -12.5f);
        r->setProperty("actMaxTorque", 3.0f);
        r->setPen(QPen(QColor("#46a2fe"), 2.0, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        // A brush colour with alpha 40 and a non-solid pattern, so both must survive.
        r->setBrush(QBrush(QColor(10, 20, 30, 40), Qt::Dense4Pattern));
        RectShape *other = rect(scene, {200, 0}, 40, 40);
        Joint *j = join(scene, {180, 0}, other, r);
        j->setProperty("maxMotorTorque", 7.5f);
        j->setProperty("enableMotor", false);
        j->setProperty("obsSpeed", false);
        j->setProperty("actMotorSpeed", false);
        j->setProperty("actMinMotorSpeed", -4.0f);
        j->setProperty("actMaxMotorSpeed", 5.0f);
        break;
    }
    case Case::TurnedChain: {
        // Quarter, half and whole turns take Qt's shortcuts; the others its general path.
        const std::vector<Shape *> bodies =
            scenebuilder::addChainedBodies(scene, 8, 8, 60.0, false, 8);
        // One angle per body: bodies[i] needs i < 8, so the eight bodies from addChainedBodies use
        // every entry, including -270, 720.5 and 0.1.
        const double angles[] = {90.0, 33.3, 180.0, -270.0, 360.0, 0.1, -45.0, 720.5};
        for (std::size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->rotateAboutJoint(angles[i]);
        break;
    }
    case Case::Header: {
        scene.setScriptPath(QStringLiteral("scripts/walker.py"));
        scene.proxy()->setGravityX(1.5f);
        scene.proxy()->setGravityY(-3.25f);
        RectShape *gone = rect(scene, {0, 0}, 40, 40);
        rect(scene, {100, 0}, 40, 40);
        gone->destroyObject();
        // The posted deletion is flushed here so the removed body is really gone before the scene
        // is dumped and saved.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        break;
    }
    }
}

// --- Records written by hand, field by field in the order of the record table ------------------

struct RectRecord
{
    // The defaults are the exact record the editor writes for rect(scene, {100,60}, 80, 40), as
    // rectangleRecordLayout checks. Tests change single fields to damage it.
    quint32 tag = ItemType::RectShape;
    qint32 id = 0;
    QString name = QStringLiteral("body_1");
    QPen pen = QPen(QColor("#6c6c6c"), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QBrush brush = QBrush(QColor("#b0b0b0"));
    QRectF rect = QRectF(-40, -20, 80, 40);
    QPointF pos = QPointF(100, 60);
    double base[4] = {-20, 20, -40, 40}; // minY, maxY, minX, maxX
    QPointF topLeft = QPointF(-40, -20);
    QPointF bottomRight = QPointF(40, 20);
    double scale[2] = {1, 1};
    QPointF anchors[4];
    QByteArray geometry; // empty: the rectangle again
    QPointF localPos = QPointF(100, 60);
    double localRotation = 0.0;
    double angle = 0.0;
    bool dynamic = true;
    // Density, friction and restitution. Friction is 0.3f widened to double, so it matches a float
    // friction written as a double rather than 0.3 itself.
    double material[3] = {1.0, double(0.3f), 0.0};
    // Six observation flags; the three action flags pair with bounds as min, max pairs.
    bool obs[6] = {true, true, true, true, true, true};
    bool act[3] = {false, false, false};
    double bounds[6] = {-1, 1, -1, 1, -1, 1};

    // Writes the fields in file order. A non-empty geometry replaces the second copy of rect with
    // its raw bytes; together with a new tag, that turns the record into a circle or polygon.
    QByteArray bytes() const
    {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << tag << id << name << pen << brush << rect << pos;
        for (double v : base)
            s << v;
        s << topLeft << bottomRight << scale[0] << scale[1];
        for (const QPointF &a : anchors)
            s << a;
        if (geometry.isEmpty())
            s << rect;
        else
            s.writeRawData(geometry.constData(), int(geometry.size()));
        s << localPos << localRotation << angle << dynamic;
        for (double v : material)
            s << v;
        for (bool v : obs)
            s << v;
        // Each action entry is flag, min, max: 1 + 8 + 8 = 17 bytes, 51 for the three.
        for (int i = 0; i < 3; ++i)
            s << act[i] << bounds[2 * i] << bounds[2 * i + 1];
        return out;
    }
};

struct JointRecord
{
    // Defaults give joint 5 with no bodies. parentId and childId name bodies by id, -1 for none;
    // the refused rows push lower, upper and torque outside what the reader takes.
    qint32 id = 5;
    qint32 parentId = -1;
    qint32 childId = -1;
    double lower = -178.2;
    double upper = 178.2;
    double torque = 100.0;

    QByteArray bytes() const
    {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        // Name, pen, brush, rect and position are fixed for every test; only the fields written
        // next vary.
        s << quint32(ItemType::Joint) << id << QStringLiteral("joint_1") << QPen()
          << QBrush(QColor("#eaeaea")) << QRectF(-7.5, -7.5, 15, 15) << QPointF(40, 0);
        s << QPointF(0, 0) << parentId << childId << lower << upper << false << torque << true
          << true << true << true << -1.0 << 1.0;
        return out;
    }
};

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows of the slot with
// the same name.
class TestSceneFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void readingIsQuiet();
    void emptySceneIs32Bytes();
    void rectangleRecordLayout();
    void floatsTakeEightBytes();
    void stackingOrderAfterLoad();
    void recordsHoldTheShownPlaces_data();
    void recordsHoldTheShownPlaces();
    void damagedInputIsRefused_data();
    void damagedInputIsRefused();
    void truncatedAtEveryOffset();
    void jointWithMissingBodyLoads();
    void hostileListCountsFailQuickly();
};

void TestSceneFile::roundTrip_data()
{
    // Each row names a Case that build() turns into a scene.
    QTest::addColumn<Case>("scene");
    QTest::newRow("rectangle") << Case::Rect;
    QTest::newRow("concave polygon, resized and turned") << Case::Polygon;
    QTest::newRow("circle") << Case::Circle;
    QTest::newRow("joint with both bodies") << Case::JointBoth;
    QTest::newRow("joint with parent body only") << Case::JointParentOnly;
    QTest::newRow("joint with child body only") << Case::JointChildOnly;
    QTest::newRow("joint without bodies") << Case::JointNone;
    QTest::newRow("chain of three bodies") << Case::Chain;
    QTest::newRow("material, flags, bounds, pen and brush") << Case::Material;
    QTest::newRow("script, counters and gravity") << Case::Header;
}

void TestSceneFile::roundTrip()
{
    QFETCH(Case, scene);
    Scene source;
    build(source, scene);
    syncAll(source);
    const QStringList expected = dump(source);
    const QByteArray bytes = save(source);

    Scene copy;
    QVERIFY(load(copy, bytes));
    const QStringList actual = dump(copy);
    // Sizes first, then line by line, so a failure points to the one object line that differs.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(actual[i], expected[i]);
    QCOMPARE(physics::World_GetBodyCount(copy.worldId()),
             physics::World_GetBodyCount(source.worldId()));
    QCOMPARE(physics::World_GetJointCount(copy.worldId()),
             physics::World_GetJointCount(source.worldId()));

    // What the file does not keep comes back at its default.
    for (SceneObject *obj : copy.objectsById()) {
        // linDamp is checked only on shapes; joints are skipped.
        if (ItemType::isShape(obj->type()))
            QCOMPARE(obj->property("linDamp").toFloat(), 0.0f);
    }
    QCOMPARE(copy.proxy()->timeStep(), 60.0f);
}

void TestSceneFile::recordsHoldTheShownPlaces_data()
{
    // Every round-trip row, plus a chain whose joints turn by quarter, half, whole and uneven
    // amounts.
    roundTrip_data();
    QTest::newRow("chain turned at every joint") << Case::TurnedChain;
}

// A record written alone asks Qt for its object's scene position; a whole scene is written with
// the positions worked out from the top of each object tree down. They must agree to the bit.
void TestSceneFile::recordsHoldTheShownPlaces()
{
    QFETCH(Case, scene);
    Scene source;
    build(source, scene);
    QByteArray together;
    QDataStream stream(&together, QIODevice::WriteOnly);
    // writeObjects returns the objects in the order it wrote them. That same order concatenates
    // each object's own toBytes, so the two byte arrays line up record by record.
    const QList<SceneObject *> written = Scene::writeObjects(stream, source.sceneObjects());
    // With nothing written both arrays would be empty and the comparison would pass vacuously.
    QVERIFY(!written.isEmpty());
    QByteArray apart;
    for (const SceneObject *obj : written)
        apart += obj->toBytes();
    QCOMPARE(together, apart);
}

void TestSceneFile::readingIsQuiet()
{
    Scene source;
    build(source, Case::Chain);
    Scene copy;
    QSignalSpy modified(&copy, &Scene::modified);
    QVERIFY(load(copy, save(source)));
    // Reading must not emit modified even once.
    QCOMPARE(modified.count(), 0);
}

void TestSceneFile::emptySceneIs32Bytes()
{
    Scene scene;
    const QByteArray bytes = save(scene);
    QCOMPARE(bytes.size(), 32);
    QCOMPARE(bytes.toHex(), QByteArray("00000000"                 // empty script path
                                       "000000000000000000000000" // three counters
                                       "0000000000000000"         // gravity x
                                       "c024000000000000"));      // gravity y, -10.0
}

void TestSceneFile::rectangleRecordLayout()
{
    Scene scene;
    RectShape *r = rect(scene, {100, 60}, 80, 40);
    // The editor's own record must equal RectRecord byte for byte.
    QCOMPARE(r->toBytes().toHex(), RectRecord().bytes().toHex());

    // The material sits 73 bytes from the end (friction, restitution, six flags, three action
    // triples) and is a double: density 1.0.
    const QByteArray bytes = r->toBytes();
    // 73 = friction 8 + restitution 8 + six observation flags 6 + three action triples 3 × 17, so
    // the eight bytes before that are the density.
    QCOMPARE(bytes.mid(bytes.size() - 73 - 8, 8).toHex(), QByteArray("3ff0000000000000"));
    // The last 17 bytes are the final action triple: one flag byte and two eight-byte bounds,
    // false, -1 and 1 in RectRecord.
    QCOMPARE(bytes.right(17).toHex(), QByteArray("00bff00000000000003ff0000000000000"));

    // The hand-built record reads back into the same body.
    Scene copy;
    // RectRecord's id is 0, so findObject(0) gives the body it describes.
    QVERIFY(load(copy, header() + RectRecord().bytes()));
    auto *read = static_cast<RectShape *>(copy.findObject(0));
    QVERIFY(read);
    // Writing the read body again yields the editor's bytes, so reading this record loses nothing.
    QCOMPARE(read->toBytes().toHex(), bytes.toHex());
}

void TestSceneFile::floatsTakeEightBytes()
{
    Scene source;
    build(source, Case::JointBoth);
    QByteArray single;
    {
        QDataStream out(&single, QIODevice::WriteOnly);
        // Four-byte floats make a shorter file. The reader expects eight-byte values, so it must
        // fail on this file and leave nothing behind.
        out.setFloatingPointPrecision(QDataStream::SinglePrecision);
        source.writeToStream(out);
    }
    const QByteArray doubles = save(source);
    QVERIFY(single.size() < doubles.size());

    Scene copy;
    QVERIFY(!load(copy, single));
    QVERIFY(copy.objectsById().isEmpty());
    QCOMPARE(physics::World_GetBodyCount(copy.worldId()), 0);
}

void TestSceneFile::stackingOrderAfterLoad()
{
    Scene source;
    RectShape *below = rect(source, {0, 0}, 80, 80);
    RectShape *above = rect(source, {20, 20}, 80, 80);
    const QPointF overlap(30, 30);
    // (30,30) lies in both 80×80 squares: below spans -40..40, above -20..60 on each axis.
    // (-30,-30) lies in below only.
    QCOMPARE(source.itemAt(overlap, QTransform()), above);

    Scene copy;
    QVERIFY(load(copy, save(source)));
    // Records go lowest first and each read body lands on top of the ones before it.
    QCOMPARE(asSceneObject(copy.itemAt(overlap, QTransform()))->name(), above->name());
    QCOMPARE(asSceneObject(copy.itemAt(QPointF(-30, -30), QTransform()))->name(), below->name());
}

void TestSceneFile::damagedInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Every row is a file that must be refused whole. Most pair a valid header with a RectRecord
    // changed in one field by rectWith.
    const QByteArray head = header();
    const QByteArray good = RectRecord().bytes();
    auto rectWith = [](auto change) {
        RectRecord r;
        change(r);
        return r.bytes();
    };

    // A valid rectangle precedes the bad tag, so refusal must also drop an object already read.
    QTest::newRow("unknown tag") << head + good + raw(quint32(ItemType::Handle), qint32(1));
    QTest::newRow("tag of no class") << head + raw(quint32(12345)) + good;
    // Next id 0, gravity x NaN, gravity y the default -10.
    QTest::newRow("NaN gravity") << header(QStringLiteral(""), 0, kNaN) + good;
    QTest::newRow("NaN density") << head + rectWith([](RectRecord &r) {
                                        r.material[0] = double(kNaN);
                                    });
    QTest::newRow("negative friction")
        << head + rectWith([](RectRecord &r) { r.material[1] = -0.5; });
    QTest::newRow("infinite position")
        << head + rectWith([](RectRecord &r) { r.pos.rx() = HUGE_VAL; });
    QTest::newRow("NaN angle") << head + rectWith([](RectRecord &r) { r.angle = double(kNaN); });
    QTest::newRow("NaN action bound")
        << head + rectWith([](RectRecord &r) { r.bounds[3] = double(kNaN); });
    // Width -80 from x 40: the default rectangle's corners given in mirrored order.
    QTest::newRow("negative width")
        << head + rectWith([](RectRecord &r) { r.rect = QRectF(40, -20, -80, 40); });
    // Found by the fuzzer: a denormal density on which Box2D aborts while computing the mass.
    QFile found(QStringLiteral(QORV_SOURCE_DIR "/tests/fuzz/corpus/regression-mass.envscn"));
    QVERIFY(found.open(QIODevice::ReadOnly));
    QTest::newRow("mass Box2D cannot compute") << found.readAll();
    QTest::newRow("zero scale") << head + rectWith([](RectRecord &r) { r.scale[0] = 0.0; });
    // The tag says circle and the geometry is a single double, a radius of 0.
    QTest::newRow("zero radius") << head + rectWith([](RectRecord &r) {
                                        r.tag = ItemType::CircleShape;
                                        r.geometry = raw(0.0);
                                    });
    QTest::newRow("polygon count beyond the bytes left")
        << head + rectWith([](RectRecord &r) {
               r.tag = ItemType::PolygonShape;
               // The count claims 0x7fffffff points while a single QPointF follows.
               r.geometry = raw(quint32(0x7fffffff), QPointF(1, 1));
           });
    QTest::newRow("polygon of two points") << head + rectWith([](RectRecord &r) {
                                                  r.tag = ItemType::PolygonShape;
                                                  const QPolygonF line{{0, 0}, {10, 10}};
                                                  // Both polygons have two points, too few to enclose
                                                  // an area.
                                                  r.geometry = raw(line, line);
                                              });
    QTest::newRow("texture brush") << head + rectWith([](RectRecord &r) {
                                          QImage image(4, 4, QImage::Format_ARGB32);
                                          image.fill(Qt::red);
                                          // A brush that carries an image rather than a colour and
                                          // pattern.
                                          r.brush = QBrush(image);
                                      });
    QTest::newRow("lower limit beyond -178.2")
        << head + good + rectWith([](RectRecord &r) { r.id = 1; }) + [] {
               JointRecord j;
               j.parentId = 0;
               j.childId = 1;
               j.lower = -190;
               return j.bytes();
           }();
    // With no bodies named, only the limits 10 above 5 are at fault.
    QTest::newRow("lower above upper") << head + [] {
        JointRecord j;
        j.lower = 10;
        j.upper = 5;
        return j.bytes();
    }();
    QTest::newRow("negative motor torque") << head + [] {
        JointRecord j;
        j.torque = -1;
        return j.bytes();
    }();
    QTest::newRow("joint between a body and itself") << head + good + [] {
        JointRecord j;
        j.parentId = 0;
        j.childId = 0;
        return j.bytes();
    }();
    // Bodies 0, 1 and 2; joint 5 (0 to 2) and joint 6 (1 to 2) both claim body 2 as their child.
    QTest::newRow("two joints on one child body")
        << head + good + rectWith([](RectRecord &r) { r.id = 1; })
               + rectWith([](RectRecord &r) { r.id = 2; }) +
               [] {
                   JointRecord j;
                   j.parentId = 0;
                   j.childId = 2;
                   return j.bytes();
               }()
               + [] {
                     JointRecord j;
                     j.id = 6;
                     j.parentId = 1;
                     j.childId = 2;
                     return j.bytes();
                 }();
    QTest::newRow("joint id taken by a body") << head + good + [] {
        JointRecord j;
        // Joint id 0 is the rectangle's id.
        j.id = 0;
        return j.bytes();
    }();
}

void TestSceneFile::damagedInputIsRefused()
{
    QFETCH(QByteArray, bytes);
    Scene scene;
    QSignalSpy modified(&scene, &Scene::modified);
    // Failing is not enough: nothing of a partial read may remain. That means no objects, no Box2D
    // bodies or joints, an empty script and gravity y -10, even when the header read before the
    // fault was valid.
    QVERIFY(!load(scene, bytes));
    QVERIFY(scene.objectsById().isEmpty());
    QVERIFY(scene.sceneObjects().isEmpty());
    QCOMPARE(physics::World_GetBodyCount(scene.worldId()), 0);
    QCOMPARE(physics::World_GetJointCount(scene.worldId()), 0);
    QCOMPARE(scene.scriptPath(), QString());
    QCOMPARE(scene.proxy()->gravityY(), -10.0f);
}

void TestSceneFile::truncatedAtEveryOffset()
{
    Scene source;
    build(source, Case::JointBoth);
    add<CircleShape>(source, QPointF(-100, 0), 30.0, 30.0);
    add<PolygonShape>(source, QPointF(0, 100), 40.0, 40.0,
                      QPolygonF{{-20, 80}, {20, 80}, {0, 120}});
    const QByteArray bytes = save(source);

    // A cut that falls between records leaves a shorter, sound file.
    QList<qsizetype> boundaries{32};
    for (const SceneObject *obj : FileRecords::stackingOrder(source.sceneObjects()))
        boundaries << boundaries.last() + obj->toBytes().size();
    // The records must fill the file exactly, or the boundary list would miss the end.
    QCOMPARE(boundaries.last(), bytes.size());

    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        Scene scene;
        const bool ok = load(scene, bytes.left(cut));
        // indexOf gives the number of whole records before the cut: boundaries[0] = 32 means 0
        // objects, boundaries[3] means three. Any other cut, including 0 and every offset inside
        // the header, must fail and leave no Box2D state.
        const qsizetype complete = boundaries.indexOf(cut);
        QCOMPARE(ok, complete >= 0);
        const qsizetype objects = ok ? complete : 0;
        QCOMPARE(scene.objectsById().size(), objects);
        QCOMPARE(scene.sceneObjects().size(), objects);
        if (!ok) {
            QCOMPARE(physics::World_GetBodyCount(scene.worldId()), 0);
            QCOMPARE(physics::World_GetJointCount(scene.worldId()), 0);
        }
    }
}

void TestSceneFile::jointWithMissingBodyLoads()
{
    Scene scene;
    JointRecord j;
    j.parentId = 0;
    j.childId = 77; // names nothing
    RectRecord r;
    // Joint 5 names body 0 as parent and an unused id 77 as child.
    QVERIFY(load(scene, header() + r.bytes() + j.bytes()));
    auto *joint = static_cast<Joint *>(scene.findObject(5));
    QVERIFY(joint);
    QCOMPARE(joint->bodyAId(), 0);
    QCOMPARE(joint->bodyBId(), -1);
    // The joint still sits under its parent body even though its child is missing.
    QCOMPARE(joint->parentItem(), scene.findObject(0));
    QVERIFY(!physics::Joint_IsValid(joint->jointId()));
    // Its snap offset stays (0, 0): a read joint snaps its centre to the grid.
    QCOMPARE(joint->snapOffset(), QPointF(0, 0));

    // Both ids -1: a top-level joint without a Box2D joint.
    Scene lone;
    // JointRecord's defaults, both ids -1.
    QVERIFY(load(lone, header() + JointRecord().bytes()));
    QVERIFY(lone.findObject(5)->isTopLevel());
    QCOMPARE(physics::World_GetJointCount(lone.worldId()), 0);
}

void TestSceneFile::hostileListCountsFailQuickly()
{
    // A pen whose dash pattern claims two billion entries, written field by field.
    QByteArray pen = raw(quint16(int(Qt::CustomDashLine) | int(Qt::SquareCap) | int(Qt::BevelJoin)),
                         false, 1.0, QBrush(Qt::black), 2.0, quint32(0x7fffffff));
    // A rectangle record that ends after its name, so the pen is the next field read.
    QByteArray record = raw(quint32(ItemType::RectShape), qint32(0), QStringLiteral("b"));
    record += pen;
    Scene scene;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!load(scene, header() + record));
    // The one-second bound requires the short input to be noticed without working through the
    // claimed two billion entries.
    QVERIFY(timer.elapsed() < 1000);

    // A gradient brush with as many stops.
    QByteArray brush = raw(quint8(Qt::LinearGradientPattern), QColor(Qt::red), qint32(0), qint32(0),
                           qint32(0), qint32(0), quint32(0x7fffffff));
    // The same record with a default pen, so the brush is the field under test. The scene from the
    // failed load above is reused and must still be empty.
    record = raw(quint32(ItemType::RectShape), qint32(0), QStringLiteral("b"), QPen()) + brush;
    QVERIFY(!load(scene, header() + record));
    QVERIFY(scene.objectsById().isEmpty());
}

QTEST_MAIN(TestSceneFile)
#include "tst_scenefile.moc"
