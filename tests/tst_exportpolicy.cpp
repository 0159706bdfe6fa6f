// Exporting a trained policy as an ONNX graph: "qorv export-policy" and "qorv export --policy" as a
// user runs them, with the graph checked here again, apart from the exporter's own check, against
// the models trained for it.

#include "export/scenereader.h"
#include "scene/scene.h"
#include "tests/commandrun.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace commandrun;

namespace {

// Runs the qorv executable and a Python interpreter as child processes to export trained policies
// and then check the resulting graphs independently. initTestCase writes a pendulum scene with a
// bounded push script and exports it and the cart-pole as packages under the shared temporary
// folder. It then trains the PPO, normalised PPO and SAC models there, and the tests that follow
// read those packages and models. Most tests call export-policy through exportPolicy, parse its
// printed check and episode lines, and hand the graph to check, which runs kCheck and returns its
// JSON report.
const QString kPython = QStringLiteral(QORV_VENV_PYTHON);
// A second interpreter, used only by the RLlib test, which is skipped when this path is not an
// executable file.
const QString kRayPython = QStringLiteral(QORV_RAY_PYTHON);

// Runs the executable with the environment from headless() and returns what finish collects. The
// default wait is 300000 ms, five minutes.
Result qorv(const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(QORV_EXECUTABLE), arguments);
    return finish(process, timeoutMs);
}

// Runs code through kPython -c, with the extra arguments landing in sys.argv[1:], inside folder.
// This lets the scripts' relative paths such as "packages" and "ppo.zip" resolve under the test
// folder. Unlike qorv, it leaves the inherited process environment as it is.
Result python(const QString &code, const QStringList &arguments, const QString &folder,
              int timeoutMs = 300000)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(kPython, QStringList{QStringLiteral("-c"), code} + arguments);
    return finish(process, timeoutMs);
}

// Path of an example scene in the source tree: example("cartpole") gives
// QORV_SOURCE_DIR/examples/cartpole.envscn.
QString example(const QString &name)
{
    return QStringLiteral(QORV_SOURCE_DIR "/examples/%1.envscn").arg(name);
}

// Trains the three models on the exported packages, briefly: the graph must act as the model
// does, whatever it learned. The normalised one is saved with its statistics beside it.
const char *const kTrain = R"(
import sys
import torch
from stable_baselines3 import PPO, SAC
from stable_baselines3.common.vec_env import DummyVecEnv, VecNormalize
sys.path.insert(0, "packages")
from cartpole.cartpole import make_env as cart_pole
from bounded.bounded import make_env as bounded
# One thread: a second one only waits for the core the other jobs of the machine hold.
torch.set_num_threads(1)
def limited(make):
    return DummyVecEnv([lambda: make({"max_episode_steps": 200})])
def ppo(env):
    return PPO("MlpPolicy", env, n_steps=128, batch_size=64, n_epochs=4, seed=0, device="cpu")
ppo(limited(cart_pole)).learn(256).save("ppo.zip")
normalised = VecNormalize(limited(cart_pole))
ppo(normalised).learn(256).save("normalised.zip")
normalised.save("normalised.vecnormalize.pkl")
SAC("MlpPolicy", limited(bounded), learning_starts=64, batch_size=64, seed=0,
    device="cpu").learn(128).save("sac.zip")
)";

// Checks a graph against its model on observations of episodes the tests play at random, and
// prints what the graph says of itself.
const char *const kCheck = R"(
import json, os, pickle, sys
import numpy as np
import onnxruntime
from stable_baselines3 import PPO, SAC
sys.path.insert(0, "packages")
graph, model_path, package = sys.argv[1:4]
make_env = __import__(package + "." + package, fromlist=["make_env"]).make_env
model = (SAC if "sac" in model_path else PPO).load(model_path, device="cpu")
statistics_path = model_path[:-4] + ".vecnormalize.pkl"
statistics = pickle.load(open(statistics_path, "rb")) if os.path.exists(statistics_path) else None
env = make_env({"max_episode_steps": 100})
observations = []
for seed in range(5):
    observation, _ = env.reset(seed=100 + seed)
    env.action_space.seed(100 + seed)
    for _ in range(100):
        observations.append(observation)
        observation, _, terminated, truncated, _ = env.step(env.action_space.sample())
        if terminated or truncated:
            break
observations = np.stack(observations)
session = onnxruntime.InferenceSession(graph)
actions = session.run(None, {"observation": observations})[0]
expected = model.predict(observations if statistics is None
                         else statistics.normalize_obs(observations), deterministic=True)[0]
low, high = env.action_space.low, env.action_space.high
meta = session.get_modelmeta().custom_metadata_map
print(json.dumps({
    "difference": float(np.max(np.abs(actions - expected))),
    # What the policy does with the observations as they come, unnormalised.
    "raw_difference": float(np.max(np.abs(
        actions - model.predict(observations, deterministic=True)[0]))),
    "within": bool(np.all(actions >= low) and np.all(actions <= high)),
    "bounds": [float(low[-1]), float(high[-1])],
    "scene": meta["qorv.scene"],
    "normalised": meta["qorv.normalised"],
    "observation": [entry["name"] for entry in json.loads(meta["qorv.observation"])],
    "action": [entry["name"] for entry in json.loads(meta["qorv.action"])],
    "versions": sorted(json.loads(meta["qorv.versions"])),
}))
)";

// Runs the exported package's agent with torch made unimportable, as in an environment that
// has only the package's requirements.
const char *const kRunWithoutTorch = R"(
import sys
sys.modules["torch"] = None
sys.path.insert(0, ".")
from cart.cartpole import make_env
from cart.policy import make_policy
policy = make_policy()
env = make_env({"max_episode_steps": 300})
observation, _ = env.reset(seed=3)
total = 0.0
for step in range(300):
    observation, reward, terminated, truncated, _ = env.step(policy(observation))
    total += reward
    if terminated or truncated:
        break
batch = policy([observation, observation])
print("return %g, batch %s, names %s" % (total, batch.shape, policy.observation_names[0]))
)";

} // namespace

// dir and boundedScene are state shared across all test slots. They are set up in initTestCase and
// read by the later tests, and the folder is removed only when the object is destroyed.
class TestExportPolicy : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once before the other slots, and each _data slot fills the rows
    // that its namesake runs once per row.
    void initTestCase();
    void graphActsAsTheModel_data();
    void graphActsAsTheModel();
    void statisticsAreInsideTheGraph();
    void refusesAModelOfAnotherScene();
    void packageRunsWithoutTorch();
    void rllibCheckpointExports();
    void wrongUse_data();
    void wrongUse();

private:
    // Returns the graph's path whether or not the export succeeded, so a caller can check that a
    // refused export left no file there.
    QString exportPolicy(const QString &model, const QString &scene, const QString &out,
                         Result *result);
    // Returns kCheck's JSON report, or an empty object when the script failed or printed no JSON.
    QJsonObject check(const QString &graph, const QString &model, const QString &package);

    // Holds the packages, trained models, graphs and the bounded scene for the whole run.
    QTemporaryDir dir;
    // Path of the pendulum scene rewritten to use push.py, set in initTestCase.
    QString boundedScene;
};

// The pendulum with a push of the script's own, whose bounds are not ±1, beside the motor's: the
// squashed action must be rescaled to each value's bounds.
const char *const kBoundedScript = R"(class Bounded(BaseEnv):
    def init(self):
        add_action_space([-3], [5])

    def step(self, action, step_num):
        self.bob.ApplyForceToCenter((float(action[0]), 0.0), True)
        reward(self.bob.position.y - self.pivot.position.y, 'height')
        if step_num + 1 >= 300:
            truncate()
)";

// Builds everything the tests share: the bounded scene, both exported packages and the three
// trained models. If a check here fails, QtTest runs none of the tests.
void TestExportPolicy::initTestCase()
{
    QVERIFY(dir.isValid());
    QString error;
    // Starts from the pendulum example and only swaps its script, so the bounded scene keeps
    // everything else the pendulum has.
    const std::unique_ptr<Scene> scene = readSceneFile(example(QStringLiteral("pendulum")), &error);
    QVERIFY2(scene, qPrintable(error));
    // The script is written under this name into the same folder as bounded.envscn just below.
    scene->setScriptPath(QStringLiteral("push.py"));
    boundedScene = dir.filePath(QStringLiteral("bounded.envscn"));
    {
        // Both files live in this block so they are closed, and their data flushed, before qorv
        // reads them in the loop below.
        QFile file(boundedScene);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        scene->writeToStream(out);
        QFile script(dir.filePath(QStringLiteral("push.py")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kBoundedScript);
    }

    // Exports each scene as a package named after it under packages/, which kTrain and kCheck
    // import as cartpole.cartpole and bounded.bounded.
    for (const auto &[name, path] :
         {std::pair{QStringLiteral("cartpole"), example(QStringLiteral("cartpole"))},
          std::pair{QStringLiteral("bounded"), boundedScene}}) {
        const Result exported = qorv({QStringLiteral("export"), path, QStringLiteral("--out"),
                                      dir.filePath(QStringLiteral("packages/") + name),
                                      QStringLiteral("--name"), name});
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    }
    // Training runs in dir, so the models land there as ppo.zip, normalised.zip with
    // normalised.vecnormalize.pkl beside it, and sac.zip.
    const Result trained = python(QString::fromUtf8(kTrain), {}, dir.path());
    QVERIFY2(trained.exitCode == 0, qPrintable(trained.err));
}

// model and out are taken relative to dir, while scene is passed as given, since callers pass
// either boundedScene or an example path; kPython is passed as the interpreter.
QString TestExportPolicy::exportPolicy(const QString &model, const QString &scene,
                                       const QString &out, Result *result)
{
    *result = qorv({QStringLiteral("export-policy"), dir.filePath(model), QStringLiteral("--scene"),
                    scene, QStringLiteral("--out"), dir.filePath(out), QStringLiteral("--python"),
                    kPython});
    return dir.filePath(out);
}

// The model path is made absolute within dir while the script also runs in dir, and package names
// the module that supplies make_env. A failed run's stderr is logged so that a later empty-report
// assertion has its cause in the output.
QJsonObject TestExportPolicy::check(const QString &graph, const QString &model,
                                    const QString &package)
{
    const Result checked =
        python(QString::fromUtf8(kCheck), {graph, dir.filePath(model), package}, dir.path());
    if (checked.exitCode != 0)
        qWarning("%s", qPrintable(checked.err));
    // fromJson gives a null document on empty or malformed output, whose object() is empty.
    return QJsonDocument::fromJson(checked.out.toUtf8()).object();
}

void TestExportPolicy::graphActsAsTheModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("firstObservation");
    QTest::addColumn<QString>("firstAction");
    QTest::addColumn<QString>("lastAction");
    // The cart-pole's reward is a count of steps: its returns are equal to the last bit. The
    // pendulum's are sums of continuous rewards, which actions apart in their last bits move
    // by as little.
    QTest::addColumn<double>("returnTolerance");
    // A tolerance of zero demands that graph and model returns on each of the exporter's episodes
    // be exactly equal.
    QTest::newRow("PPO, clipped") << "ppo.zip"
                                  << "cartpole"
                                  << "cart position x"
                                  << "cart force x"
                                  << "cart force x" << 0.0;
    // The motor's action comes first and the script's last, so the -3 and 5 bounds are the ones
    // kCheck reads from low[-1] and high[-1].
    QTest::newRow("SAC, squashed and rescaled") << "sac.zip"
                                                << "bounded"
                                                << "motor speed"
                                                << "motor motor speed"
                                                << "script 0" << 1e-5;
}

// The exporter's own check passes and says so, and the graph's actions on other observations
// are the model's deterministic ones, within the action bounds.
void TestExportPolicy::graphActsAsTheModel()
{
    QFETCH(QString, model);
    QFETCH(QString, package);
    QFETCH(QString, firstObservation);
    QFETCH(QString, firstAction);
    QFETCH(QString, lastAction);
    QFETCH(double, returnTolerance);
    // Only the bounded scene has no example of its own; the other package names map to an example
    // of the same name.
    const QString scene = package == QLatin1String("bounded") ? boundedScene : example(package);
    Result exported;
    // The graph is named after the model, e.g. ppo.zip.onnx, so the two rows do not overwrite each
    // other.
    const QString graph = exportPolicy(model, scene, model + QStringLiteral(".onnx"), &exported);
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.out + exported.err));
    static const QRegularExpression checked(
        QStringLiteral("Checked (\\d+) observations: largest difference (\\S+)"));
    const QRegularExpressionMatch match = checked.match(exported.out);
    QVERIFY2(match.hasMatch(), qPrintable(exported.out));
    // The exporter must have compared graph and model on at least 1000 observations, with a
    // largest difference of at most 1e-5.
    QVERIFY(match.captured(1).toInt() >= 1000);
    QVERIFY(match.captured(2).toDouble() <= 1e-5);
    // Each episode line gives the model's return and length, then the graph's: captures 1 and 2
    // belong to the model, 3 and 4 to the graph.
    static const QRegularExpression episode(
        QStringLiteral("^Episode \\d: return (\\S+), length (\\d+) \\(model\\) and (\\S+), length "
                       "(\\d+) \\(graph\\)$"),
        QRegularExpression::MultilineOption);
    int episodes = 0;
    for (auto it = episode.globalMatch(exported.out); it.hasNext(); ++episodes) {
        const QRegularExpressionMatch played = it.next();
        const double byModel = played.captured(1).toDouble();
        // The tolerance scales with returns above 1 in magnitude and is absolute below that. With
        // 1e-5 and a model return of 250, the graph may differ by 0.0025.
        QVERIFY2(std::abs(played.captured(3).toDouble() - byModel)
                     <= returnTolerance * std::max(1.0, std::abs(byModel)),
                 qPrintable(played.captured(0)));
        // Lengths are compared as text, so they must match exactly in both rows.
        QCOMPARE(played.captured(4), played.captured(2));
    }
    // The loop counts one per matched line, and the exporter must print exactly three.
    QCOMPARE(episodes, 3);

    // kCheck draws its observations from five episodes seeded 100 to 104, each up to 100 random
    // steps.
    const QJsonObject report = check(graph, model, package);
    QVERIFY2(!report.isEmpty(), "the check did not run");
    QVERIFY2(report.value(QStringLiteral("difference")).toDouble() <= 1e-5,
             qPrintable(QString::number(report.value(QStringLiteral("difference")).toDouble())));
    QVERIFY(report.value(QStringLiteral("within")).toBool());
    // The metadata names the scene by file name only, such as bounded.envscn.
    QCOMPARE(report.value(QStringLiteral("scene")).toString(), QFileInfo(scene).fileName());
    QCOMPARE(report.value(QStringLiteral("observation")).toArray().first().toString(),
             firstObservation);
    QCOMPARE(report.value(QStringLiteral("action")).toArray().first().toString(), firstAction);
    QCOMPARE(report.value(QStringLiteral("action")).toArray().last().toString(), lastAction);
    // versions is the sorted list of keys of the metadata's version map, and stable-baselines3
    // must be among them.
    QVERIFY(report.value(QStringLiteral("versions"))
                .toArray()
                .contains(QJsonValue(QStringLiteral("stable-baselines3"))));
    // bounds are the last action value's low and high: the script's -3 and 5 for the bounded
    // scene, and -1 and 1 for the cart-pole.
    if (package == QLatin1String("bounded"))
        QCOMPARE(report.value(QStringLiteral("bounds")).toArray(), (QJsonArray{-3.0, 5.0}));
    else
        QCOMPARE(report.value(QStringLiteral("bounds")).toArray(), (QJsonArray{-1.0, 1.0}));
}

// A model trained on normalised observations takes raw ones in its graph: it acts as the model
// behind VecNormalize, not as the same policy given the raw observations.
void TestExportPolicy::statisticsAreInsideTheGraph()
{
    Result exported;
    const QString normalised =
        exportPolicy(QStringLiteral("normalised.zip"), example(QStringLiteral("cartpole")),
                     QStringLiteral("normalised.onnx"), &exported);
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.out + exported.err));
    const QJsonObject report =
        check(normalised, QStringLiteral("normalised.zip"), QStringLiteral("cartpole"));
    // difference compares against predictions on normalize_obs of the observations, because kCheck
    // loads the statistics file found beside normalised.zip.
    QVERIFY(report.value(QStringLiteral("difference")).toDouble() <= 1e-5);
    QCOMPARE(report.value(QStringLiteral("normalised")).toString(), QStringLiteral("true"));
    // raw_difference feeds the same policy the unnormalised observations; it must exceed 1e-3,
    // otherwise the graph would be ignoring the statistics.
    QVERIFY2(report.value(QStringLiteral("raw_difference")).toDouble() > 1e-3,
             "the graph acts as if the observations were not normalised");
}

// Exports the cart-pole PPO model against the bounded scene, whose observation has one value where
// the model expects four. The exporter must exit with 1, write no graph, and leave no .tmp file in
// dir, hidden ones included.
void TestExportPolicy::refusesAModelOfAnotherScene()
{
    Result refused;
    const QString graph = exportPolicy(QStringLiteral("ppo.zip"), boundedScene,
                                       QStringLiteral("refused.onnx"), &refused);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("observes (4) where the scene gives (1)")),
             qPrintable(refused.err));
    QVERIFY(!QFileInfo::exists(graph));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// The package carries the graph, a module that runs it, and requirements without torch; its agent
// plays with torch out of reach.
void TestExportPolicy::packageRunsWithoutTorch()
{
    // The package goes under user/ so that kRunWithoutTorch, run in user, imports it as cart.
    const QString package = dir.filePath(QStringLiteral("user/cart"));
    const Result exported =
        qorv({QStringLiteral("export"), example(QStringLiteral("cartpole")),
              QStringLiteral("--out"), package, QStringLiteral("--policy"),
              dir.filePath(QStringLiteral("ppo.zip")), QStringLiteral("--python"), kPython});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.out + exported.err));
    // The package must hold the graph, the module that runs it, and the scene's environment
    // module.
    for (const char *name : {"policy.onnx", "policy.py", "cartpole.py"})
        QVERIFY2(QFileInfo::exists(QDir(package).filePath(QLatin1String(name))), name);
    QFile requirements(QDir(package).filePath(QStringLiteral("requirements.txt")));
    QVERIFY(requirements.open(QIODevice::ReadOnly));
    const QString pins = QString::fromUtf8(requirements.readAll());
    // onnxruntime must be pinned to an exact version on a line of its own. The substring torch
    // must not appear anywhere in the file.
    QVERIFY2(pins.contains(QRegularExpression(QStringLiteral("^onnxruntime==\\S+$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(pins));
    QVERIFY2(!pins.contains(QStringLiteral("torch")), qPrintable(pins));

    // kRunWithoutTorch sets sys.modules["torch"] to None, so any import of torch inside the
    // package fails. It plays up to 300 steps and then asks the policy for a batch of two
    // observations.
    const Result ran =
        python(QString::fromUtf8(kRunWithoutTorch), {}, dir.filePath(QStringLiteral("user")));
    QVERIFY2(ran.exitCode == 0, qPrintable(ran.err));
    // A batch of two observations yields an action array of shape (2, 1), and the first
    // observation name must be the cart's position.
    QVERIFY2(ran.out.contains(QStringLiteral("batch (2, 1), names cart position x")),
             qPrintable(ran.out));
}

// An RLlib checkpoint folder exports through its own module and action connectors, checked as a
// stable-baselines3 model is; "qorv play" plays it, with the loading code the export uses, and
// its deterministic episodes are those of the graph in the exported package.
void TestExportPolicy::rllibCheckpointExports()
{
    // Skipped rather than failed when the Ray interpreter is not an executable file.
    if (!QFileInfo(kRayPython).isExecutable())
        QSKIP("No Ray venv (.venv-ray): run scripts/install-ray.sh to test RLlib checkpoints.");
    const QString runs = dir.filePath(QStringLiteral("rllib"));
    // Trains 256 steps with seed 0 into rllib/ using the Ray interpreter, which must leave exactly
    // one checkpoint folder ending in .rllib.
    const Result trained =
        qorv({QStringLiteral("train"), example(QStringLiteral("cartpole")),
              QStringLiteral("--engine"), QStringLiteral("rllib"), QStringLiteral("--steps"),
              QStringLiteral("256"), QStringLiteral("--seed"), QStringLiteral("0"),
              QStringLiteral("--python"), kRayPython, QStringLiteral("--out"), runs});
    QVERIFY2(trained.exitCode == 0, qPrintable(trained.err));
    const QStringList checkpoints = QDir(runs).entryList({QStringLiteral("*.rllib")}, QDir::Dirs);
    QCOMPARE(checkpoints.size(), 1);

    const QString graph = dir.filePath(QStringLiteral("rllib.onnx"));
    const Result exported =
        qorv({QStringLiteral("export-policy"), QDir(runs).filePath(checkpoints.first()),
              QStringLiteral("--scene"), example(QStringLiteral("cartpole")),
              QStringLiteral("--out"), graph, QStringLiteral("--python"), kRayPython});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.out + exported.err));
    static const QRegularExpression checked(
        QStringLiteral("Checked \\d+ observations: largest difference (\\S+)"));
    const QRegularExpressionMatch match = checked.match(exported.out);
    QVERIFY2(match.hasMatch() && match.captured(1).toDouble() <= 1e-5, qPrintable(exported.out));
    // The backreferences \1 and \2 require the graph's return and length to repeat the model's
    // text exactly. Three matches therefore mean three identical episodes.
    static const QRegularExpression episode(
        QStringLiteral("^Episode \\d: return (\\S+), length (\\d+) \\(model\\) and \\1, length \\2 "
                       "\\(graph\\)$"),
        QRegularExpression::MultilineOption);
    QCOMPARE(exported.out.count(episode), 3);
    // Reads the qorv.algorithm entry of the graph's metadata, which must be RLlib PPO.
    const Result meta = python(QStringLiteral("import sys, onnxruntime\n"
                                              "print(onnxruntime.InferenceSession(sys.argv[1])"
                                              ".get_modelmeta().custom_metadata_map"
                                              "['qorv.algorithm'])"),
                               {graph}, dir.path());
    QCOMPARE(meta.out.trimmed(), QStringLiteral("RLlib PPO"));

    // Plays three episodes with seed 7 directly from the checkpoint.
    const Result played =
        qorv({QStringLiteral("play"), example(QStringLiteral("cartpole")),
              QDir(runs).filePath(checkpoints.first()), QStringLiteral("--episodes"),
              QStringLiteral("3"), QStringLiteral("--seed"), QStringLiteral("7"),
              QStringLiteral("--python"), kRayPython});
    QVERIFY2(played.exitCode == 0, qPrintable(played.out + played.err));
    // The graph plays as the player does: one vectorised environment seeded once.
    const Result byGraph = python(QStringLiteral(R"(
import sys
import onnxruntime
from stable_baselines3.common.vec_env import DummyVecEnv
sys.path.insert(0, "packages")
from cartpole.cartpole import make_env
session = onnxruntime.InferenceSession(sys.argv[1])
env = DummyVecEnv([make_env])
env.seed(7)
observation = env.reset()
total, length, done_episodes = 0.0, 0, 0
while done_episodes < 3:
    observation, reward, done, _ = env.step(session.run(None, {"observation": observation})[0])
    total += float(reward[0])
    length += 1
    if done[0]:
        done_episodes += 1
        print("episode %d: return %.2f, length %d" % (done_episodes, total, length))
        total, length = 0.0, 0
)"),
                                  {graph}, dir.path());
    // The graph script prints its lines in the same form as play, with two decimals for the
    // return, so the two outputs can be compared as text.
    QVERIFY2(byGraph.exitCode == 0, qPrintable(byGraph.err));
    // Only lines of this form are taken from play's output; exactly three must be present, and
    // they must equal the graph's, in order.
    static const QRegularExpression line(QStringLiteral("^episode \\d+: return \\S+, length \\d+$"),
                                         QRegularExpression::MultilineOption);
    QStringList playedEpisodes;
    for (auto it = line.globalMatch(played.out); it.hasNext();)
        playedEpisodes << it.next().captured(0);
    QCOMPARE(playedEpisodes.size(), 3);
    QCOMPARE(playedEpisodes.join(QLatin1Char('\n')), byGraph.out.trimmed());
}

// Each row holds export-policy's arguments, the expected exit code and a part of stderr: 2 for
// missing arguments, 1 for inputs that cannot be read.
void TestExportPolicy::wrongUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString scene = example(QStringLiteral("cartpole"));
    const QString out = QStringLiteral("--out");
    QTest::newRow("no model") << QStringList{} << 2 << "a model is needed";
    QTest::newRow("no scene") << QStringList{QStringLiteral("m.zip"), out, QStringLiteral("p.onnx")}
                              << 2 << "--scene SCENE is needed";
    QTest::newRow("no out") << QStringList{QStringLiteral("m.zip"), QStringLiteral("--scene"),
                                           scene}
                            << 2 << "--out FILE is needed";
    // Relative paths such as nowhere.zip resolve against the empty working folder that wrongUse
    // gives the process.
    QTest::newRow("missing model")
        << QStringList{QStringLiteral("nowhere.zip"), QStringLiteral("--scene"), scene, out,
                       QStringLiteral("p.onnx")}
        << 1 << "Reading the model: nowhere.zip does not exist";
    // The examples folder exists but is not a checkpoint.
    QTest::newRow("a folder that is no checkpoint")
        << QStringList{QStringLiteral(QORV_SOURCE_DIR "/examples"), QStringLiteral("--scene"),
                       scene, out, QStringLiteral("p.onnx")}
        << 1 << "is a folder but not an RLlib checkpoint";
    // m.zip is not in the working folder either; the row passes only if stderr names
    // nowhere.envscn.
    QTest::newRow("missing scene")
        << QStringList{QStringLiteral("m.zip"), QStringLiteral("--scene"),
                       QStringLiteral("nowhere.envscn"), out, QStringLiteral("p.onnx")}
        << 1 << "nowhere.envscn";
}

// Runs export-policy in a fresh temporary folder and waits up to 60 seconds. Besides the exit code
// and message, the folder must stay empty, so a failed call leaves neither output nor temporary
// files behind.
void TestExportPolicy::wrongUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir cwd;
    QProcess process;
    process.setProcessEnvironment(headless());
    process.setWorkingDirectory(cwd.path());
    process.start(QStringLiteral(QORV_EXECUTABLE),
                  QStringList{QStringLiteral("export-policy")} + arguments);
    const Result result = finish(process, 60000);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(QDir(cwd.path()).isEmpty());
}

QTEST_MAIN(TestExportPolicy)
#include "tst_exportpolicy.moc"
