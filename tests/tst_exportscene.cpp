/*
 * Tests describeScene, which turns a scene into one JSON text plus lists of Python source
 * fragments: observed bindings, locals and values, action code and declarations. Each test builds
 * a small scene in metres with the shared builders and describes it. It then checks exact
 * substrings of the JSON, whose tabs and line breaks are part of the output, or fields of the
 * parsed object. Golden files under tests/data/export hold the full text for the example scene and
 * a fixture snippet. The polygon tests also call decomposeConvex and polygonPieces directly to see
 * how outlines become convex pieces.
 */
#include "export/polygonpieces.h"
#include "export/scenedescription.h"
#include "scene/polygondecomposition.h"
#include "scene/proxyobject.h"
#include "tst_exportscenes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace exportscenes;

namespace {

// Returns the golden file's text, or an empty string if it cannot be opened, so a missing file
// shows up as a failed comparison.
QString golden(const QString &name)
{
    QFile file(QStringLiteral(QORV_SOURCE_DIR "/tests/data/export/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Logs a parse error but still returns the document's object, which is then empty, so lookups that
// follow find nothing.
QJsonObject parsed(const SceneDescription &d)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(d.json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "invalid JSON:" << error.errorString();
    return doc.object();
}

// The comment line that opens the code of each action, in action order.
QStringList actionHeads(const SceneDescription &d)
{
    QStringList heads;
    // Only comment lines start with "# ", one per action, so this picks each action's opening
    // line.
    for (const QString &line : d.actionCode)
        if (line.startsWith(QLatin1String("# ")))
            heads.append(line);
    return heads;
}

// Shoelace sum without the halving, so twice the signed area, positive for counter-clockwise
// points with y up. The modulo wraps the last point back to the first. For (0,0), (1,0), (1,1),
// (0,1) the terms are 0, 1, 1, 0, giving 2.
double signedArea(const QJsonArray &points)
{
    double sum = 0.0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QJsonArray a = points[i].toArray();
        const QJsonArray b = points[(i + 1) % points.size()].toArray();
        sum += a[0].toDouble() * b[1].toDouble() - b[0].toDouble() * a[1].toDouble();
    }
    return sum;
}

} // namespace

class TestExportScene : public QObject
{
    Q_OBJECT

private slots:
    void example();
    void polygonFixture();
    void emptyScene();
    void observationEntries();
    void actionEntries();
    void jointBounds_data();
    void jointBounds();
    void idOrder();
    void jointWithoutBody();
    void polygonOrientation();
    void nonSimplePolygon();
    void dampingAndWorldSettings();
};

// body_1 keeps position and angle, because buildExampleScene clears its velocity observations. The
// static body_2 adds only a declaration.
void TestExportScene::example()
{
    Scene scene;
    buildExampleScene(scene);
    const SceneDescription d = describeScene(&scene);

    QCOMPARE(d.json, golden(QStringLiteral("example_scene.json")));
    QCOMPARE(d.observedBindings,
             QStringList({"_view(ue.body_1.position), _reader(ue.body_1, \"angle\"),"}));
    QCOMPARE(d.observedLocals, QStringList({"body_1_position, body_1_angle,"}));
    QCOMPARE(d.observedValues,
             QStringList({"_x(body_1_position), _y(body_1_position), body_1_angle(),"}));
    QCOMPARE(d.actuatedBindings,
             QStringList({"ue.body_1.ApplyForceToCenter, _reader(ue.body_1, \"angle\"),"}));
    // The single x force maps a[0] from [-1, 1] onto [-10, 10] as -10 + 10 × (a + 1). It is then
    // rotated by the body's current angle, so it pushes along the body's own axis.
    QCOMPARE(d.actionCode,
             QStringList({"# body_1: force along its own x axis",
                          "force = -10.0 + 10.0 * (a[0] + 1.0)", "angle = body_1_angle()",
                          "body_1_push((force * _cos(angle), force * _sin(angle)), True)"}));
    QCOMPARE(d.declarations,
             QStringList({"self.ue.body_1: b2Body = None", "self.ue.body_2: b2Body = None"}));
}

void TestExportScene::polygonFixture()
{
    Scene scene;
    PolygonShape *triangle = addPolygon(scene, QStringLiteral("body_1"), 0.0, 0.0,
                                        {{0.0, -0.5}, {-0.5, 0.5}, {0.5, 0.5}});
    triangle->setFriction(0.5f);
    const SceneDescription d = describeScene(&scene);
    const QString snippet = golden(QStringLiteral("polygon_fixture.txt"));
    // QString::contains is true for an empty string, so without this check an unread golden file
    // would pass.
    QVERIFY(!snippet.isEmpty());
    QVERIFY2(d.json.contains(snippet), qPrintable(d.json));
}

void TestExportScene::emptyScene()
{
    Scene scene;
    const SceneDescription d = describeScene(&scene);
    // Exact fragments with their tabs show that empty arrays and a zero action count are still
    // written, not omitted.
    for (const char *line :
         {"\n\t\"obs\": [],\n", "\n\t\t\"act_bounds\": []\n", "\n\t\"num_actions\": 0,\n",
          "\n\t\"bodies\": [],\n", "\n\t\"joints\": []\n}"})
        QVERIFY2(d.json.contains(QLatin1String(line)), line);
    QVERIFY(d.observedBindings.isEmpty() && d.observedValues.isEmpty() && d.actionCode.isEmpty()
            && d.declarations.isEmpty());
}

void TestExportScene::observationEntries()
{
    Scene scene;
    RectShape *only = addRect(scene, QStringLiteral("only_x"), 0.0, 0.0, 1.0, 1.0);
    // Clears every body observation first, then turns back on only the x position.
    setFlags(only, kBodyObservations, false);
    only->setProperty("obsPosX", true);
    RectShape *wall = addRect(scene, QStringLiteral("wall"), 0.0, -1.0, 1.0, 1.0, false);
    wall->setProperty("actForceX", true);
    RectShape *velY = addRect(scene, QStringLiteral("vel_y"), 2.0, 0.0, 1.0, 1.0);
    setFlags(velY, kBodyObservations, false);
    setFlags(velY, {QStringLiteral("obsLinVelY"), QStringLiteral("obsAngVel")}, true);

    const SceneDescription d = describeScene(&scene);
    // Three entries, in body order: only_x's x position, then vel_y's y velocity and spin. The
    // wall contributes none.
    QVERIFY(d.json.contains(
        QLatin1String("\"obs\": [\n\t\t[-62.5, 62.5],\n\t\t[-100, 100],\n\t\t[-100, 100]\n\t]")));
    QCOMPARE(
        d.observedBindings,
        QStringList({"_view(ue.only_x.position),",
                     "_view(ue.vel_y.linearVelocity), _reader(ue.vel_y, \"angularVelocity\"),"}));
    // Locals line up with bindings: a _view binding yields a vector local read through _x or _y,
    // and a _reader yields a callable.
    QCOMPARE(d.observedLocals, QStringList({"only_x_position,", "vel_y_velocity, vel_y_spin,"}));
    QCOMPARE(d.observedValues,
             QStringList({"_x(only_x_position),", "_y(vel_y_velocity), vel_y_spin(),"}));
    // The static wall observes nothing but still acts.
    QCOMPARE(actionHeads(d), QStringList({"# wall: force along its own x axis"}));
    // The wall's force is the only action, so the count is 1.
    QCOMPARE(parsed(d)["num_actions"].toInt(), 1);
}

void TestExportScene::actionEntries()
{
    Scene scene;
    RectShape *box = addRect(scene, QStringLiteral("box"), 0.0, 0.0, 1.0, 1.0);
    setFlags(
        box,
        {QStringLiteral("actForceX"), QStringLiteral("actForceY"), QStringLiteral("actTorque")},
        true);
    box->setProperty("actMinForceY", -2.5f);
    box->setProperty("actMaxTorque", 0.3f);
    const SceneDescription d = describeScene(&scene);

    // Bounds not set here stay [-1, 1]; the y force gets min -2.5 and the torque gets max 0.3.
    QVERIFY(d.json.contains(QLatin1String(
        "\"act_bounds\": [\n\t\t\t[-1, 1],\n\t\t\t[-2.5, 1],\n\t\t\t[-1, 0.3]\n\t\t]")));
    QCOMPARE(actionHeads(d), QStringList({"# box: force along its own x axis",
                                          "# box: force along its own y axis", "# box: torque"}));
    // The literals are the numbers the JSON holds: 0.3, not the single-precision value.
    QVERIFY(d.actionCode.contains(QStringLiteral("force = -2.5 + 1.75 * (a[1] + 1.0)")));
    QVERIFY(d.actionCode.contains(QStringLiteral("box_twist(-1.0 + 0.65 * (a[2] + 1.0), True)")));
    QVERIFY(d.json.contains(QLatin1String("\"num_actions\": 3,")));
}

void TestExportScene::jointBounds_data()
{
    QTest::addColumn<bool>("limit");
    QTest::addColumn<QString>("angleBounds");

    // Without a limit, the angle observation spans [-pi, pi].
    QTest::newRow("no limit") << false << QStringLiteral("[-3.141592653589793, 3.141592653589793]");
    // Single-precision limits, widened to double.
    QTest::newRow("limit") << true << QStringLiteral("[-0.7853981852531433, 1.5707963705062866]");
}

void TestExportScene::jointBounds()
{
    QFETCH(bool, limit);
    QFETCH(QString, angleBounds);

    Scene scene;
    RectShape *base = addRect(scene, QStringLiteral("base"), 0.0, 0.0, 1.0, 1.0, false);
    setFlags(base, kBodyObservations, false);
    RectShape *arm = addRect(scene, QStringLiteral("arm"), 1.0, 0.0, 1.0, 0.25);
    setFlags(arm, kBodyObservations, false);
    Joint *joint = addJoint(scene, QStringLiteral("hinge"), 0.5, 0.0, arm, base);
    // A first describe before the edits, so the second one below has to pick up the changed item.
    describeScene(&scene);
    // Edited after the last export: the bounds must follow the item, not Box2D's old values.
    joint->setLowerAngle(-45.0f);
    joint->setUpperAngle(90.0f);
    joint->setProperty("enableLimit", limit);
    joint->setProperty("actMinMotorSpeed", -2.0f);
    joint->setProperty("actMaxMotorSpeed", 2.0f);

    const SceneDescription d = describeScene(&scene);
    // The angle entry comes first, then [-10, 10] for the speed, in the same order as
    // observedValues.
    QVERIFY2(
        d.json.contains(QStringLiteral("\"obs\": [\n\t\t%1,\n\t\t[-10, 10]\n\t]").arg(angleBounds)),
        qPrintable(d.json));
    QCOMPARE(d.observedValues, QStringList({"hinge_angle(), hinge_speed(),"}));
    QCOMPARE(d.actionCode,
             QStringList({"# hinge: motor speed", "hinge_motor_speed(-2.0 + 2.0 * (a[0] + 1.0))"}));

    const QJsonObject json = parsed(d);
    const QJsonObject meta = json["joints"][0]["meta"].toObject();
    // The joint was added with arm first and base second, yet meta lists base as bodyA and arm as
    // bodyB.
    QCOMPARE(meta["bodyA"].toString(), QStringLiteral("base"));
    QCOMPARE(meta["bodyB"].toString(), QStringLiteral("arm"));
    const QJsonObject data = json["joints"][0]["data"].toObject();
    QCOMPARE(data["anchor"].toArray(), QJsonArray({0.5, 0}));
    QCOMPARE(data["enableLimit"].toBool(), limit);
    QCOMPARE(data["enableMotor"].toBool(), true);
    // No torque was set on this joint, so 100 is the value written by default.
    QCOMPARE(data["maxMotorTorque"].toDouble(), 100.0);
    // Compared in float because the limit is kept in single precision: 90 degrees is about
    // 1.5707964 rad.
    QCOMPARE(float(data["upperAngle"].toDouble()), float(90.0 * M_PI / 180.0));
    QCOMPARE(d.declarations.last(), QStringLiteral("self.ue.hinge: b2RevoluteJoint = None"));
}

void TestExportScene::idOrder()
{
    Scene scene;
    RectShape *first = addRect(scene, QStringLiteral("first"), 0.0, 0.0, 1.0, 1.0);
    RectShape *second = addRect(scene, QStringLiteral("second"), 2.0, 0.0, 1.0, 1.0);
    first->setZValue(5.0); // on top, so listed first by the scene
    second->setZValue(-5.0);
    // Declarations and bodies come out as first, then second, and bodies[1] is the one created at
    // x = 2.
    const SceneDescription d = describeScene(&scene);
    QCOMPARE(d.declarations,
             QStringList({"self.ue.first: b2Body = None", "self.ue.second: b2Body = None"}));
    const QJsonArray bodies = parsed(d)["bodies"].toArray();
    QCOMPARE(bodies[0]["meta"]["name"].toString(), QStringLiteral("first"));
    QCOMPARE(bodies[1]["data"]["body"]["position"].toArray(), QJsonArray({2, 0}));
}

void TestExportScene::jointWithoutBody()
{
    Scene scene;
    RectShape *base = addRect(scene, QStringLiteral("base"), 0.0, 0.0, 1.0, 1.0, false);
    RectShape *arm = addRect(scene, QStringLiteral("arm"), 1.0, 0.0, 1.0, 0.25);
    RectShape *tip = addRect(scene, QStringLiteral("tip"), 2.0, 0.0, 1.0, 0.25);
    addJoint(scene, QStringLiteral("kept"), 0.5, 0.0, arm, base);
    Joint *orphan = addJoint(scene, QStringLiteral("orphan"), 1.5, 0.0, tip, arm);
    // Clearing body A's id makes the joint incomplete, which has to drop it from every output.
    orphan->setBodyAId(-1);
    QVERIFY(!orphan->hasBothBodies());

    const SceneDescription d = describeScene(&scene);
    const QJsonObject json = parsed(d);
    QCOMPARE(json["joints"].toArray().size(), 1);
    QCOMPARE(json["joints"][0]["meta"]["name"].toString(), QStringLiteral("kept"));
    // Two dynamic bodies with six values each, then the kept joint's angle and speed.
    QCOMPARE(d.observedValues.join(QLatin1Char(' ')).count(QLatin1Char(',')), 14);
    QCOMPARE(actionHeads(d), QStringList({"# kept: motor speed"}));
    QCOMPARE(json["num_actions"].toInt(), 1);
    QVERIFY(!d.json.contains(QLatin1String("orphan")));
    QCOMPARE(describedObjects(&scene).joints.size(), 1);
}

void TestExportScene::polygonOrientation()
{
    Scene scene;
    // Counter-clockwise in metres (y up) is a negative sum in pixels: written reversed.
    addPolygon(scene, QStringLiteral("ccw"), 0.0, 0.0,
               {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}});
    addPolygon(scene, QStringLiteral("cw"), 3.0, 0.0,
               {{-0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}});
    const QJsonArray bodies = parsed(describeScene(&scene))["bodies"].toArray();

    // The ccw square is stored in orig_vertices with its points reversed, while cw keeps its input
    // order.
    const QJsonArray reversed = bodies[0]["data"]["fixture"]["orig_vertices"].toArray();
    QCOMPARE(reversed, QJsonArray({QJsonArray{-0.5, 0.5}, QJsonArray{0.5, 0.5},
                                   QJsonArray{0.5, -0.5}, QJsonArray{-0.5, -0.5}}));
    const QJsonArray kept = bodies[1]["data"]["fixture"]["orig_vertices"].toArray();
    QCOMPARE(kept, QJsonArray({QJsonArray{-0.5, -0.5}, QJsonArray{-0.5, 0.5}, QJsonArray{0.5, 0.5},
                               QJsonArray{0.5, -0.5}}));
    // Whatever the input winding, every convex piece under "vertices" must have a negative sum.
    for (const QJsonValue &body : bodies) {
        for (const QJsonValue &piece : body["data"]["fixture"]["vertices"].toArray())
            QVERIFY(signedArea(piece.toArray()) < 0.0); // clockwise with y up
    }
}

void TestExportScene::nonSimplePolygon()
{
    // A self-intersecting outline: clipping stops early and leaves a piece of nine points,
    // too many for pybox2d.
    const QPolygonF star{{-6, 42}, {-7, 53},   {66, -46}, {-86, 10},  {49, -6}, {-7, -62},
                         {2, -54}, {-90, -58}, {-66, 4},  {-79, -21}, {-80, 2}, {-54, -42}};
    QPolygonF copy = star;
    // A copy is passed, so star stays as given for polygonPieces below.
    const QList<QPolygonF> raw = decomposeConvex(copy);
    QVERIFY(
        std::any_of(raw.cbegin(), raw.cend(), [](const QPolygonF &p) { return !isValidPiece(p); }));

    // Where raw decomposition gave an invalid piece, polygonPieces must return only valid pieces
    // of at most 8 points.
    const QList<QPolygonF> pieces = polygonPieces(star);
    QVERIFY(!pieces.isEmpty());
    for (const QPolygonF &piece : pieces) {
        QVERIFY(isValidPiece(piece));
        QVERIFY(piece.size() <= 8);
    }

    // Collinear outline points give triangles without area, which are dropped.
    const QPolygonF flat{{0, 0}, {40, 0}, {80, 0}, {80, 40}, {0, 40}};
    for (const QPolygonF &piece : polygonPieces(flat))
        QVERIFY(isValidPiece(piece));

    Scene scene;
    QList<QPointF> metres;
    // The outline is given in pixels, so it is converted to metres for addPolygon.
    for (const QPointF &p : std::as_const(star))
        metres << units::toWorld(p);
    PolygonShape *body = addPolygon(scene, QStringLiteral("star"), 0.0, 0.0, metres);
    const QJsonArray written =
        parsed(describeScene(&scene))["bodies"][0]["data"]["fixture"]["vertices"].toArray();
    // The exported fixture holds exactly the pieces polygonPieces makes from the body's stored
    // polygon.
    QCOMPARE(written.size(), polygonPieces(body->polygon()).size());
    for (const QJsonValue &piece : written)
        QVERIFY(piece.toArray().size() <= 8);
}

// A body's own damping adds to the world's; the other world settings go out as set.
void TestExportScene::dampingAndWorldSettings()
{
    Scene scene;
    buildExampleScene(scene);
    scene.proxy()->setGloLinDamp(0.25f);
    scene.proxy()->setGloAngDamp(1.0f);
    // Both settings are written exactly as set: timeStep 120 and 6 velocity iterations.
    scene.proxy()->setTimeStep(120.0f);
    scene.proxy()->setVelIters(6);
    // The body with id 0 gets its own linear damping of 0.5, and bodies[0] below must be that
    // body.
    auto *body = static_cast<Shape *>(scene.findObject(0));
    body->setLinDamp(0.5f);
    const QJsonObject root = QJsonDocument::fromJson(describeScene(&scene).json.toUtf8()).object();
    const QJsonObject world = root.value("world").toObject();
    QCOMPARE(world.value("timeStep").toDouble(), 120.0);
    QCOMPARE(world.value("velIters").toInt(), 6);
    const QJsonObject data =
        root.value("bodies").toArray().at(0).toObject().value("data").toObject();
    // Linear damping is 0.25 + 0.5 = 0.75. Angular damping stays at the world's 1.0, since the
    // body adds nothing of its own.
    QCOMPARE(data.value("body").toObject().value("linearDamping").toDouble(), 0.75);
    QCOMPARE(data.value("body").toObject().value("angularDamping").toDouble(), 1.0);
}

QTEST_MAIN(TestExportScene)
#include "tst_exportscene.moc"
