#include "export/exporter.h"
#include "tst_exportpython.h"
#include "tst_exportscenes.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>

using namespace exportscenes;

using SceneBuilder = std::function<void(Scene &)>;
Q_DECLARE_METATYPE(SceneBuilder)

namespace {

// The golden file holds one line per stream: its name, its size and its SHA-256. Run with
// QORV_WRITE_GOLDEN=1 to rewrite it from the current template, only after a change that is meant
// to alter what environments give.
const QString kGoldenFile = QStringLiteral(QORV_SOURCE_DIR "/tests/data/export/golden_steps.txt");
const QString kSteps = QStringLiteral("300");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The training module of the scene, with its script merged through the real analysis when one
// is given; empty with the failure in `failure` otherwise.
QString trainingModule(Scene &scene, const QByteArray &script, const QTemporaryDir &dir,
                       QString &failure)
{
    if (script.isEmpty())
        return applyReplacements(buildTrainingModule(&scene), defaultScriptReplacements());
    const QString path = dir.filePath(QStringLiteral("script.py"));
    writeFile(path, script);
    scene.setScriptPath(path);
    Exporter exporter;
    exporter.setAnalysisInterpreter(QStringLiteral(QORV_VENV_PYTHON));
    QSignalSpy exported(&exporter, &Exporter::exported);
    QSignalSpy failed(&exporter, &Exporter::failed);
    exporter.exportForTraining(&scene);
    QDeadlineTimer deadline(60000);
    while (exported.isEmpty() && failed.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!failed.isEmpty())
        failure = failed.first().first().toString();
    return exported.isEmpty() ? QString() : exported.first().first().toString();
}

QString digest(const QString &name, const QByteArray &bytes)
{
    return QStringLiteral("%1 %2 %3")
        .arg(name)
        .arg(bytes.size())
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

// The golden lines by stream name.
QMap<QString, QString> readGolden()
{
    QMap<QString, QString> lines;
    for (const QByteArray &line : readFile(kGoldenFile).split('\n')) {
        if (!line.isEmpty())
            lines.insert(QString::fromLatin1(line.left(line.indexOf(' '))),
                         QString::fromLatin1(line));
    }
    return lines;
}

// Rectangles, circles, a concave polygon both static and dynamic and a limited two-link arm,
// with partial observation flags and uneven action bounds, and no script.
void buildMixed(Scene &scene)
{
    const QList<QPointF> valley = {{-3.0, 0.5}, {0.0, 0.2}, {3.0, 0.5}, {3.0, -0.5}, {-3.0, -0.5}};
    PolygonShape *ground = addPolygon(scene, QStringLiteral("ground"), 0.0, -1.5, valley, false);
    ground->setProperty("actForceX", true);

    PolygonShape *ell =
        addPolygon(scene, QStringLiteral("ell"), 1.0, 0.5,
                   {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.0}, {0.0, 0.0}, {0.0, 0.5}, {-0.5, 0.5}});
    ell->setAngle(30.0);
    ell->setProperty("actTorque", true);
    ell->setProperty("actMinTorque", -2.0f);
    ell->setProperty("actMaxTorque", 2.0f);
    ell->setProperty("actForceY", true);
    ell->setProperty("actMinForceY", -5.0f);
    ell->setProperty("actMaxForceY", 7.0f);

    RectShape *box = addRect(scene, QStringLiteral("box"), -1.0, 0.5, 0.5, 0.3);
    setFlags(box, kBodyObservations, false);
    setFlags(box,
             {QStringLiteral("obsPosX"), QStringLiteral("obsLinVelY"), QStringLiteral("obsAngVel")},
             true);
    box->setAngle(-15.0);
    box->setProperty("actForceX", true);
    box->setProperty("actMinForceX", -0.3f);
    box->setProperty("actMaxForceX", 0.7f);
    box->setProperty("actForceY", true);
    box->setProperty("actMinForceY", -4.0f);
    box->setProperty("actMaxForceY", 6.5f);

    CircleShape *ball = addCircle(scene, QStringLiteral("ball"), 0.0, 2.0, 0.4);
    setFlags(ball, kBodyObservations, false);
    setFlags(ball,
             {QStringLiteral("obsPosY"), QStringLiteral("obsLinVelX"), QStringLiteral("obsAngle")},
             true);

    RectShape *base = addRect(scene, QStringLiteral("base"), 2.5, -0.5, 1.0, 0.5, false);
    RectShape *upper = addRect(scene, QStringLiteral("upper"), 2.5, 0.5, 0.2, 1.0);
    RectShape *lower = addRect(scene, QStringLiteral("lower"), 2.5, 1.5, 0.2, 1.0);
    Joint *shoulder = addJoint(scene, QStringLiteral("shoulder"), 2.5, 0.0, upper, base);
    Joint *elbow = addJoint(scene, QStringLiteral("elbow"), 2.5, 1.0, lower, upper);
    shoulder->setLowerAngle(-60.0f);
    shoulder->setUpperAngle(45.0f);
    shoulder->setProperty("enableLimit", true);
    shoulder->setProperty("actMinMotorSpeed", -3.0f);
    shoulder->setProperty("actMaxMotorSpeed", 1.5f);
    elbow->setProperty("obsSpeed", false);
    elbow->setProperty("actMinMotorSpeed", -0.1f);
    elbow->setProperty("actMaxMotorSpeed", 0.2f);
}

// A box pushed over a valley and a ball driven by the script's own actions.
void buildPushAndBall(Scene &scene)
{
    const QList<QPointF> outline = {{-1.6, 0.5}, {0.0, 0.3}, {1.6, 0.5}, {1.6, -0.5}, {-1.6, -0.5}};
    PolygonShape *ground = addPolygon(scene, QStringLiteral("ground"), 0.0, -0.5, outline, false);
    setFlags(ground, kBodyObservations, false);
    RectShape *box = addRect(scene, QStringLiteral("box"), -0.3, 0.1, 0.4, 0.4);
    box->setProperty("actForceX", true);
    box->setProperty("actMinForceX", -10.0f);
    box->setProperty("actMaxForceX", 10.0f);
    addCircle(scene, QStringLiteral("ball"), 0.8, 1.0, 0.3);
}

const char *const kPushScript = R"(class PushEnv(BaseEnv):
    def init(self):
        add_observation_space([-10, -10], [10, 10])
        add_action_space([-1, -1], [1, 1])

    def reset(self):
        self.pushes = 0

    def step(self, action, step_num):
        self.ball.ApplyForceToCenter((3.0 * float(action[0]), 2.0 * float(action[1])), True)
        self.pushes += 1
        reward(1, 'alive')
        if collided(self.box, self.ground):
            reward(-0.5, 'touch')
        reward(0.1 * float(action[0]) ** 2, 'effort')
        if self.ball.position.y < -3:
            terminate()
        if step_num + 1 >= 70:
            truncate()

    def get_observation(self, out):
        out[0] = self.ball.position.x
        out[1] = self.box.angle + self.pushes
)";

// An arm whose motors only the script drives; the script's step gives its own rewards.
void buildScriptDrivenArm(Scene &scene)
{
    buildArm(scene);
    for (const char *name : {"shoulder", "elbow"}) {
        for (SceneObject *obj : scene.sceneObjects()) {
            if (obj->name() == QLatin1String(name))
                obj->setProperty("actMotorSpeed", false);
        }
    }
    for (SceneObject *obj : scene.sceneObjects()) {
        if (obj->name() == QLatin1String("lower"))
            setFlags(obj, {QStringLiteral("obsPosX"), QStringLiteral("obsAngVel")}, false);
    }
}

const char *const kArmScript = R"(class ArmEnv(BaseEnv):
    def init(self):
        add_action_space([-2, -2], [2, 2])

    def step(self, action, step_num):
        self.shoulder.motorSpeed = float(action[0])
        self.elbow.motorSpeed = float(action[1])
        return [abs(float(action[0])) * 0.25], step_num >= 150, False
)";

// A box that falls from where the scene puts it; the script may take it out of the world at
// every reset and build another one in its place.
void buildFallingBox(Scene &scene)
{
    addRect(scene, QStringLiteral("ground"), 0.0, -2.0, 8.0, 0.5, false)
        ->setProperty("actForceX", true);
    addRect(scene, QStringLiteral("box"), 0.0, 0.0, 0.5, 0.5);
}

// Builds the replacement 2 m to the right and 1 m up, with a smaller fixture.
const char *const kRebuildScript = R"(class RebuildEnv(BaseEnv):
    def reset(self):
        position = self.box.position
        x, y = position.x + 2.0, position.y + 1.0
        self.world.DestroyBody(self.box)
        self.box = self.world.CreateDynamicBody(position=(x, y))
        self.box.CreatePolygonFixture(box=(0.1, 0.1), density=1.0)
)";

struct Record
{
    int type = -1;
    QList<float> values;
};

// Cuts the stream into records of the given float counts per type.
QList<Record> parseRecords(const QByteArray &stream, int initCount, int stepCount)
{
    QList<Record> records;
    qsizetype at = 0;
    while (at < stream.size()) {
        const auto type = static_cast<signed char>(stream[at]);
        const int count = type == 0 ? initCount : stepCount;
        if ((type != 0 && type != 1) || at + 1 + 4 * count > stream.size())
            return {};
        Record record{type, QList<float>(count)};
        std::memcpy(record.values.data(), stream.constData() + at + 1, 4 * std::size_t(count));
        records.append(record);
        at += 1 + 4 * count;
    }
    return records;
}

} // namespace

class TestExportSteps : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void matchesGolden_data();
    void matchesGolden();
    void bodiesRebuiltByReset();

private:
    QMap<QString, QString> m_golden = readGolden();
    bool m_write = qEnvironmentVariableIntValue("QORV_WRITE_GOLDEN") == 1;
};

void TestExportSteps::cleanupTestCase()
{
    if (m_write)
        QVERIFY(writeFile(
            kGoldenFile,
            (QStringList(m_golden.values()).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()));
}

void TestExportSteps::matchesGolden_data()
{
    QTest::addColumn<SceneBuilder>("build");
    QTest::addColumn<QByteArray>("script");

    QTest::newRow("mixed") << SceneBuilder(buildMixed) << QByteArray();
    QTest::newRow("user_spaces") << SceneBuilder(buildPushAndBall) << QByteArray(kPushScript);
    QTest::newRow("user_actions_only")
        << SceneBuilder(buildScriptDrivenArm) << QByteArray(kArmScript);
    QTest::newRow("no_observations") << SceneBuilder([](Scene &scene) {
        RectShape *box = addRect(scene, QStringLiteral("box"), 0.0, 0.0, 1.0, 1.0);
        setFlags(box, kBodyObservations, false);
        box->setProperty("actForceX", true);
    }) << QByteArray();
}

// Observations, rewards, flags and the record stream of a few hundred seeded random steps, for
// both environment classes, are exactly those the golden files hold.
void TestExportSteps::matchesGolden()
{
    QFETCH(SceneBuilder, build);
    QFETCH(QByteArray, script);

    Scene scene;
    build(scene);
    QTemporaryDir dir;
    QString failure;
    const QString code = trainingModule(scene, script, dir, failure);
    QVERIFY2(!code.isEmpty(), qPrintable(failure));
    const QString module = dir.filePath(QStringLiteral("env.py"));
    QVERIFY(writeFile(module, code.toUtf8()));

    // The same module reading and setting every value through pybox2d's public properties, as it
    // does where its direct accessors fail their check at import.
    const QString publicModule = dir.filePath(QStringLiteral("env_public.py"));
    const QString check = QStringLiteral("_FAST_ACCESS = _fast_access_works()");
    QVERIFY(code.contains(check));
    QVERIFY(
        writeFile(publicModule,
                  QString(code).replace(check, QStringLiteral("_FAST_ACCESS = False")).toUtf8()));

    const QStringList runs = {QStringLiteral("DummyFlatEnv"), QStringLiteral("DummyBaseEnv"),
                              QStringLiteral("public")};
    for (const QString &runName : runs) {
        const bool isPublic = runName == QLatin1String("public");
        const QString cls = isPublic ? QStringLiteral("DummyFlatEnv") : runName;
        if (isPublic && m_write)
            continue;
        const QString out = dir.filePath(QStringLiteral("steps.bin"));
        const exportpython::Run run =
            exportpython::run({exportpython::driver(QStringLiteral("golden_steps.py")),
                               isPublic ? publicModule : module, out, cls, kSteps});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QByteArray steps = readFile(out);
        QVERIFY(steps.size() > 300);
        QVERIFY(!run.out.isEmpty());
        const QString name = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('.') + cls;
        for (const auto &[stream, bytes] :
             {std::pair(name + QStringLiteral(".steps"), steps),
              std::pair(name + QStringLiteral(".records"), run.out)}) {
            if (m_write)
                m_golden.insert(stream, digest(stream, bytes));
            else
                QCOMPARE(digest(stream, bytes), m_golden.value(stream));
        }
    }
}

// The observation and the records follow the body that the user's reset put in place of the
// scene's, from the reset on.
void TestExportSteps::bodiesRebuiltByReset()
{
    Scene scene;
    buildFallingBox(scene);
    QTemporaryDir dir;
    QString failure;
    const QString code = trainingModule(scene, kRebuildScript, dir, failure);
    QVERIFY2(!code.isEmpty(), qPrintable(failure));
    const QString module = dir.filePath(QStringLiteral("env.py"));
    QVERIFY(writeFile(module, code.toUtf8()));
    const QString out = dir.filePath(QStringLiteral("steps.bin"));
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("golden_steps.py")), module, out,
                           QStringLiteral("DummyFlatEnv"), "150"});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    // Observation of the box: x, y, angle, linear velocity x and y, angular velocity.
    const QByteArray steps = readFile(out);
    const qsizetype resetSize = 1 + 6 * 4;
    const qsizetype stepSize = 1 + 6 * 4 + 8 + 2;
    QCOMPARE(steps.size(), 2 * resetSize + 150 * stepSize);
    auto observation = [&](qsizetype at) {
        QList<float> values(6);
        std::memcpy(values.data(), steps.constData() + at + 1, 6 * sizeof(float));
        return values;
    };
    const QList<float> first = observation(0);
    QCOMPARE(first[0], 2.0f);
    QCOMPARE(first[1], 1.0f);
    const QList<float> afterFirstStep = observation(resetSize);
    QVERIFY(afterFirstStep[1] < 1.0f);
    QVERIFY(afterFirstStep[4] < 0.0f);
    // Step 100 ended the first episode: the second starts from the scene's box again, moved.
    const QList<float> second = observation(resetSize + 100 * stepSize);
    QCOMPARE(second[0], 2.0f);
    QCOMPARE(second[1], 1.0f);

    // Records: 8 values per body at a start, 6 per dynamic body, one action and one reward per
    // step.
    const QList<Record> records = parseRecords(run.out, 16, 6 + 1 + 1);
    QCOMPARE(records.size(), 152);
    QCOMPARE(records[0].type, 0);
    QCOMPARE(records[0].values.mid(8, 3), QList<float>({2.0f, 1.0f, 0.0f}));
    for (int i = 1; i <= 100; ++i) {
        const QList<float> expected = i == 1 ? first : observation(resetSize + (i - 2) * stepSize);
        QCOMPARE(records[i].type, 1);
        QCOMPARE(records[i].values.mid(0, 6), expected);
    }
    QCOMPARE(records[101].type, 0);
    QCOMPARE(records[101].values.mid(8, 2), QList<float>({2.0f, 1.0f}));
}

QTEST_MAIN(TestExportSteps)
#include "tst_exportsteps.moc"
