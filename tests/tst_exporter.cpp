/*
 * Drives Exporter end to end: a scene with an optional script goes through the Python analysis run
 * by a given interpreter, and the module it emits is then stepped by script_env.py, whose JSON
 * report the tests read. exportWith turns Exporter's statusChanged, exported and failed signals
 * into an Outcome, spinning the event loop until a result arrives or a deadline passes; runModule
 * writes the code, runs the driver with a plan built by plan(), and returns the report or an
 * object holding "error". The tests cover the stages signalled, SceneMeta, reward accounting,
 * script errors, a later export replacing a running one, and fake interpreters that misbehave.
 */
#include "export/exporter.h"
#include "tst_exportpython.h"
#include "tst_exportscenes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace exportscenes;

namespace {

// What one export left: each status in the order signalled, then either the code and meta from
// exported or the message from failed; failure stays empty while no failure arrived.
struct Outcome
{
    QList<int> statuses;
    bool exported = false;
    QString code;
    SceneMeta meta;
    QString failure;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Exports the scene with the script through the real analysis, in the venv's interpreter.
Outcome exportWith(Scene &scene, const QByteArray &script, const QTemporaryDir &dir,
                   const QString &interpreter = QStringLiteral(QORV_VENV_PYTHON),
                   int timeoutMs = 15000)
{
    Outcome outcome;
    const QString path = dir.filePath(QStringLiteral("script.py"));
    // A null script leaves the scene's script path as it was, so a path set beforehand or none at
    // all is what the export sees; an empty but non-null array still writes an empty file.
    if (!script.isNull()) {
        writeFile(path, script);
        scene.setScriptPath(path);
    }
    Exporter exporter;
    exporter.setAnalysisInterpreter(interpreter);
    exporter.setAnalysisTimeout(timeoutMs);
    // The lambdas capture outcome by reference; the exporter is destroyed on return, which ends
    // its connections before outcome goes out of scope.
    QObject::connect(&exporter, &Exporter::statusChanged,
                     [&](Status s) { outcome.statuses.append(int(s)); });
    QObject::connect(&exporter, &Exporter::exported,
                     [&](const QString &code, const SceneMeta &meta) {
                         outcome.exported = true;
                         outcome.code = code;
                         outcome.meta = meta;
                     });
    QObject::connect(&exporter, &Exporter::failed,
                     [&](const QString &msg) { outcome.failure = msg; });
    exporter.exportForTraining(&scene);
    // The deadline runs 20 s past the analysis timeout, so a timed-out analysis still gets to
    // report; on expiry the outcome has neither code nor failure.
    QDeadlineTimer deadline(timeoutMs + 20000);
    while (!outcome.exported && outcome.failure.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return outcome;
}

// Runs the generated module through the stepping driver; the report, or an object holding
// "error".
QJsonObject runModule(const QString &code, const QTemporaryDir &dir, const QJsonObject &plan)
{
    const QString module = dir.filePath(QStringLiteral("env.py"));
    const QString report = dir.filePath(QStringLiteral("report.json"));
    // The previous report is removed first, so a driver that writes none cannot leave an older
    // report to be read.
    QFile::remove(report);
    writeFile(module, code.toUtf8());
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("script_env.py")), module, report,
                           QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact))});
    QFile file(report);
    // A nonzero exit or a missing report both give an object holding only "error" with the
    // driver's standard error.
    if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        return {{QStringLiteral("error"), QString::fromUtf8(run.err)}};
    // A report that is not a JSON object gives an empty object, which has no "error" key.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// One episode of the given steps with a constant action; bodies lists the bodies the driver
// reports on, and check turns on the checker whose warnings endToEnd reads.
QJsonObject plan(int steps, double action, const QStringList &bodies = {}, bool check = false)
{
    QJsonObject episode{{QStringLiteral("steps"), steps}, {QStringLiteral("action"), action}};
    return {{QStringLiteral("episodes"), QJsonArray{episode}},
            {QStringLiteral("bodies"), QJsonArray::fromStringList(bodies)},
            {QStringLiteral("check"), check}};
}

double sum(const QJsonArray &values)
{
    // Values that are not numbers add zero.
    double total = 0;
    for (const QJsonValue &v : values)
        total += v.toDouble();
    return total;
}

// A static ground with a shallow V-shaped valley in its top, made of two convex pieces that meet
// at the valley's bottom, and a box on its left slope, pushed along x.
void buildGroundAndBox(Scene &scene, double boxX = -0.3, double boxY = 0.1)
{
    // The top edge falls from the rim at local y 0.5 to 0.3 at x 0; placed at y -0.5, the rim is
    // at world y 0 and the valley bottom at -0.2, and the box's bottom starts at -0.1, just above
    // the left slope.
    const QList<QPointF> outline = {{-0.8, 0.5}, {0.0, 0.3}, {0.8, 0.5}, {0.8, -0.5}, {-0.8, -0.5}};
    PolygonShape *ground = addPolygon(scene, QStringLiteral("ground"), 0.0, -0.5, outline, false);
    // Every observation is turned off, then only the box's x is turned back on; with the script's
    // own observation this makes endToEnd's obs_size of 2.
    setFlags(ground, kBodyObservations, false);
    RectShape *box = addRect(scene, QStringLiteral("box"), boxX, boxY, 0.4, 0.4);
    setFlags(box, kBodyObservations, false);
    box->setProperty("obsPosX", true);
    box->setProperty("actForceX", true);
    box->setProperty("actMinForceX", -10.0f);
    box->setProperty("actMaxForceX", 10.0f);
}

// Each step gives reward 1, or 0.5 while the box touches the ground; step_num 39 is the fortieth
// step and truncates, and a centre below y -0.4 terminates.
const char *const kMainScript = R"(import math


class BoxEnv(BaseEnv):
    def init(self):
        add_observation_space([-10], [10])

    def step(self, action, step_num):
        reward(1, 'alive')
        if collided(self.box, self.ground):
            reward(-0.5, 'touch')
        if step_num + 1 >= 40:
            truncate()
        if self.box.position.y < -0.4:
            terminate()

    def get_observation(self, out):
        out[0] = self.box.position.x
)";

} // namespace

class TestExporter : public QObject
{
    Q_OBJECT

private slots:
    void endToEnd();
    void scripts_data();
    void scripts();
    void noScript();
    void unreadableScript();
    void bentArmKeepsJointZero();
    void secondExportWins();
    void analysisFailures_data();
    void analysisFailures();
};

// The touch reward follows pybox2d's own contact list exactly, also while the box slides over
// the seam of the ground's two pieces; the episode is truncated at 40 steps, or terminated
// when the box has been pushed off the edge.
void TestExporter::endToEnd()
{
    Scene scene;
    buildGroundAndBox(scene);
    QTemporaryDir dir;
    const Outcome outcome = exportWith(scene, kMainScript, dir);
    QVERIFY2(outcome.exported, qPrintable(outcome.failure));
    // A scene with a script passes through all three stages, in this order.
    QCOMPARE(outcome.statuses, QList<int>({ProcessingScene, ParsingScript, GeneratingEnvironment}));
    // "default" comes first, then the script's names in the order they appear.
    QCOMPARE(outcome.meta.rewardNames, QStringList({"default", "alive", "touch"}));

    // Pushed right at 3/4 of the force bound: slides over the seam and off the edge.
    QJsonObject episodeA{{QStringLiteral("steps"), 200}, {QStringLiteral("action"), 0.5}};
    QJsonObject episodeB{{QStringLiteral("steps"), 200}, {QStringLiteral("action"), 0.0}};
    // plan() is used only for the body list and the checker; its single episode is replaced by two
    // explicit ones.
    QJsonObject p = plan(0, 0, {QStringLiteral("box"), QStringLiteral("ground")}, true);
    p[QStringLiteral("episodes")] = QJsonArray{episodeA, episodeB};
    const QJsonObject report = runModule(outcome.code, dir, p);
    QVERIFY2(!report.contains(QLatin1String("error")),
             qPrintable(report.value(QLatin1String("error")).toString()));
    // The checker's only remark: the observation space is unbounded, as the physics leaves it.
    for (const QJsonValue &warning : report.value(QLatin1String("warnings")).toArray())
        QVERIFY2(warning.toString().contains(QLatin1String("A Box observation space m"))
                     && warning.toString().contains(QLatin1String("infinity")),
                 qPrintable(warning.toString()));
    QCOMPARE(report.value(QLatin1String("reward_names")).toArray(),
             QJsonArray({"default", "alive", "touch"}));

    const QJsonArray episodes = report.value(QLatin1String("episodes")).toArray();
    bool seam = false;
    for (int e = 0; e < 2; ++e) {
        const QJsonObject episode = episodes.at(e).toObject();
        const QJsonArray rewards = episode.value(QLatin1String("rewards")).toArray();
        const QJsonArray touching = episode.value(QLatin1String("touching")).toArray();
        const QJsonArray xs = episode.value(QLatin1String("x")).toArray();
        const QJsonArray lastObs = episode.value(QLatin1String("last_obs")).toArray();
        QCOMPARE(episode.value(QLatin1String("obs_size")).toInt(), 2);
        int touchSteps = 0;
        for (int i = 0; i < rewards.size(); ++i) {
            // touching counts pybox2d's contacts between box and ground for the step; more than
            // one means both ground pieces at once.
            const int contacts = touching.at(i).toInt();
            touchSteps += contacts > 0;
            seam = seam || contacts > 1;
            // Each step's total is 1 from "alive" less 0.5 while touching, so exactly 1.0 or 0.5;
            // "default" adds nothing.
            QCOMPARE(rewards.at(i).toDouble(), contacts > 0 ? 0.5 : 1.0);
            // The last observation is the box's x, compared at float precision.
            QCOMPARE(float(lastObs.at(i).toDouble()), float(xs.at(i).toDouble()));
        }
        QVERIFY(touchSteps > 0);
        const QJsonArray terminated = episode.value(QLatin1String("terminated")).toArray();
        const QJsonArray truncated = episode.value(QLatin1String("truncated")).toArray();
        if (e == 0) {
            // Episode A ends by termination before the truncation at 40 steps.
            QVERIFY(rewards.size() < 40);
            QVERIFY(terminated.last().toBool());
            // Steps without contact show the box left the ground before it fell below -0.4.
            QVERIFY(touchSteps < rewards.size()); // it left the ground
        } else {
            // With no force, episode B touches the ground and runs exactly 40 steps, truncated and
            // not terminated.
            QCOMPARE(rewards.size(), 40);
            QVERIFY(truncated.last().toBool());
            QVERIFY(!terminated.last().toBool());
        }
    }
    QVERIFY2(seam, "the box never touched both pieces at once");
}

// failStatus: the stage an export fails at; -1 for a script that runs, -2 for one exported from
// a working folder holding a json.py, -3 for one whose module stops with failText when stepped.
void TestExporter::scripts_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<double>("rewardSum");
    QTest::addColumn<int>("failStatus");
    QTest::addColumn<QString>("failText");

    // Most rows add up to 20: reward 1 in each of the 20 steps that scripts() runs.
    const QByteArray head = "class E(BaseEnv):\n";
    QTest::newRow("non-ASCII before a call")
        << head + "    def step(self, action, n):\n        s = 'éé€😀'; reward(1, 'é')\n"
        << 20.0 << -1 << QString();
    // The BOM, CR LF endings and a reward() call split over lines must still parse.
    QTest::newRow("BOM and CR LF") << QByteArray("\xEF\xBB\xBF")
                                          + "class E(BaseEnv):\r\n    def step(self, action, "
                                            "n):\r\n        reward(\r\n  1)\r\n"
                                   << 20.0 << -1 << QString();
    // s holds 26 characters, so the reward is 1 per step only if the merge left the
    // placeholder-like text and %1 untouched.
    QTest::newRow("placeholder-like text and %1")
        << head
               + "    def step(self, action, n):\n        s = \"'<GEN>' '<USER_SCRIPT>' %1\"\n"
                 "        reward(len(s) / 26, '%1 %2')\n"
        << 20.0 << -1 << QString();
    // The longest name in the class is name-mangled by Python; 2 / 2 gives 1 per step.
    QTest::newRow("longest name starts with __")
        << head
               + "    __a_very_long_private_name_indeed = 2\n    def step(self, action, n):\n"
                 "        reward(self.__a_very_long_private_name_indeed / 2)\n"
        << 20.0 << -1 << QString();
    // reset returns at once and step returns before reward(5), so only reward(1) counts.
    QTest::newRow("early returns")
        << head
               + "    def reset(self):\n        return\n    def step(self, action, n):\n        "
                 "reward(1)\n"
                 "        if n >= 0:\n            return\n        reward(5)\n"
        << 20.0 << -1 << QString();
    QTest::newRow("one-line methods") << head
                                             + "    def reset(self): self.k = 2\n    def "
                                               "step(self, action, n): reward(self.k / 2)\n"
                                      << 20.0 << -1 << QString();
    QTest::newRow("tab-indented class")
        << QByteArray("class E(BaseEnv):\n\tdef reset(self):\n\t\tself.k = 1\n\tdef step(self, "
                      "action, n):\n\t\treward(self.k)\n")
        << 20.0 << -1 << QString();
    // Twice the collided result gives 2 per step, 40 in all: the box touches the ground in every
    // one of the 20 steps.
    QTest::newRow("nested collided") << head
                                            + "    def step(self, action, n):\n        reward(2 * "
                                              "collided(self.box, self.ground), 't')\n"
                                     << 40.0 << -1 << QString();
    // Keyword arguments in either order, with or without self.; len(action) / 2 + 1 - 1 gives 1
    // per step.
    QTest::newRow("keyword spaces")
        << head
               + "    def init(self):\n        add_observation_space(low=[0], high=[1])\n"
                 "        self.add_action_space(high=[1, 1], low=[-1, -1])\n"
                 "    def get_observation(self, out):\n        out[0] = 0.5\n"
                 "    def step(self, action, n):\n        reward(len(action) / 2 + "
                 "len(self.q_obs()) - 1)\n"
                 "    def q_obs(self):\n        return [0]\n"
        << 20.0 << -1 << QString();
    QTest::newRow("helper function after the class")
        << head
               + "    def step(self, action, n):\n        reward(helper(1))\n\n\ndef helper(x):\n  "
                 "  return x\n"
        << 20.0 << -1 << QString();
    // The 1e999 line has the same twelve-space indent as reward(inf), so both lie under n < 0 and
    // are never reached.
    QTest::newRow("reward(inf) never reached")
        << "from math import inf\n" + head
               + "    def step(self, action, n):\n        if n < 0:\n            reward(inf)\n     "
                 "       reward(1e999)\n"
                 "        reward(1)\n"
        << 20.0 << -1 << QString();
    // Calling terminate on a user object must not end the episode, so all 20 steps run.
    QTest::newRow("a user object's terminate")
        << "class P:\n    def terminate(self):\n        self.done = True\n\n" + head
               + "    def init(self):\n        self.p = P()\n    def step(self, action, n):\n      "
                 "  self.p.terminate()\n"
                 "        reward(1)\n"
        << 20.0 << -1 << QString();
    // 2000 calls of 0.5 give 1000 per step and 20000 over 20 steps; the 100 KiB comment pushes the
    // script past 128 KiB.
    QByteArray big = head + "    def step(self, action, n):\n";
    for (int i = 0; i < 2000; ++i)
        big += "        reward(0.5, 'part')\n";
    big += '#' + QByteArray(100 * 1024, 'x') + '\n';
    QTest::newRow("script over 128 KiB, reply over 64 KiB") << big << 20000.0 << -1 << QString();
    // The returned rewards take the place of the reward() calls: 0.5 + 0.5 = 1 per step.
    QTest::newRow("step returns its own rewards")
        << head
               + "    def step(self, action, n):\n        reward(5, 'ignored')\n        return "
                 "[0.5, 0.5], False, False\n"
        << 20.0 << -1 << QString();
    // One returned reward for the two names "default" and "named" makes the module stop at its
    // first step.
    QTest::newRow("step returns too few rewards")
        << head
               + "    def step(self, action, n):\n        reward(5, 'named')\n        return [1], "
                 "False, False\n"
        << 0.0 << -3
        << QStringLiteral("line 2 returned 1 rewards for the 2 reward names ['default', 'named']");
    QTest::newRow("json.py in the working folder")
        << head + "    def step(self, action, n):\n        reward(1)\n"
        << 20.0 << -2 << QString();

    QTest::newRow("syntax error") << head + "    def step(self, action, n):\n        reward(1\n"
                                  << 0.0 << int(ParsingScript) << QStringLiteral("line 3: ");
    QTest::newRow("reward in an expression")
        << head + "    def step(self, action, n):\n        a = reward(1)\n"
        << 0.0 << int(ParsingScript)
        << QStringLiteral("line 3: reward() must stand as a statement of its own");
    QTest::newRow("reward name from a variable")
        << head + "    def step(self, action, n):\n        name = 'x'\n        reward(1, name)\n"
        << 0.0 << int(ParsingScript)
        << QStringLiteral("line 4: the name of a reward must be a string literal");
    QTest::newRow("unknown keyword")
        << head + "    def init(self):\n        add_observation_space(lo=[0], high=[1])\n"
        << 0.0 << int(ParsingScript)
        << QStringLiteral("line 3: add_observation_space() has no argument 'lo'");
    // A lone \xE9 byte is not valid UTF-8.
    QTest::newRow("not UTF-8") << head + "    def step(self, action, n):\n        s = '\xE9'\n"
                               << 0.0 << int(ParsingScript)
                               << QStringLiteral("line 3: the script is not UTF-8 text");
    QTest::newRow("no class deriving from BaseEnv")
        << QByteArray("class E:\n    def step(self, action, n):\n        reward(1)\n") << 0.0
        << int(ParsingScript) << QStringLiteral("the script has no class derived from BaseEnv");
}

// Each script either runs 20 steps with the expected reward sum, or fails at the expected
// stage naming the line.
void TestExporter::scripts()
{
    QFETCH(QByteArray, script);
    QFETCH(double, rewardSum);
    QFETCH(int, failStatus);
    QFETCH(QString, failText);

    Scene scene;
    buildGroundAndBox(scene);
    QTemporaryDir dir;
    // The working folder is restored right after the export, before any check can return early.
    const QString previous = QDir::currentPath();
    if (failStatus == -2) {
        // A json.py that the analysis would import from the working folder without -I.
        writeFile(dir.filePath(QStringLiteral("json.py")),
                  "raise SystemExit('imported the wrong json')\n");
        QDir::setCurrent(dir.path());
    }
    const Outcome outcome = exportWith(scene, script, dir);
    QDir::setCurrent(previous);

    // Rows naming a stage: nothing exported, the last status is that stage, and the message starts
    // with its name.
    if (failStatus >= 0) {
        QVERIFY(!outcome.exported);
        QCOMPARE(outcome.statuses.last(), failStatus);
        QVERIFY2(outcome.failure.contains(failText), qPrintable(outcome.failure));
        // ParsingScript rows expect the parsing prefix; any other stage expects the generating
        // one.
        const QString stage = failStatus == ParsingScript
                                  ? QStringLiteral("Parsing script: ")
                                  : QStringLiteral("Generating environment: ");
        QVERIFY2(outcome.failure.startsWith(stage), qPrintable(outcome.failure));
        return;
    }
    QVERIFY2(outcome.exported, qPrintable(outcome.failure));
    // Each script that exports is stepped for 20 steps with action 0.
    const QJsonObject report = runModule(outcome.code, dir, plan(20, 0.0));
    if (failStatus == -3) {
        // The module runs, and stops at the first step with a clear error.
        QVERIFY2(report.value(QLatin1String("error")).toString().contains(failText),
                 qPrintable(report.value(QLatin1String("error")).toString()));
        return;
    }
    QVERIFY2(!report.contains(QLatin1String("error")),
             qPrintable(report.value(QLatin1String("error")).toString()));
    const QJsonArray rewards = report.value(QLatin1String("episodes"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QLatin1String("rewards"))
                                   .toArray();
    QCOMPARE(rewards.size(), 20);
    // QCOMPARE compares doubles fuzzily, not bit for bit.
    QCOMPARE(sum(rewards), rewardSum);
}

// The SceneMeta of a mixed scene, and a scene without a script goes straight to generation.
void TestExporter::noScript()
{
    Scene scene;
    // Box and arm are dynamic, the rock a static five-vertex polygon, and the hinge joins arm and
    // box.
    RectShape *box = addRect(scene, QStringLiteral("box"), 0.0, 1.0, 1.0, 0.5);
    box->setProperty("actForceX", true);
    box->setProperty("actTorque", true);
    addPolygon(scene, QStringLiteral("rock"), 0.0, -1.0,
               {{-1, 0}, {-0.5, 0.5}, {0.5, 0.5}, {1, 0}, {0, -0.5}}, false);
    RectShape *arm = addRect(scene, QStringLiteral("arm"), 0.0, 2.0, 0.2, 1.0);
    addJoint(scene, QStringLiteral("hinge"), 0.0, 1.5, arm, box);
    QTemporaryDir dir;
    const Outcome outcome = exportWith(scene, QByteArray(), dir);
    QVERIFY(outcome.exported);
    // Without a script no ParsingScript status is signalled.
    QCOMPARE(outcome.statuses, QList<int>({ProcessingScene, GeneratingEnvironment}));
    const SceneMeta &m = outcome.meta;
    QCOMPARE(m.numBodies, 3);
    QCOMPARE(m.numDynamicBodies, 2);
    QCOMPARE(m.numPolygonVertices, 5);
    QCOMPARE(m.numJoints, 1);
    QCOMPARE(m.actions, (QList<std::pair<int, int>>{{1, 0}, {3, 0}, {0, 0}}));
    QCOMPARE(m.bodyTypes, QList<int>({65543, 65544, 65543}));
    QCOMPARE(m.polygonVertexCounts, QList<int>({5}));
    // Bodies are indexed in the order added: the rock is 1, the only polygon; box and arm are 0
    // and 2.
    QCOMPARE(m.polygonBodies, QList<int>({1}));
    QCOMPARE(m.dynamicBodies, QList<int>({0, 2}));
    QCOMPARE(m.rewardNames, QStringList({"default"}));
    const QJsonObject report = runModule(outcome.code, dir, plan(5, 0.0));
    QVERIFY2(!report.contains(QLatin1String("error")),
             qPrintable(report.value(QLatin1String("error")).toString()));
}

void TestExporter::unreadableScript()
{
    Scene scene;
    buildGroundAndBox(scene);
    QTemporaryDir dir;
    // This file is never created, and exportWith is given a null script, so the path stays as set
    // here.
    scene.setScriptPath(dir.filePath(QStringLiteral("missing.py")));
    const Outcome outcome = exportWith(scene, QByteArray(), dir);
    QVERIFY(!outcome.exported);
    // The export fails at the parsing stage, and the message names the missing file.
    QCOMPARE(outcome.statuses, QList<int>({ProcessingScene, ParsingScript}));
    QVERIFY2(outcome.failure.startsWith(QLatin1String("Parsing script: cannot read the script ")),
             qPrintable(outcome.failure));
    QVERIFY2(outcome.failure.contains(QLatin1String("missing.py")), qPrintable(outcome.failure));
}

// An arm drawn bent by 20 degrees starts at the joint angle the editor reads, the bodies'
// relative angle, so its limits act where the user typed them.
void TestExporter::bentArmKeepsJointZero()
{
    Scene scene;
    RectShape *base = addRect(scene, QStringLiteral("base"), 0.0, 0.0, 1.0, 0.5, false);
    RectShape *upper = addRect(scene, QStringLiteral("upper"), 0.0, 1.0, 0.2, 1.0);
    // Only the upper link is turned; the base stays at 0.
    upper->setAngle(20.0);
    Joint *shoulder = addJoint(scene, QStringLiteral("shoulder"), 0.0, 0.5, upper, base);
    // The limits are given in degrees and read back from the module in radians.
    shoulder->setLowerAngle(-90.0f);
    shoulder->setUpperAngle(45.0f);
    shoulder->setProperty("enableLimit", true);
    QTemporaryDir dir;
    // Step i reports the joint's own reading at reset, the bodies' relative angle and the
    // two limits.
    const QByteArray probe =
        "class Arm(BaseEnv):\n"
        "    def reset(self):\n"
        "        self.start = (self.shoulder.angle, self.upper.angle - self.base.angle,\n"
        "                      self.shoulder.limits[0], self.shoulder.limits[1])\n"
        "    def step(self, action, n):\n"
        "        reward(self.start[n])\n";
    // In step n the reward is the n-th of the four values stored at reset.
    const Outcome outcome = exportWith(scene, probe, dir);
    QVERIFY2(outcome.exported, qPrintable(outcome.failure));
    const QJsonObject report = runModule(outcome.code, dir, plan(4, 0.0));
    QVERIFY2(!report.contains(QLatin1String("error")),
             qPrintable(report.value(QLatin1String("error")).toString()));
    const QJsonArray values = report.value(QLatin1String("episodes"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QLatin1String("rewards"))
                                  .toArray();
    QCOMPARE(values.size(), 4);
    // Clockwise 20 degrees in the editor is -20 degrees in Box2D.
    const double degree = M_PI / 180;
    // The joint reads the same -20 degrees as the bodies' relative angle, and the limits come back
    // as typed; each within 1e-4 radians.
    const double expected[4] = {-20 * degree, -20 * degree, -90 * degree, 45 * degree};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(values.at(i).toDouble() - expected[i]) < 1e-4,
                 qPrintable(QString::number(i)));
}

// A second export while the first one's analysis runs: the first one's processes are stopped
// and it reports nothing, so no module mixes two scripts.
void TestExporter::secondExportWins()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.py"));
    const QString second = dir.filePath(QStringLiteral("second.py"));
    writeFile(first,
              "class A(BaseEnv):\n    def step(self, action, n):\n        reward(1, 'first')\n");
    writeFile(second,
              "class B(BaseEnv):\n    def step(self, action, n):\n        reward(1, 'second')\n");
    Scene sceneA;
    buildGroundAndBox(sceneA);
    sceneA.setScriptPath(first);
    Scene sceneB;
    buildGroundAndBox(sceneB);
    sceneB.setScriptPath(second);
    // sceneC has no script.
    Scene sceneC;
    buildGroundAndBox(sceneC);

    Exporter exporter;
    exporter.setAnalysisInterpreter(QStringLiteral(QORV_VENV_PYTHON));
    QSignalSpy exported(&exporter, &Exporter::exported);
    QSignalSpy failed(&exporter, &Exporter::failed);
    exporter.exportForTraining(&sceneA);
    // Started straight after the first, while the first's analysis is still running.
    exporter.exportForTraining(&sceneB);
    // Waits until one signal of either kind has arrived; it must be the second export's.
    QTRY_COMPARE_WITH_TIMEOUT(exported.size() + failed.size(), 1, 20000);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(exported.at(0).at(1).value<SceneMeta>().rewardNames,
             QStringList({"default", "second"}));
    // The code holds B's class and none of A's.
    QVERIFY(exported.at(0).at(0).toString().contains(QLatin1String("class B(BaseEnv)")));
    QVERIFY(!exported.at(0).at(0).toString().contains(QLatin1String("class A(BaseEnv)")));

    // A scene without a script replaces a running analysis at once.
    exporter.exportForTraining(&sceneA);
    exporter.exportForTraining(&sceneC);
    // Checked without waiting: an export without a script reports within the call itself.
    QCOMPARE(exported.size(), 2);
    QCOMPARE(exported.at(1).at(1).value<SceneMeta>().rewardNames, QStringList({"default"}));
    // A later export completes normally, and the stopped one never reports in between.
    exporter.exportForTraining(&sceneB);
    // Three reports in all, so the stopped export of sceneA added none.
    QTRY_COMPARE_WITH_TIMEOUT(exported.size() + failed.size(), 3, 20000);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(exported.at(2).at(1).value<SceneMeta>().rewardNames,
             QStringList({"default", "second"}));
}

void TestExporter::analysisFailures_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("expected");

    // Sleeping 30 s exceeds the 500 ms timeout that analysisFailures passes.
    QTest::newRow("runs too long")
        << QByteArray("exec sleep 30\n") << QStringLiteral("ran longer than");
    QTest::newRow("exits silently")
        << QByteArray("exit 0\n") << QStringLiteral("the analysis reply is not a JSON object");
    // The message carries the exit code and the last line written to standard error.
    QTest::newRow("exits with an error") << QByteArray(
        "echo 'Traceback (most recent call last):' >&2\necho 'ValueError: boom' >&2\nexit 1\n")
                                         << QStringLiteral("exited with code 1 (ValueError: boom)");
    // Infinity is not valid JSON.
    QTest::newRow("Infinity in the reply")
        << QByteArray("echo '{\"calls\": [], \"longest\": Infinity}'\n")
        << QStringLiteral("not a JSON object");
    // calls must be a list, not a number.
    QTest::newRow("wrong shape") << QByteArray("echo '{\"calls\": 5, \"longest\": \"\"}'\n")
                                 << QStringLiteral("the analysis reply has the wrong shape");
    QTest::newRow("position outside the script") << QByteArray(
        "echo '{\"calls\": [{\"name\": \"terminate\", \"line\": 1, \"call\": [99, 0, 99, 11], "
        "\"callee\": [99, 0, 99, 9], \"receiver\": \"self\"}], \"longest\": \"x\"}'\n")
                                                 << QStringLiteral("a call of the wrong shape");
    // A null program writes no file, so the interpreter path names nothing.
    QTest::newRow("missing interpreter") << QByteArray() << QStringLiteral("Could not start");
}

// Fake analysis interpreters: every way the analysis can go wrong fails once, at the parsing
// stage, with a message, and within the timeout.
void TestExporter::analysisFailures()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("fakepython"));
    // For the null program the fake path is left missing.
    if (!program.isNull()) {
        QVERIFY(writeFile(fake, "#!/bin/sh\n" + program));
        // Owner execute permission lets the shell script run in the interpreter's place.
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Scene scene;
    buildGroundAndBox(scene);
    QElapsedTimer clock;
    clock.start();
    // A 500 ms analysis timeout; the loop in exportWith would give up only after 20.5 s, yet the
    // test requires under 10 s.
    const Outcome outcome = exportWith(scene, "class E(BaseEnv):\n    pass\n", dir, fake, 500);
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!outcome.exported);
    QCOMPARE(outcome.statuses.last(), int(ParsingScript));
    QVERIFY2(outcome.failure.startsWith(QLatin1String("Parsing script: ")),
             qPrintable(outcome.failure));
    QVERIFY2(outcome.failure.contains(expected), qPrintable(outcome.failure));
}

QTEST_MAIN(TestExporter)
#include "tst_exporter.moc"
