/*
 * Tests the physics layer's checks on its inputs and ids: which material values, hull points,
 * joint limits and sizes it refuses, and how bodies, shapes, joints and worlds become invalid.
 * Each case builds a throwaway world through BoxWorld, calls the physics functions and compares
 * their boolean results and getters with the expected columns. A refused setter must leave the
 * previous value readable, and a refused definition must make the create call return an id that
 * tests as invalid. Stale ids must stay invalid after their slots are reused.
 */
#include "scene/physics.h"

#include <QList>
#include <QTest>

#include <limits>
#include <numbers>

using physics::Vec2;

// QTest columns and QFETCH need the type registered as a metatype, so hulls_data can store point
// lists.
Q_DECLARE_METATYPE(QList<Vec2>)

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Multiplies degrees into radians, so 90 * kDeg is a quarter turn in the joint-limit rows.
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// A world with one dynamic box body, torn down with the fixture.
struct BoxWorld
{
    // Builds the world, one dynamic body and one box polygon shape on it with default material, so
    // each test starts from known default values.
    BoxWorld()
    {
        world = physics::World_Create();
        physics::BodyDef def = physics::defaultBodyDef();
        def.type = physics::BodyType::Dynamic;
        body = physics::Body_Create(world, def);
        shape = physics::Shape_CreatePolygon(body, physics::defaultShapeDef(),
                                             physics::MakeBox(0.5f, 0.25f));
    }
    // Destroying the world is the only teardown; worldIdsTurnInvalid shows it also invalidates
    // every body made in it, so bodies from addBody need no separate cleanup.
    ~BoxWorld() { physics::World_Destroy(world); }

    // Adds a body with the default type at the given position to the same world, for tests that
    // need a second body or a fresh one to attach a shape to.
    physics::BodyId addBody(Vec2 position)
    {
        physics::BodyDef def = physics::defaultBodyDef();
        def.position = position;
        return physics::Body_Create(world, def);
    }

    physics::WorldId world;
    physics::BodyId body;
    physics::ShapeId shape;
};

} // namespace

// Each data-driven slot runs once per row of its _data function, and every row builds its own
// BoxWorld.
class TestPhysics : public QObject
{
    Q_OBJECT

private slots:
    void materialRefusals_data();
    void materialRefusals();
    void hulls_data();
    void hulls();
    void jointLimits_data();
    void jointLimits();
    void boxAndCircleSizes_data();
    void boxAndCircleSizes();
    void anchorRebuildKeepsSettings();
    void destroyedBodyTakesItsJoint();
    void worldIdsTurnInvalid();
};

void TestPhysics::materialRefusals_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("accepted");
    // Zero is accepted for density, friction and restitution alike; only negative and non-finite
    // values are refused.
    QTest::newRow("zero") << 0.0f << true;
    QTest::newRow("positive") << 2.5f << true;
    QTest::newRow("negative") << -0.1f << false;
    QTest::newRow("NaN") << kNaN << false;
    QTest::newRow("+inf") << kInf << false;
    QTest::newRow("-inf") << -kInf << false;
}

void TestPhysics::materialRefusals()
{
    QFETCH(float, value);
    QFETCH(bool, accepted);
    BoxWorld w;
    QVERIFY(physics::Shape_IsValid(w.shape));
    // The same value goes through all three setters, so one row checks that each setter applies
    // the same acceptance rule.
    QCOMPARE(physics::Shape_SetDensity(w.shape, value), accepted);
    QCOMPARE(physics::Shape_SetFriction(w.shape, value), accepted);
    QCOMPARE(physics::Shape_SetRestitution(w.shape, value), accepted);
    // A refused value leaves the old one in place.
    const physics::ShapeDef defaults = physics::defaultShapeDef();
    // With a refused row, the getter must still report defaultShapeDef's value, because BoxWorld
    // made the shape from those defaults.
    QCOMPARE(physics::Shape_GetDensity(w.shape), accepted ? value : defaults.density);
    QCOMPARE(physics::Shape_GetFriction(w.shape), accepted ? value : defaults.friction);
    QCOMPARE(physics::Shape_GetRestitution(w.shape), accepted ? value : defaults.restitution);

    // The same values in a definition decide whether a shape can be made at all.
    physics::ShapeDef def = physics::defaultShapeDef();
    def.friction = value;
    // A second body takes the new circle, so the box on w.body keeps its shape unchanged.
    const physics::BodyId other = w.addBody({3.0f, 0.0f});
    // Only friction differs from the defaults here, so the create call's validity depends on that
    // one value.
    QCOMPARE(physics::Shape_IsValid(physics::Shape_CreateCircle(other, def, {}, 0.5f)), accepted);
}

void TestPhysics::hulls_data()
{
    QTest::addColumn<QList<Vec2>>("points");
    QTest::addColumn<int>("count");
    QTest::newRow("triangle") << QList<Vec2>{{0, 0}, {1, 0}, {0, 1}} << 3;
    QTest::newRow("square, inner point dropped")
        << QList<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}} << 4;
    // Fewer than three points cannot form a hull, so the count is 0 and no polygon or shape can
    // come from it.
    QTest::newRow("two points") << QList<Vec2>{{0, 0}, {1, 0}} << 0;
    QTest::newRow("three collinear") << QList<Vec2>{{0, 0}, {1, 1}, {2, 2}} << 0;
    // Removing the repeated corner leaves two distinct points, which counts as degenerate just
    // like the two-point row.
    QTest::newRow("duplicate leaves two") << QList<Vec2>{{0, 0}, {1, 0}, {1, 0}} << 0;
    // Here the repeat still leaves four distinct corners, so the duplicate is dropped rather than
    // failing the hull.
    QTest::newRow("duplicate of a square corner")
        << QList<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1}} << 4;
    // Of these nine points, (0,0) and (2,0) lie on edges through (1,-1), leaving seven corners,
    // yet the row expects 0; the refusal therefore comes from the number of input points, not from
    // the size of the hull.
    QTest::newRow("nine points") << QList<Vec2>{{0, 0}, {2, 0},  {3, 1},  {3, 2}, {2, 3},
                                                {0, 3}, {-1, 2}, {-1, 1}, {1, -1}}
                                 << 0;
    // Eight points, all of them corners, give a hull of 8, the largest count these rows accept.
    QTest::newRow("eight points") << QList<Vec2>{{0, 0}, {2, 0}, {3, 1},  {3, 2},
                                                 {2, 3}, {0, 3}, {-1, 2}, {-1, 1}}
                                  << 8;
    // One non-finite coordinate is enough to refuse the whole hull.
    QTest::newRow("NaN point") << QList<Vec2>{{0, 0}, {1, 0}, {kNaN, 1}} << 0;
}

void TestPhysics::hulls()
{
    QFETCH(QList<Vec2>, points);
    QFETCH(int, count);
    // An empty hull is signalled by count 0, not by a separate flag, and MakePolygon keeps that
    // count.
    const physics::Hull hull = physics::ComputeHull(points.constData(), int(points.size()));
    QCOMPARE(hull.count, count);
    const physics::Polygon polygon = physics::MakePolygon(hull, 0.0f);
    QCOMPARE(polygon.count, count);

    // Only a valid hull becomes a shape.
    BoxWorld w;
    const physics::BodyId body = w.addBody({});
    const physics::ShapeId shape =
        physics::Shape_CreatePolygon(body, physics::defaultShapeDef(), polygon);
    QCOMPARE(physics::Shape_IsValid(shape), count > 0);
    // A degenerate polygon is refused both when creating a shape and when replacing the polygon of
    // the existing box shape.
    QCOMPARE(physics::Shape_SetPolygon(w.shape, polygon), count > 0);
}

void TestPhysics::jointLimits_data()
{
    QTest::addColumn<float>("lower");
    QTest::addColumn<float>("upper");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("symmetric") << -90 * kDeg << 90 * kDeg << true;
    QTest::newRow("equal") << 0.3f << 0.3f << true;
    // Both ends exactly at ±kMaxJointLimit are accepted, so the bound is inclusive.
    QTest::newRow("widest") << -physics::kMaxJointLimit << physics::kMaxJointLimit << true;
    // 179 degrees in radians lies beyond kMaxJointLimit, so either end past the bound makes the
    // pair invalid.
    QTest::newRow("lower beyond -178.2") << -179 * kDeg << 0.0f << false;
    QTest::newRow("upper beyond 178.2") << 0.0f << 179 * kDeg << false;
    // Equal ends are allowed, as the "equal" row shows, but a lower end above the upper end is
    // not.
    QTest::newRow("lower above upper") << 0.5f << 0.25f << false;
    QTest::newRow("NaN") << kNaN << 0.0f << false;
    QTest::newRow("inf") << 0.0f << kInf << false;
}

void TestPhysics::jointLimits()
{
    QFETCH(float, lower);
    QFETCH(float, upper);
    QFETCH(bool, accepted);
    QCOMPARE(physics::isValidLimits(lower, upper), accepted);

    BoxWorld w;
    physics::RevoluteJointDef def = physics::defaultRevoluteJointDef();
    def.bodyA = w.addBody({});
    def.bodyB = w.body;
    const physics::JointId joint = physics::RevoluteJoint_Create(w.world, def);
    QVERIFY(physics::Joint_IsValid(joint));
    // Known limits are set first, so a refused call can be told apart from one that changed
    // nothing; the getters must then still read ±0.1.
    QVERIFY(physics::RevoluteJoint_SetLimits(joint, -0.1f, 0.1f));
    QCOMPARE(physics::RevoluteJoint_SetLimits(joint, lower, upper), accepted);
    QCOMPARE(physics::RevoluteJoint_GetLowerLimit(joint), accepted ? lower : -0.1f);
    QCOMPARE(physics::RevoluteJoint_GetUpperLimit(joint), accepted ? upper : 0.1f);

    // The same pair is then given in the definition, where a bad pair must make creation fail
    // instead of being clamped.
    def.lowerAngle = lower;
    def.upperAngle = upper;
    QCOMPARE(physics::Joint_IsValid(physics::RevoluteJoint_Create(w.world, def)), accepted);
}

void TestPhysics::boxAndCircleSizes_data()
{
    QTest::addColumn<float>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("positive") << 0.5f << true;
    // Zero is refused for box and circle sizes, unlike zero density or friction.
    QTest::newRow("zero") << 0.0f << false;
    QTest::newRow("negative") << -0.5f << false;
    QTest::newRow("NaN") << kNaN << false;
}

void TestPhysics::boxAndCircleSizes()
{
    QFETCH(float, size);
    QFETCH(bool, accepted);
    // The size is tried in each box dimension; an invalid box is reported through count 0, as with
    // hulls.
    QCOMPARE(physics::MakeBox(size, 1.0f).count > 0, accepted);
    QCOMPARE(physics::MakeBox(1.0f, size).count > 0, accepted);

    BoxWorld w;
    const physics::BodyId body = w.addBody({});
    const physics::ShapeId circle =
        physics::Shape_CreateCircle(body, physics::defaultShapeDef(), {}, size);
    QCOMPARE(physics::Shape_IsValid(circle), accepted);

    const physics::ShapeId good =
        physics::Shape_CreateCircle(w.addBody({}), physics::defaultShapeDef(), {}, 1.0f);
    // Resizing an existing circle follows the same rule, and a refused radius keeps 1.0.
    QCOMPARE(physics::Shape_SetCircle(good, {}, size), accepted);
    QCOMPARE(physics::Shape_GetCircleRadius(good), accepted ? size : 1.0f);
}

void TestPhysics::anchorRebuildKeepsSettings()
{
    BoxWorld w;
    physics::RevoluteJointDef def = physics::defaultRevoluteJointDef();
    def.bodyA = w.addBody({0.0f, 2.0f});
    def.bodyB = w.body;
    const physics::JointId joint = physics::RevoluteJoint_Create(w.world, def);
    // Limits and motor are set before the anchors move, so the checks below show that changing
    // anchors keeps them.
    QVERIFY(physics::RevoluteJoint_SetLimits(joint, -0.5f, 0.75f));
    physics::RevoluteJoint_EnableLimit(joint, true);
    QVERIFY(physics::RevoluteJoint_SetMaxMotorTorque(joint, 12.0f));
    physics::RevoluteJoint_EnableMotor(joint, true);

    // Both anchor setters must leave the same joint id valid, rather than handing back a new
    // joint.
    QVERIFY(physics::Joint_SetLocalAnchorA(joint, {0.25f, -1.0f}));
    QVERIFY(physics::Joint_SetLocalAnchorB(joint, {0.5f, 0.125f}));
    QVERIFY(physics::Joint_IsValid(joint));
    QCOMPARE(physics::Joint_GetLocalAnchorA(joint).x, 0.25f);
    QCOMPARE(physics::Joint_GetLocalAnchorA(joint).y, -1.0f);
    QCOMPARE(physics::Joint_GetLocalAnchorB(joint).x, 0.5f);
    QCOMPARE(physics::Joint_GetLocalAnchorB(joint).y, 0.125f);
    QCOMPARE(physics::RevoluteJoint_GetLowerLimit(joint), -0.5f);
    QCOMPARE(physics::RevoluteJoint_GetUpperLimit(joint), 0.75f);
    QVERIFY(physics::RevoluteJoint_IsLimitEnabled(joint));
    QCOMPARE(physics::RevoluteJoint_GetMaxMotorTorque(joint), 12.0f);
    QVERIFY(physics::RevoluteJoint_IsMotorEnabled(joint));

    // A non-finite anchor is refused and the x value of 0.25 set earlier stays.
    QVERIFY(!physics::Joint_SetLocalAnchorA(joint, {kNaN, 0.0f}));
    QCOMPARE(physics::Joint_GetLocalAnchorA(joint).x, 0.25f);
}

void TestPhysics::destroyedBodyTakesItsJoint()
{
    BoxWorld w;
    physics::RevoluteJointDef def = physics::defaultRevoluteJointDef();
    def.bodyA = w.addBody({});
    def.bodyB = w.body;
    const physics::JointId joint = physics::RevoluteJoint_Create(w.world, def);
    QVERIFY(physics::Joint_IsValid(joint));

    // Destroying a body also destroys its shapes and the joints attached to it, but not the
    // joint's other body.
    physics::Body_Destroy(w.body);
    QVERIFY(!physics::Body_IsValid(w.body));
    QVERIFY(!physics::Shape_IsValid(w.shape));
    QVERIFY(!physics::Joint_IsValid(joint));
    QVERIFY(physics::Body_IsValid(def.bodyA));
    // Stale ids are refused, not followed.
    QVERIFY(!physics::RevoluteJoint_SetLimits(joint, 0.0f, 0.1f));
    QVERIFY(!physics::Shape_SetDensity(w.shape, 1.0f));
    // Destroy calls on ids that are already stale are expected to do nothing and must not disturb
    // other objects.
    physics::Joint_Destroy(joint);
    physics::Body_Destroy(w.body);
    // A definition that still names the destroyed body makes joint creation fail.
    QVERIFY(!physics::Joint_IsValid(physics::RevoluteJoint_Create(w.world, def)));

    // New objects take the freed places; the old ids still reach none of them.
    def.bodyB = w.addBody({1.0f, 0.0f});
    const physics::ShapeId circle =
        physics::Shape_CreateCircle(def.bodyB, physics::defaultShapeDef(), {}, 0.5f);
    const physics::JointId rejoined = physics::RevoluteJoint_Create(w.world, def);
    // The new body, shape and joint take the same indices as the destroyed ones, yet the old ids
    // stay invalid, so an id must carry more than its index.
    QCOMPARE(def.bodyB.index, w.body.index);
    QCOMPARE(circle.index, w.shape.index);
    QCOMPARE(rejoined.index, joint.index);
    QVERIFY(physics::Body_IsValid(def.bodyB) && physics::Shape_IsValid(circle)
            && physics::Joint_IsValid(rejoined));
    QVERIFY(!physics::Body_IsValid(w.body));
    QVERIFY(!physics::Shape_IsValid(w.shape));
    QVERIFY(!physics::Joint_IsValid(joint));
    // Destroying through the stale ids must leave the new objects that share their indices alive.
    physics::Joint_Destroy(joint);
    physics::Body_Destroy(w.body);
    QVERIFY(physics::Joint_IsValid(rejoined));
    QVERIFY(physics::Body_IsValid(def.bodyB));
}

void TestPhysics::worldIdsTurnInvalid()
{
    const physics::WorldId world = physics::World_Create();
    QVERIFY(physics::World_IsValid(world));
    // A new world starts with gravity (0, -10).
    const Vec2 gravity = physics::World_GetGravity(world);
    QCOMPARE(gravity.x, 0.0f);
    QCOMPARE(gravity.y, -10.0f);
    const physics::BodyId body = physics::Body_Create(world, physics::defaultBodyDef());
    QVERIFY(physics::Body_IsValid(body));

    physics::World_Destroy(world);
    QVERIFY(!physics::World_IsValid(world));
    QVERIFY(!physics::Body_IsValid(body));
    // Creating a body in a destroyed world returns an invalid id instead of reaching a freed
    // world.
    QVERIFY(!physics::Body_IsValid(physics::Body_Create(world, physics::defaultBodyDef())));

    // A new world may reuse the slot; the old id still does not reach it.
    const physics::WorldId next = physics::World_Create();
    QVERIFY(physics::World_IsValid(next));
    QVERIFY(!physics::World_IsValid(world));
    QVERIFY(!physics::Body_IsValid(body));
    physics::World_Destroy(next);
    physics::World_Destroy(next); // a second destroy is harmless
    // A default-constructed WorldId never names a live world.
    QVERIFY(!physics::World_IsValid(physics::WorldId{}));
}

QTEST_MAIN(TestPhysics)
#include "tst_physics.moc"
