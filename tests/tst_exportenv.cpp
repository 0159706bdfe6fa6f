/*
 * Runs the training module generated for small scenes in the venv's Python and checks what it
 * produces. recordStream drives random_steps.py for 50 steps and decodes its standard output with
 * TrainingRecordReader, sizing the start and step records from the Counts of the row; the start
 * record's positions and sizes must match how the scene was built. noActions checks that a scene
 * without actions yields a message instead of records, and physicsFidelity has physics_fidelity.py
 * compare the generated world against a reference pybox2d world described in JSON. Scene builders
 * travel as test data through the SceneBuilder metatype.
 */
#include "export/codegen.h"
#include "training/recordlayout.h"
#include "training/trainingrecordreader.h"
#include "tst_exportpython.h"
#include "tst_exportscenes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace exportscenes;

using SceneBuilder = std::function<void(Scene &)>;
// Lets QTest columns carry the std::function builders.
Q_DECLARE_METATYPE(SceneBuilder)

namespace {

// The expected shape of a scene's records; rewards is 1 because the default user environment gives
// a single reward, and the rows leave it out.
struct Counts
{
    int bodies = 0;
    int dynamicBodies = 0;
    int joints = 0;
    int polygonVertices = 0;
    int actions = 0;
    int rewards = 1;
};

// The training module as the exporter makes it for a scene without a script.
QString writeTrainingModule(Scene &scene, const QTemporaryDir &dir)
{
    // Every call writes to the same name in the given directory, so each test passes its own
    // temporary directory.
    const QString path = dir.filePath(QStringLiteral("env.py"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(
            applyReplacements(buildTrainingModule(&scene), defaultScriptReplacements()).toUtf8());
    return path;
}

} // namespace

class TestExportEnv : public QObject
{
    Q_OBJECT

private slots:
    void recordStream_data();
    void recordStream();
    void noActions();
    void physicsFidelity_data();
    void physicsFidelity();
};

void TestExportEnv::recordStream_data()
{
    QTest::addColumn<SceneBuilder>("build");
    QTest::addColumn<Counts>("counts");
    // x, y, width, height of every body, as the first record must give them.
    QTest::addColumn<QList<float>>("bodies");

    // Two bodies, one dynamic, no joints or polygon vertices, one action; the floats are four per
    // body in scene order.
    QTest::newRow("rectangle and circle")
        << SceneBuilder(buildExampleScene) << Counts{2, 1, 0, 0, 1}
        << QList<float>{1.5f, 2.0f, 1.0f, 0.5f, 0.0f, -3.0f, 0.5f, 0.5f};

    QTest::newRow("concave polygon") << SceneBuilder([](Scene &scene) {
        // The trailing false makes the ground static, so it counts as a body but not a dynamic
        // one.
        addRect(scene, QStringLiteral("ground"), 0.0, -1.0, 8.0, 0.5, false);
        // An L of six vertices, concave at (0, 0); all six count as polygon vertices, and its 1 by
        // 1 bounding box is centred on (1, 1).
        PolygonShape *ell = addPolygon(
            scene, QStringLiteral("ell"), 1.0, 1.0,
            {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.0}, {0.0, 0.0}, {0.0, 0.5}, {-0.5, 0.5}});
        ell->setProperty("actTorque", true);
    }) << Counts{2, 1, 0, 6, 1} << QList<float>{0.0f, -1.0f, 8.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};

    // The body's origin is the centre of the outline's bounding box.
    QTest::newRow("self-intersecting polygon")
        << SceneBuilder([](Scene &scene) {
               // The outline's x spans -90 to 66, centre -12 and width 156; y spans -62 to 53,
               // centre -4.5 and height 115; the expected record holds these divided by 80, with
               // y's sign turned, as units::toWorld converts them.
               QList<QPointF> outline;
               for (const QPointF &p : QPolygonF{{-6, 42},
                                                 {-7, 53},
                                                 {66, -46},
                                                 {-86, 10},
                                                 {49, -6},
                                                 {-7, -62},
                                                 {2, -54},
                                                 {-90, -58},
                                                 {-66, 4},
                                                 {-79, -21},
                                                 {-80, 2},
                                                 {-54, -42}})
                   outline << units::toWorld(p);
               // Placed at the origin, the record's x and y are the bounding box centre alone.
               PolygonShape *star = addPolygon(scene, QStringLiteral("star"), 0.0, 0.0, outline);
               star->setProperty("actForceY", true);
           })
        << Counts{1, 1, 0, 12, 1}
        << QList<float>{-12.0f / 80.0f, 4.5f / 80.0f, 156.0f / 80.0f, 115.0f / 80.0f};

    // Base, upper and lower links: three bodies, two dynamic, two joints, two actions.
    QTest::newRow("two-link arm with motors and limits")
        << SceneBuilder(buildArm) << Counts{3, 2, 2, 0, 2}
        << QList<float>{0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.2f, 1.0f, 0.0f, 2.0f, 0.2f, 1.0f};

    // Actions set on the two static bodies still count, though only the ball is dynamic.
    QTest::newRow("static bodies with actions") << SceneBuilder([](Scene &scene) {
        addRect(scene, QStringLiteral("left"), -2.0, 0.0, 1.0, 1.0, false)
            ->setProperty("actForceX", true);
        addRect(scene, QStringLiteral("right"), 2.0, 0.0, 1.0, 1.0, false)
            ->setProperty("actTorque", true);
        addCircle(scene, QStringLiteral("ball"), 0.0, 3.0, 0.5);
    }) << Counts{3, 1, 0, 0, 2} << QList<float>{-2.0f, 0.0f, 1.0f, 1.0f, 2.0f, 0.0f,
                                                1.0f,  1.0f, 0.0f, 3.0f, 0.5f, 0.5f};

    // With its observations off, the box still appears in the start record with its geometry.
    QTest::newRow("no observations") << SceneBuilder([](Scene &scene) {
        RectShape *box = addRect(scene, QStringLiteral("box"), 0.0, 0.0, 1.0, 1.0);
        setFlags(box, kBodyObservations, false);
        box->setProperty("actForceX", true);
    }) << Counts{1, 1, 0, 0, 1} << QList<float>{0.0f, 0.0f, 1.0f, 1.0f};
}

void TestExportEnv::recordStream()
{
    QFETCH(SceneBuilder, build);
    QFETCH(Counts, counts);
    QFETCH(QList<float>, bodies);

    Scene scene;
    build(scene);
    QTemporaryDir dir;
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("random_steps.py")),
                           writeTrainingModule(scene, dir), "50"});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    // The layout worked out on the C++ side must agree with the expected counts before they size
    // the reader.
    const RecordLayout layout = recordLayoutOf(&scene);
    QCOMPARE(layout.dynamicBodies, counts.dynamicBodies);
    QCOMPARE(layout.polygonVertices, counts.polygonVertices);
    QCOMPARE(layout.actions.size(), qsizetype(counts.actions));
    // Start record: 8 floats per body, 4 per joint, 2 per polygon vertex; step record: 6 per
    // dynamic body, 4 per joint, one per action and one per reward. For the arm that is 8*3 + 4*2
    // = 32 and 6*2 + 4*2 + 2 + 1 = 23.
    TrainingRecordReader reader(8 * counts.bodies + 4 * counts.joints + 2 * counts.polygonVertices,
                                6 * counts.dynamicBodies + 4 * counts.joints + counts.actions
                                    + counts.rewards,
                                counts.rewards);
    reader.feed(run.out);
    QVERIFY2(!reader.isCorrupt(), qPrintable(reader.error()));
    // No bytes left over: the stream ends on a record boundary.
    QCOMPARE(reader.pendingBytes(), qsizetype(0));
    // All 50 random steps must fall in one episode, each of them recorded.
    QCOMPARE(reader.episodeCount(), 1);
    QCOMPARE(reader.stepCount(), qsizetype(50));

    const float *start = reader.startRecord(0);
    // Slots 0, 1, 3 and 4 of each body's eight are checked: x, y, width and height; the others are
    // not looked at here.
    for (int b = 0; b < counts.bodies; ++b) {
        const QString body = QStringLiteral("body %1").arg(b);
        // Records hold floats, so values are compared within 1e-5.
        QVERIFY2(qAbs(start[8 * b] - bodies[4 * b]) < 1e-5f, qPrintable(body));
        QVERIFY2(qAbs(start[8 * b + 1] - bodies[4 * b + 1]) < 1e-5f, qPrintable(body));
        QVERIFY2(qAbs(start[8 * b + 3] - bodies[4 * b + 2]) < 1e-5f, qPrintable(body + " width"));
        QVERIFY2(qAbs(start[8 * b + 4] - bodies[4 * b + 3]) < 1e-5f, qPrintable(body + " height"));
    }
    // A step record's rewards come last: the default user environment gives one zero.
    QCOMPARE(reader.step(49)[reader.stepLength() - 1], 0.0f);
}

void TestExportEnv::noActions()
{
    Scene scene;
    addRect(scene, QStringLiteral("box"), 0.0, 0.0, 1.0, 1.0);
    QTemporaryDir dir;
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("random_steps.py")),
                           writeTrainingModule(scene, dir), "5"});
    QCOMPARE(run.exitCode, 0);
    // The run still exits 0: the driver names the missing action space on standard error and
    // writes no records at all.
    QVERIFY2(run.err.contains("<<ACTION_SPACE>>\n"), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void TestExportEnv::physicsFidelity_data()
{
    QTest::addColumn<SceneBuilder>("build");
    QTest::addColumn<QString>("reference");

    // A box dropped onto a ground slab; the slab's (ineffective) action keeps the run going.
    QTest::newRow("drop") << SceneBuilder([](Scene &scene) {
        addRect(scene, QStringLiteral("ground"), 0.0, -1.0, 4.0, 0.5, false)
            ->setProperty("actForceX", true);
        // The reference gives rectangles by half extents: the 4 by 0.5 ground is [2, 0.25], the
        // 0.5 box [0.25, 0.25].
        addRect(scene, QStringLiteral("box"), 0.25, 2.0, 0.5, 0.5);
    }) << QStringLiteral(R"({"steps": 120, "bodies": [
        {"name": "ground", "dynamic": false, "position": [0, -1], "angle": 0, "box": [2, 0.25],
         "density": 1, "friction": 0.3, "restitution": 0},
        {"name": "box", "dynamic": true, "position": [0.25, 2], "angle": 0, "box": [0.25, 0.25],
         "density": 1, "friction": 0.3, "restitution": 0}]})");

    // A horizontal rod hinged at its left end on a fixed pivot: it must swing down, clockwise.
    QTest::newRow("pendulum") << SceneBuilder([](Scene &scene) {
        // A size of 0.2 appears in the reference as radius 0.1.
        CircleShape *pivot = addCircle(scene, QStringLiteral("pivot"), 0.0, 0.0, 0.2, false);
        RectShape *rod = addRect(scene, QStringLiteral("rod"), 0.5, 0.0, 1.0, 0.1);
        Joint *hinge = addJoint(scene, QStringLiteral("hinge"), 0.0, 0.0, rod, pivot);
        // The motor is off, so only gravity turns the rod.
        hinge->setProperty("enableMotor", false);
    }) << QStringLiteral(R"({"steps": 20, "bodies": [
        {"name": "pivot", "dynamic": false, "position": [0, 0], "angle": 0, "radius": 0.1,
         "density": 1, "friction": 0.3, "restitution": 0},
        {"name": "rod", "dynamic": true, "position": [0.5, 0], "angle": 0, "box": [0.5, 0.05],
         "density": 1, "friction": 0.3, "restitution": 0}],
        "joints": [{"bodyA": "pivot", "bodyB": "rod", "anchor": [0, 0], "enableMotor": false}]})");
}

void TestExportEnv::physicsFidelity()
{
    QFETCH(SceneBuilder, build);
    QFETCH(QString, reference);

    Scene scene;
    build(scene);
    QTemporaryDir dir;
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("physics_fidelity.py")),
                           writeTrainingModule(scene, dir), reference});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QJsonObject result;
    // The driver reports on standard error; only a line starting with the max_position object is
    // parsed, and a later such line replaces an earlier one.
    for (const QByteArray &line : run.err.split('\n')) {
        if (line.startsWith("{\"max_position\""))
            result = QJsonDocument::fromJson(line).object();
    }
    QVERIFY2(!result.isEmpty(), run.err.constData());
    // Over the whole run, positions and angles must match the reference within 1e-6.
    QVERIFY2(result["max_position"].toDouble() < 1e-6, run.err.constData());
    QVERIFY2(result["max_angle"].toDouble() < 1e-6, run.err.constData());

    const QJsonObject generated = result["generated"].toObject();
    // The pendulum row is recognised by its rod; each body's array holds x, y and angle.
    if (generated.contains(QLatin1String("rod"))) {
        const QJsonArray rod = generated["rod"].toArray();
        QVERIFY(rod[2].toDouble() < -0.1); // turned clockwise: the free end went down
        QVERIFY(rod[1].toDouble() < -0.01);
    } else {
        // The slab's top is at -1 + 0.25 = -0.75, so the resting box's centre sits near -0.5,
        // below zero, having started at 2.
        QVERIFY(generated["box"].toArray()[1].toDouble() < 0.0); // came to rest on the slab
    }
}

QTEST_MAIN(TestExportEnv)
#include "tst_exportenv.moc"
