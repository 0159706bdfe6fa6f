/*
 * Tests the scene's bodies and joints against both their Qt graphics items and the Box2D bodies
 * and joints behind them. Sizes and positions convert at 80 pixels per metre with y flipped, so
 * scene (80, 80) px is Box2D (1, -1) m, and a body's angle changes sign. Fixture builds objects
 * through scenebuilder the way the editing modes do. A joint reparents the child body under the
 * parent body and the joint under the child, and the tests check that scene poses stay put while
 * that tree changes. Property writes are checked for refused values and for staying silent, while
 * drags and rotations are checked for the signals they emit.
 */
#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/physics.h"
#include "scene/polygonshape.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/shapehandle.h"
#include "tests/scenebuilder.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Tolerance for positions that pass through rotations and float arithmetic.
constexpr double kTolerance = 1e-6;

// Compares per axis, so each coordinate must differ by less than eps.
bool near(QPointF a, QPointF b, double eps = kTolerance)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

// Formats a point with ten significant digits for QVERIFY2 failure messages.
QByteArray text(QPointF p)
{
    return QByteArray::number(p.x(), 'g', 10) + ", " + QByteArray::number(p.y(), 'g', 10);
}

// A scene with helpers that add objects the way the editing modes do.
struct Fixture
{
    // In a fresh scene the first body is body_1 with id 0, as newBodyDefaults checks.
    Scene scene;

    template <typename T, typename... Args> T *add(Args &&...args)
    {
        return scenebuilder::add<T>(scene, std::forward<Args>(args)...);
    }
    // Rectangles are given by centre, width and height in scene pixels.
    RectShape *rect(QPointF centre, double w, double h) { return add<RectShape>(centre, w, h); }
    // The child body comes before the parent in the arguments.
    Joint *joint(QPointF at, Shape *child, Shape *parent)
    {
        return scenebuilder::join(scene, at, child, parent);
    }
};

// Objects removed by deferred deletion are only gone once their DeferredDelete events arrive. This
// delivers those events at once so the checks see the result.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Largest |x| over the Box2D polygon's vertices, which is half the width in metres in the body
// frame: 0.5 for an 80 px wide rectangle.
float b2Extent(physics::ShapeId shape)
{
    const physics::Polygon polygon = physics::Shape_GetPolygon(shape);
    float extent = 0.0f;
    for (int i = 0; i < polygon.count; ++i)
        extent = std::max(extent, std::abs(polygon.vertices[std::size_t(i)].x));
    return extent;
}

// Keeps only the display names of a candidate list, in order.
QStringList names(const Joint::BodyList &list)
{
    QStringList out;
    for (const auto &entry : list)
        out << entry.second;
    return out;
}

// Records what the body asks of its handles.
struct ProbeHandle final : ShapeHandle
{
    explicit ProbeHandle(QGraphicsItem *parent)
        : ShapeHandle(parent)
    {}
    QRectF boundingRect() const override { return {-5, -5, 10, 10}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    void updatePosition() override { ++updates; }
    // Counts the calls the body makes to updatePosition.
    int updates = 0;
};

// Used as the handle factory: circles get five handles and every other body nine, each a child
// item of the body.
QList<ShapeHandle *> makeProbes(Shape *body)
{
    const int count = body->type() == ItemType::CircleShape ? 5 : 9;
    QList<ShapeHandle *> handles;
    for (int i = 0; i < count; ++i)
        handles << new ProbeHandle(body);
    return handles;
}

} // namespace

class TestShapes : public QObject
{
    Q_OBJECT

private slots:
    void newBodyDefaults();
    void sizeProperties();
    void settingWidthKeepsTopLeft_data();
    void settingWidthKeepsTopLeft();
    void angleWrapping_data();
    void angleWrapping();
    void positionInMetres();
    void box2DRepresentation();
    void refusedValuesAreKept_data();
    void refusedValuesAreKept();
    void circleStaysRound();
    void circleRadiusAfterReload();
    void handlesFollowTheBody();
    void chainColoursAfterNarrowingASelection_data();
    void chainColoursAfterNarrowingASelection();

    void newJointDefaults();
    void jointBuildsTheTree();
    void childBodyToNoneAndBack();
    void deletingParentBodyKeepsChildInPlace();
    void deletingJointFreesChildInPlace();
    void candidateLists();
    void refusedBodyChoicesKeepTheLinks();
    void parentResizeCarriesChild();
    void childResizeKeepsJointOnItsSpot();
    void rotateAboutJointKeepsPivot();
    void jointSettingsReachBox2D();
};

void TestShapes::newBodyDefaults()
{
    Fixture f;
    RectShape *r = f.rect({0, 0}, 80, 40);
    QCOMPARE(r->name(), QStringLiteral("body_1"));
    QCOMPARE(r->id(), 0);
    QVERIFY(r->enableDynamic());
    QCOMPARE(r->density(), 1.0f);
    QCOMPARE(r->friction(), 0.3f);
    QCOMPARE(r->restitution(), 0.0f);
    QCOMPARE(r->angle(), 0.0);
    QCOMPARE(r->brush().color(), QColor("#b0b0b0"));
    for (const char *flag :
         {"obsPosX", "obsPosY", "obsAngle", "obsLinVelX", "obsLinVelY", "obsAngVel"})
        QVERIFY2(r->property(flag).toBool(), flag);
    for (const char *flag : {"actForceX", "actForceY", "actTorque"})
        QVERIFY2(!r->property(flag).toBool(), flag);
    // Action limits default to the range -1 to 1.
    QCOMPARE(r->property("actMinTorque").toFloat(), -1.0f);
    QCOMPARE(r->property("actMaxForceY").toFloat(), 1.0f);
    // The snap offset is the top-left corner relative to the centre, half of 80 by 40.
    QCOMPARE(r->snapOffset(), QPointF(-40, -20));
}

void TestShapes::sizeProperties()
{
    Fixture f;
    RectShape *r = f.rect({100, 100}, 80, 40);
    // Sizes are in metres at 80 px per metre, so 80 by 40 px gives 1 by 0.5.
    QCOMPARE(r->property("pWidth").toFloat(), 1.0f);
    QCOMPARE(r->property("pHeight").toFloat(), 0.5f);
    CircleShape *c = f.add<CircleShape>(QPointF(0, 0), 40.0, 40.0);
    // A circle's 40 px size is its diameter, so the radius is 20 px and pWidth is 0.5 m.
    QCOMPARE(c->radius(), 20.0);
    QCOMPARE(c->property("pWidth").toFloat(), 0.5f);
}

void TestShapes::settingWidthKeepsTopLeft_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QPointF>("originShift"); // in the scene

    // Doubling 80 px to 160 px with the top-left corner fixed moves the centre by 40 px along the
    // body's x axis.
    QTest::newRow("upright") << 0.0 << QPointF(40, 0);
    // Turned 90 degrees in y-down scene coordinates, the body's x axis points down, so the centre
    // moves by (0, 40).
    QTest::newRow("turned 90 degrees") << 90.0 << QPointF(0, 40);
}

void TestShapes::settingWidthKeepsTopLeft()
{
    QFETCH(double, rotation);
    QFETCH(QPointF, originShift);
    Fixture f;
    RectShape *r = f.rect({100, 100}, 80, 40);
    r->setAngle(rotation);
    // The corner and the origin are taken in scene coordinates before the change.
    const QPointF topLeft = r->mapToScene(r->boundingRect().topLeft());
    const QPointF origin = r->scenePos();
    QSignalSpy modified(&f.scene, &Scene::modified);
    QSignalSpy widthChanged(r, &Shape::pWidthChanged);

    QVERIFY(r->setProperty("pWidth", 2.0f));
    QCOMPARE(r->boundingRect().width(), 160.0);
    QCOMPARE(r->boundingRect().height(), 40.0);
    QVERIFY2(near(r->mapToScene(r->boundingRect().topLeft()), topLeft),
             text(r->mapToScene(r->boundingRect().topLeft())));
    QVERIFY2(near(r->scenePos() - origin, originShift), text(r->scenePos() - origin));
    QCOMPARE(r->property("pWidth").toFloat(), 2.0f);
    // Set through the property, the change is silent: the inspector marks the document itself.
    QCOMPARE(modified.count(), 0);
    QCOMPARE(widthChanged.count(), 0);
}

void TestShapes::angleWrapping_data()
{
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("shown");

    // Angles wrap into [-180, 180): 190 becomes -170, and 180 itself maps to -180.
    QTest::newRow("190") << 190.0 << -170.0;
    QTest::newRow("-190") << -190.0 << 170.0;
    QTest::newRow("180") << 180.0 << -180.0;
    QTest::newRow("-180") << -180.0 << -180.0;
    // 540 is 180 plus a full turn, so it also lands on -180.
    QTest::newRow("540") << 540.0 << -180.0;
    QTest::newRow("359") << 359.0 << -1.0;
    QTest::newRow("45") << 45.0 << 45.0;
}

void TestShapes::angleWrapping()
{
    QFETCH(double, set);
    QFETCH(double, shown);
    Fixture f;
    RectShape *r = f.rect({0, 0}, 80, 40);
    // The property is a float while angle() returns a double; both must show the wrapped value.
    r->setProperty("angle", float(set));
    QCOMPARE(r->property("angle").toFloat(), float(shown));
    QCOMPARE(r->angle(), shown);
}

void TestShapes::positionInMetres()
{
    Fixture f;
    RectShape *r = f.rect({160, -80}, 40, 40);
    // 160 px is 2 m. Scene y grows downward, so y = -80 px is +1 m.
    QCOMPARE(r->property("posX").toFloat(), 2.0f);
    QCOMPARE(r->property("posY").toFloat(), 1.0f);

    QSignalSpy moved(r, &SceneObject::positionChanged);
    // Going back, -1 m is -80 px and -0.5 m is +40 px in the scene.
    r->setProperty("posX", -1.0f);
    r->setProperty("posY", -0.5f);
    QCOMPARE(r->scenePos(), QPointF(-80, 40));
    // Writes through these properties do not emit positionChanged.
    QCOMPARE(moved.count(), 0);

    // A drag (an ordinary move) reports the new place in metres.
    QSignalSpy xChanged(r, &Shape::posXChanged);
    r->setPos(80, 80);
    // A plain setPos emits posXChanged with x in metres: 80 px is 1 m.
    QCOMPARE(xChanged.count(), 1);
    QCOMPARE(xChanged.first().first().toFloat(), 1.0f);
}

void TestShapes::box2DRepresentation()
{
    Fixture f;
    RectShape *r = f.rect({80, 80}, 80, 40);
    // Scene (80, 80) px is Box2D (1, -1) m.
    QCOMPARE(physics::Body_GetPosition(r->bodyId()).x, 1.0f);
    QCOMPARE(physics::Body_GetPosition(r->bodyId()).y, -1.0f);
    QCOMPARE(b2Extent(r->shapeId()), 0.5f);

    // The type goes to Box2D at once.
    r->setProperty("enableDynamic", false);
    QCOMPARE(physics::Body_GetType(r->bodyId()), physics::BodyType::Static);

    // Geometry and transform go only with a sync.
    r->setAngle(90.0);
    r->setProperty("pWidth", 2.0f);
    // The new width has not reached Box2D yet, so the half-width is still 0.5 m.
    QCOMPARE(b2Extent(r->shapeId()), 0.5f);
    r->syncToWorld();
    QCOMPARE(b2Extent(r->shapeId()), 1.0f);
    // A 90 degree turn in the scene becomes -π/2 in Box2D, whose angles run the other way.
    QVERIFY(std::abs(physics::Body_GetAngle(r->bodyId()) + float(std::numbers::pi / 2)) < 1e-6f);

    auto *c = f.add<CircleShape>(QPointF(0, 0), 40.0, 40.0);
    // A radius of 20 px is 0.25 m.
    QCOMPARE(physics::Shape_GetCircleRadius(c->shapeId()), 0.25f);

    // The outline is given in local pixels from (0, 0). The shape stores it re-centred on the body
    // origin, so the first point becomes (-100, -100).
    const QPolygonF outline{{0, 0}, {200, 0}, {200, 200}, {100, 100}, {0, 200}};
    auto *p = f.add<PolygonShape>(QPointF(100, 100), 200.0, 200.0, outline);
    p->syncToWorld();
    QCOMPARE(b2Extent(p->shapeId()), 1.0f);
    QCOMPARE(p->polygon().first(), QPointF(-100, -100));
    QCOMPARE(p->boundingRect(), QRectF(-100, -100, 200, 200));
}

void TestShapes::refusedValuesAreKept_data()
{
    QTest::addColumn<bool>("onJoint");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("kept");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("negative density") << false << QByteArray("density") << -1.0f << 1.0f;
    QTest::newRow("NaN density") << false << QByteArray("density") << nan << 1.0f;
    QTest::newRow("infinite friction") << false << QByteArray("friction") << inf << 0.3f;
    QTest::newRow("negative restitution") << false << QByteArray("restitution") << -0.5f << 0.0f;
    QTest::newRow("zero width") << false << QByteArray("pWidth") << 0.0f << 1.0f;
    QTest::newRow("negative height") << false << QByteArray("pHeight") << -2.0f << 0.5f;
    QTest::newRow("NaN width") << false << QByteArray("pWidth") << nan << 1.0f;
    QTest::newRow("NaN angle") << false << QByteArray("angle") << nan << 0.0f;
    // Limit values beyond ±178.2 degrees leave the limit at 178.2 in magnitude.
    QTest::newRow("lower beyond the limit")
        << true << QByteArray("lowerAngle") << -180.0f << -178.2f;
    QTest::newRow("upper beyond the limit") << true << QByteArray("upperAngle") << 178.5f << 178.2f;
    QTest::newRow("NaN lower") << true << QByteArray("lowerAngle") << nan << -178.2f;
    // A negative torque is refused, so the default 100 stays.
    QTest::newRow("negative torque") << true << QByteArray("maxMotorTorque") << -1.0f << 100.0f;
}

void TestShapes::refusedValuesAreKept()
{
    QFETCH(bool, onJoint);
    QFETCH(QByteArray, property);
    QFETCH(float, value);
    QFETCH(float, kept);
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    Joint *j = f.joint({40, 0}, b, a);
    // Body rows write to a; joint rows write to j.
    QObject *target = onJoint ? static_cast<QObject *>(j) : a;

    // The notify signal is looked up from the property name, so one spy serves every row.
    const int index = target->metaObject()->indexOfProperty(property.constData());
    const QMetaMethod notify = target->metaObject()->property(index).notifySignal();
    QVERIFY(notify.isValid());
    QSignalSpy refreshed(target, notify);

    target->setProperty(property.constData(), value);
    QCOMPARE(target->property(property.constData()).toFloat(), kept);
    // A refused write still emits the notify signal once, carrying the kept value, so anything
    // showing the refused input can refresh.
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(refreshed.first().first().toFloat(), kept);
    // The same write through the Box2D side stays untouched as well.
    QCOMPARE(physics::Shape_GetDensity(a->shapeId()), 1.0f);
    QCOMPARE(physics::Shape_GetFriction(a->shapeId()), 0.3f);
    QCOMPARE(b2Extent(a->shapeId()), 0.5f);
}

void TestShapes::circleStaysRound()
{
    Fixture f;
    auto *c = f.add<CircleShape>(QPointF(0, 0), 40.0, 40.0);
    // A circle keeps its sizes equal. Setting pHeight to 1 m makes the diameter 80 px, so the
    // radius is 40 px and pWidth follows to 1 m.
    c->setProperty("pHeight", 1.0f);
    QCOMPARE(c->radius(), 40.0);
    QCOMPARE(c->property("pWidth").toFloat(), 1.0f);
    QCOMPARE(c->property("pHeight").toFloat(), 1.0f);
    QCOMPARE(c->boundingRect(), QRectF(-40, -40, 80, 80));
}

void TestShapes::circleRadiusAfterReload()
{
    Fixture f;
    f.add<CircleShape>(QPointF(40, 40), 40.0, 40.0);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        f.scene.writeToStream(out);
    }
    Scene copy;
    QDataStream in(bytes);
    // readFromStream returns false when it fails.
    QVERIFY(copy.readFromStream(in));
    auto *c = qobject_cast<CircleShape *>(copy.findObject(0));
    QVERIFY(c);
    // The radius comes back from the saved data, and the Box2D body is rebuilt at (40, 40) px,
    // which is (0.5, -0.5) m.
    QCOMPARE(c->radius(), 20.0);
    QCOMPARE(physics::Shape_GetCircleRadius(c->shapeId()), 0.25f);
    QCOMPARE(physics::Body_GetPosition(c->bodyId()).x, 0.5f);
    QCOMPARE(physics::Body_GetPosition(c->bodyId()).y, -0.5f);
}

void TestShapes::handlesFollowTheBody()
{
    Fixture f; // a scene installs the editor's handles; the probes replace them here
    // The factory is set on the class, so it must come after the Fixture, whose scene installs the
    // editor's factory.
    Shape::setHandleFactory(&makeProbes);
    RectShape *r = f.rect({0, 0}, 80, 40);
    auto *c = f.add<CircleShape>(QPointF(200, 0), 40.0, 40.0);

    // The rectangle gets nine handles and the circle five, as makeProbes decides.
    QCOMPARE(r->handles().size(), 9);
    QCOMPARE(c->handles().size(), 5);
    auto *probe = static_cast<ProbeHandle *>(r->handles().first());
    QVERIFY(r->isAncestorOf(probe));
    // Handles stay hidden until the body is highlighted.
    QVERIFY(!probe->isVisible());

    r->setSelectionHighlight(true);
    QVERIFY(probe->isVisible());
    // Highlighting positions the handles once, and the resize moves them a second time.
    QCOMPARE(probe->updates, 1);
    QCOMPARE(r->pen().color(), QColor("#46a2fe"));
    r->resize({-50, -20}, {50, 20}, false);
    QCOMPARE(probe->updates, 2);
    r->onZoomChanged(4.0);
    // At zoom 4 each handle is scaled by 1/4, which keeps its size on screen constant.
    QCOMPARE(probe->scale(), 0.25);
    r->setSelectionHighlight(false);
    QVERIFY(!probe->isVisible());
    // Without the highlight the pen returns to the plain grey.
    QCOMPARE(r->pen().color(), QColor("#6c6c6c"));
}

void TestShapes::chainColoursAfterNarrowingASelection_data()
{
    // Objects by letter: a, b, c, d form a chain, each hanging from the one before by the
    // joints x, y, z; f is a free body. Colours in that order: n plain, s selected, r related.
    QTest::addColumn<QString>("before"); // selected, and shown, first
    QTest::addColumn<QString>("round");  // then, in one round: +o selects o, -o deselects it
    QTest::addColumn<QString>("colours");
    const QString all = QStringLiteral("abcdxyzf");
    // Selecting c shows c and everything hanging below it (y, d, z) as selected, and its parent
    // body b as related. a and x stay plain.
    QTest::newRow("a body in the middle") << all << "*+c"
                                          << "nrssnssn";
    // Selecting b shows b, c, d and all three joints as selected, and a as related.
    QTest::newRow("the body below the top") << all << "*+b"
                                            << "rssssssn";
    // A free body lights up alone.
    QTest::newRow("a body outside the chain") << all << "*+f"
                                              << "nnnnnnns";
    // Only b is still selected at the end, so the colours match selecting b alone even though c
    // and d were turned off along the way.
    QTest::newRow("a body whose child turns off after it") << "d"
                                                           << "+c+b-c-d"
                                                           << "rssssssn";
}

void TestShapes::chainColoursAfterNarrowingASelection()
{
    QFETCH(QString, before);
    QFETCH(QString, round);
    QFETCH(QString, colours);
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    RectShape *c = f.rect({200, 0}, 80, 40);
    RectShape *d = f.rect({300, 0}, 80, 40);
    Joint *x = f.joint({50, 0}, b, a);
    Joint *y = f.joint({150, 0}, c, b);
    Joint *z = f.joint({250, 0}, d, c);
    RectShape *free = f.rect({0, 200}, 80, 40);
    const QString letters = QStringLiteral("abcdxyzf");
    const QList<SceneObject *> objects{a, b, c, d, x, y, z, free};
    const auto object = [&](QChar letter) { return objects.at(letters.indexOf(letter)); };

    for (QChar letter : before)
        object(letter)->setSelected(true);
    // Events are processed after the first selection and again after the round, so any queued
    // colour update has run before the next step.
    QCoreApplication::processEvents();
    // "*" clears the selection, as a click on one object does to all others.
    for (qsizetype i = 0; i < round.size(); ++i) {
        if (round.at(i) == '*') {
            f.scene.clearSelection();
            continue;
        }
        // Each + or - is followed by the letter of its object; ++i moves the index past that
        // letter.
        const bool select = round.at(i) == '+';
        object(round.at(++i))->setSelected(select);
    }
    QCoreApplication::processEvents();

    // n is plain grey, s selected blue and r related green, compared by colour name.
    const QHash<QChar, QString> meaning{{'n', "#6c6c6c"}, {'s', "#46a2fe"}, {'r', "#00dc28"}};
    for (qsizetype i = 0; i < objects.size(); ++i)
        QCOMPARE(objects.at(i)->pen().color().name(), meaning.value(colours.at(i)));
}

void TestShapes::newJointDefaults()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    Joint *j = f.joint({40, 0}, b, a);
    QCOMPARE(j->name(), QStringLiteral("joint_1"));
    // The default limits are ±178.2 degrees, with the limit off and the motor on.
    QCOMPARE(j->lowerAngle(), -178.2f);
    QCOMPARE(j->upperAngle(), 178.2f);
    QVERIFY(!j->enableLimit());
    QVERIFY(j->enableMotor());
    QCOMPARE(j->maxMotorTorque(), 100.0f);
    QVERIFY(j->obsAngle() && j->obsSpeed() && j->actMotorSpeed());
    QCOMPARE(j->actMinMotorSpeed(), -1.0f);
    QCOMPARE(j->actMaxMotorSpeed(), 1.0f);
    // The joint marker is a 15 px square centred on its origin, so its snap offset is its top-left
    // corner.
    QCOMPARE(j->boundingRect(), QRectF(-7.5, -7.5, 15, 15));
    QCOMPARE(j->snapOffset(), QPointF(-7.5, -7.5));
    QCOMPARE(j->brush().color(), QColor("#eaeaea"));
}

void TestShapes::jointBuildsTheTree()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    a->setAngle(30.0);
    b->setAngle(-45.0);
    const QPointF bAt = b->scenePos();
    Joint *j = f.joint({40, 0}, b, a);

    // Joining puts the child body under the parent body and the joint under the child body.
    QCOMPARE(b->parentItem(), a);
    QCOMPARE(j->parentItem(), b);
    QCOMPARE(b->parentJoint(), j);
    // Reparenting keeps b where it was in the scene.
    QVERIFY(near(b->scenePos(), bAt));
    QVERIFY(near(j->scenePos(), {40, 0}));
    QCOMPARE(b->angle(), -45.0);
    // b keeps its scene angle of -45, while its local rotation under a becomes -45 - 30 = -75.
    QVERIFY(std::abs(b->rotation() + 75.0) < kTolerance);
    // With both bodies set, the Box2D revolute joint exists.
    QVERIFY(physics::Joint_IsValid(j->jointId()));
    QCOMPARE(j->bodyAId(), a->id());
    QCOMPARE(j->bodyBId(), b->id());

    // Dragging the parent carries child and joint; dragging the child carries the joint.
    a->setPos(a->pos() + QPointF(10, 5));
    // Moving a by (10, 5) carries the joint from (40, 0) to (50, 5).
    QVERIFY(near(j->scenePos(), {50, 5}));
    const QPointF jointBefore = j->scenePos();
    const QPointF bodyBefore = b->scenePos();
    b->setPos(b->pos() + QPointF(0, 20));
    // Moving b shifts the joint by exactly b's own scene shift, and a stays put.
    QVERIFY(near(j->scenePos() - jointBefore, b->scenePos() - bodyBefore));
    QVERIFY(near(a->scenePos(), {10, 5}));
}

void TestShapes::childBodyToNoneAndBack()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    Joint *j = f.joint({40, 0}, b, a);
    // a is turned after the join, so b, as its child, turns with it to 20 degrees in the scene.
    a->setAngle(20.0);
    const QPointF bAt = b->scenePos();
    QSignalSpy children(j, &Joint::updateBodyBs);

    // -1 means no body: b leaves the tree with its scene pose kept.
    j->setProperty("bodyBId", -1);
    QVERIFY(b->isTopLevel());
    QCOMPARE(b->parentJoint(), nullptr);
    QVERIFY(near(b->scenePos(), bAt));
    QCOMPARE(b->angle(), 20.0);
    QCOMPARE(j->parentItem(), a); // parent body only
    // With a body missing there is no Box2D joint.
    QVERIFY(!physics::Joint_IsValid(j->jointId()));
    QCOMPARE(children.count(), 1);

    // Choosing b again rebuilds both the item links and the Box2D joint.
    j->setProperty("bodyBId", b->id());
    QCOMPARE(b->parentItem(), a);
    QCOMPARE(j->parentItem(), b);
    QVERIFY(physics::Joint_IsValid(j->jointId()));
    QCOMPARE(b->pen().color(), QColor("#00dc28")); // the chosen body is shown as related

    // Parent body to none: joint on the child body only.
    j->setProperty("bodyAId", -1);
    QVERIFY(b->isTopLevel());
    QCOMPARE(j->parentItem(), b);
    QCOMPARE(b->parentJoint(), j);
    QVERIFY(!physics::Joint_IsValid(j->jointId()));

    // Setting a body to the one it already has does nothing.
    QSignalSpy parents(j, &Joint::updateBodyAs);
    j->setProperty("bodyAId", -1);
    QCOMPARE(parents.count(), 0);
}

void TestShapes::deletingParentBodyKeepsChildInPlace()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    RectShape *c = f.rect({200, 0}, 80, 40);
    Joint *ab = f.joint({40, 0}, b, a);
    Joint *bc = f.joint({140, 0}, c, b);
    // a is turned first and carries b; setAngle then gives b a scene angle of 50.
    a->setAngle(30.0);
    b->setAngle(50.0);
    const QPointF bAt = b->scenePos();
    const QPointF cAt = c->scenePos();
    const double cAngle = c->angle();
    const physics::BodyId aBody = a->bodyId();

    a->destroyObject();
    flushDeletes();

    // a's Box2D body goes with it, and id 0 no longer finds an object.
    QVERIFY(!physics::Body_IsValid(aBody));
    QCOMPARE(f.scene.findObject(0), nullptr);
    QVERIFY(b->isTopLevel());
    QVERIFY(near(b->scenePos(), bAt));
    QCOMPARE(b->angle(), 50.0);
    // Now top-level, b has a local rotation equal to its scene angle of 50.
    QVERIFY(std::abs(b->rotation() - 50.0) < kTolerance);
    // The joint from a to b survives with no parent body. It stays on b and has no Box2D joint.
    QCOMPARE(ab->bodyAId(), -1);
    QCOMPARE(ab->bodyBId(), b->id());
    QCOMPARE(ab->parentItem(), b);
    QVERIFY(!physics::Joint_IsValid(ab->jointId()));
    // The grandchild stays on its body.
    QCOMPARE(c->parentItem(), b);
    QVERIFY(near(c->scenePos(), cAt));
    QCOMPARE(c->angle(), cAngle);
    QVERIFY(physics::Joint_IsValid(bc->jointId()));
}

void TestShapes::deletingJointFreesChildInPlace()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    Joint *j = f.joint({40, 0}, b, a);
    a->setAngle(-60.0);
    b->setAngle(10.0);
    const QPointF bAt = b->scenePos();
    const physics::JointId box2dJoint = j->jointId();

    j->destroyObject();
    flushDeletes();
    // Removing the joint also destroys its Box2D joint, and b goes to the top level with its scene
    // pose and angle.
    QVERIFY(!physics::Joint_IsValid(box2dJoint));
    QVERIFY(b->isTopLevel());
    QCOMPARE(b->parentJoint(), nullptr);
    QVERIFY(near(b->scenePos(), bAt));
    QCOMPARE(b->angle(), 10.0);
}

void TestShapes::candidateLists()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 40, 40);
    RectShape *b = f.rect({100, 0}, 40, 40);
    RectShape *c = f.rect({200, 0}, 40, 40);
    RectShape *d = f.rect({300, 0}, 40, 40);
    RectShape *e = f.rect({400, 0}, 40, 40);
    a->setName("alpha");
    b->setName("Beta");
    c->setName("gamma");
    d->setName("Delta");
    e->setName("epsilon");
    Joint *ab = f.joint({50, 0}, b, a);
    Joint *bc = f.joint({150, 0}, c, b);

    // Sorted by name, capitals first; "N/A" leads.
    QCOMPARE(names(bc->parentCandidates()),
             QStringList({"N/A", "Beta", "Delta", "alpha", "epsilon"}));
    // Not the parent, nothing above it, nothing that already hangs from a joint.
    QCOMPARE(names(bc->childCandidates()), QStringList({"N/A", "Delta", "epsilon", "gamma"}));
    // Sorting compares code units, so capitalised names come before lower-case ones. For ab, Beta
    // is its own child and gamma hangs below it, so neither may become its parent.
    QCOMPARE(names(ab->parentCandidates()), QStringList({"N/A", "Delta", "alpha", "epsilon"}));
    // alpha is ab's parent and gamma already hangs from bc. That leaves Beta (the current child),
    // Delta and epsilon.
    QCOMPARE(names(ab->childCandidates()), QStringList({"N/A", "Beta", "Delta", "epsilon"}));
    // N/A stands for no body and carries id -1.
    QCOMPARE(ab->childCandidates().first(), std::make_pair(-1, QStringLiteral("N/A")));
}

void TestShapes::refusedBodyChoicesKeepTheLinks()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 40, 40);
    RectShape *b = f.rect({100, 0}, 40, 40);
    RectShape *c = f.rect({200, 0}, 40, 40);
    Joint *ab = f.joint({50, 0}, b, a);
    Joint *bc = f.joint({150, 0}, c, b);

    bc->setBodyBId(a->id()); // would close a loop
    bc->setBodyAId(c->id()); // its own child
    ab->setBodyBId(c->id()); // already hangs from another joint
    // All three writes are refused, and the links and the item tree stay as they were.
    QCOMPARE(bc->bodyAId(), b->id());
    QCOMPARE(bc->bodyBId(), c->id());
    QCOMPARE(ab->bodyBId(), b->id());
    QCOMPARE(c->parentItem(), b);
    QCOMPARE(b->parentItem(), a);

    // An id that names no body leaves the joint without that body.
    ab->setBodyAId(999);
    QCOMPARE(ab->bodyAId(), -1);
    // Without its parent body, b leaves a and becomes top-level.
    QVERIFY(b->isTopLevel());
}

void TestShapes::parentResizeCarriesChild()
{
    Fixture f;
    RectShape *parent = f.rect({0, 0}, 80, 40);
    RectShape *child = f.rect({60, 0}, 40, 20);
    Joint *j = f.joint({40, 0}, child, parent); // on the parent's right edge
    child->rotateAboutJoint(30.0);
    // This is the joint's place in the child's own coordinates, which the parent's resize must not
    // change.
    const QPointF jointInChild = j->pos();

    parent->setProperty("pWidth", 2.0f); // 160 px, left edge kept at -40
    // The joint sat on the right edge at x 40, 80 px from the left edge; doubling that to 160 from
    // -40 gives 120.
    QVERIFY2(near(j->scenePos(), {120, 0}), text(j->scenePos()));
    QVERIFY(near(j->pos(), jointInChild));
    QCOMPARE(child->angle(), 30.0);
    // The child's anchor in the parent follows the joint's new scene spot.
    QVERIFY(near(child->anchorParent(), parent->mapFromScene(j->scenePos())));

    parent->setProperty("pHeight", 1.0f); // 80 px, top edge kept at -20
    // The joint sat 20 px below the top edge at -20; doubling that to 40 gives y = 20.
    QVERIFY2(near(j->scenePos(), {120, 20}), text(j->scenePos()));
}

void TestShapes::childResizeKeepsJointOnItsSpot()
{
    Fixture f;
    RectShape *parent = f.rect({0, 0}, 80, 40);
    RectShape *child = f.rect({120, 0}, 40, 40);
    // The child is resized before the joint is made, so its geometry is no longer its base.
    child->setProperty("pWidth", 1.0f);          // spans 100..180
    Joint *j = f.joint({100, 0}, child, parent); // the child's left edge

    child->setProperty("pWidth", 0.25f); // 20 px, left edge kept
    // The joint is on the child's left edge, which stays put while the child shrinks or grows.
    QVERIFY2(near(j->scenePos(), {100, 0}), text(j->scenePos()));
    child->setProperty("pWidth", 2.0f);
    QVERIFY2(near(j->scenePos(), {100, 0}), text(j->scenePos()));

    // The parent's resize (left edge kept at -40, twice as wide) scales the joint's offset.
    parent->setProperty("pWidth", 2.0f);
    // The joint sat 140 px right of the parent's left edge at -40; doubled that is 280, so x =
    // 240.
    QVERIFY2(near(j->scenePos(), {240, 0}), text(j->scenePos()));
    // The child, now 160 by 40 px, is carried with its left edge on the joint, giving a top-left
    // corner of (240, -20).
    QVERIFY(near(child->mapToScene(child->boundingRect().topLeft()), {240, -20}));
}

void TestShapes::rotateAboutJointKeepsPivot()
{
    Fixture f;
    RectShape *parent = f.rect({0, 0}, 80, 40);
    RectShape *child = f.rect({100, 0}, 80, 40);
    Joint *j = f.joint({60, 0}, child, parent);
    QSignalSpy modified(&f.scene, &Scene::modified);
    QSignalSpy angle(child, &Shape::angleChanged);

    // The child's origin is 40 px right of the joint. Turning 90 degrees in y-down coordinates
    // swings that offset to (0, 40), so the origin lands at (60, 40).
    child->rotateAboutJoint(90.0);
    QVERIFY2(near(j->scenePos(), {60, 0}), text(j->scenePos()));
    QCOMPARE(child->angle(), 90.0);
    QVERIFY2(near(child->scenePos(), {60, 40}), text(child->scenePos()));
    // Unlike a property write, this edit emits angleChanged once and marks the scene modified
    // once.
    QCOMPARE(angle.count(), 1);
    QCOMPARE(modified.count(), 1);

    // Without a parent joint the body turns about its own origin.
    parent->rotateTo(45.0, true);
    // The parent turns about its own origin, which stays at (0, 0).
    QVERIFY(near(parent->scenePos(), {0, 0}));
    // The child is carried by its parent's 45 degree turn, so its scene angle becomes 90 + 45.
    QCOMPARE(child->angle(), 135.0);
}

void TestShapes::jointSettingsReachBox2D()
{
    Fixture f;
    RectShape *a = f.rect({0, 0}, 80, 40);
    RectShape *b = f.rect({100, 0}, 80, 40);
    Joint *j = f.joint({40, 0}, b, a);
    j->setProperty("lowerAngle", -45.0f);
    j->setProperty("upperAngle", 90.0f);
    j->setProperty("enableLimit", true);
    j->setProperty("maxMotorTorque", 12.0f);
    j->setProperty("enableMotor", false);
    // The joint settings reach Box2D with a sync of the child body b.
    b->syncToWorld();

    const physics::JointId id = j->jointId();
    // Limits are converted to radians without a sign change: -45 degrees is -π/4 and 90 degrees is
    // π/2.
    QVERIFY(std::abs(physics::RevoluteJoint_GetLowerLimit(id) - float(-std::numbers::pi / 4))
            < 1e-6f);
    QVERIFY(std::abs(physics::RevoluteJoint_GetUpperLimit(id) - float(std::numbers::pi / 2))
            < 1e-6f);
    QVERIFY(physics::RevoluteJoint_IsLimitEnabled(id));
    QVERIFY(!physics::RevoluteJoint_IsMotorEnabled(id));
    QCOMPARE(physics::RevoluteJoint_GetMaxMotorTorque(id), 12.0f);
    // Anchors: 40 px right of a's origin, 60 px left of b's, y flipped into metres.
    QCOMPARE(physics::Joint_GetLocalAnchorA(id).x, 0.5f);
    QCOMPARE(physics::Joint_GetLocalAnchorB(id).x, -0.75f);
    QCOMPARE(physics::Joint_GetLocalAnchorB(id).y, 0.0f);

    // The full limits go through too.
    j->setProperty("lowerAngle", -178.2f);
    j->setProperty("upperAngle", 178.2f);
    j->syncToWorld();
    // 178.2 degrees is about 3.11 rad, so the full upper limit reaches Box2D.
    QVERIFY(physics::RevoluteJoint_GetUpperLimit(id) > 3.1f);
}

QTEST_MAIN(TestShapes)
#include "tst_shapes.moc"
