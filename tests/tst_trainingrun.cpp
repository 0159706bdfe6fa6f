// Real training runs: the exporter's module, the venv's interpreter and stable-baselines3.

#include "export/exporter.h"
#include "tests/exampleexport.h"
#include "training/trainer.h"
#include "training/trainingprogram.h"
#include "training/trainingwindow.h"
#include "tst_exportscenes.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace exampleexport;
using namespace exportscenes;

namespace {

// Succeeds only if the file opens and every byte is written. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the module with a custom training file until the child ends.
Trainer *runToEnd(const Export &e, const QString &trainFile, int timeoutMs)
{
    // The algorithm "custom" runs the train(env) function of trainFile. QORV_VENV_PYTHON must be a
    // string literal defined at build time, because it goes into QStringLiteral.
    auto *trainer = new Trainer(QStringLiteral(QORV_VENV_PYTHON), e.module, recordLayoutOf(e.meta),
                                QStringLiteral("custom"), trainFile);
    trainer->setOpensWindow(false);
    // The spy is created before start() so that a quick end is still caught.
    QSignalSpy ended(trainer, &Trainer::ended);
    trainer->start();
    // wait()'s result is ignored, and the caller owns the returned trainer. A timeout shows up as
    // an endText() other than "Training finished".
    ended.wait(timeoutMs);
    return trainer;
}

// Averages episode lengths over an inclusive range. An empty range gives 0 instead of dividing by
// zero. Callers end the range at episodeCount() - 2, leaving out the last episode, which may still
// be running when the steps run out.
double meanLength(const TrainingRecordReader &records, int firstEpisode, int lastEpisode)
{
    double sum = 0.0;
    int count = 0;
    for (int e = firstEpisode; e <= lastEpisode; ++e, ++count)
        sum += double(records.episode(e).length);
    return count ? sum / count : 0.0;
}

// A train file for the custom mode. It seeds the action space and the environment with 0 and takes
// exactly 3000 sampled actions, so each run records 3000 steps. Each action is passed wrapped in a
// list.
const char *const kRandomActions = R"(
def train(env):
    env.action_space.seed(0)
    env.seed(0)
    env.reset()
    for _ in range(3000):
        env.step([env.action_space.sample()])
)";

} // namespace

class TestTrainingRun : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void customFileTrains();
    void builtInEndsWithTheWindow_data();
    void builtInEndsWithTheWindow();
    void cartPoleLearns();

private:
    // One temporary folder holds the train files of every test in the object. random.py is
    // rewritten by each test that uses it.
    QTemporaryDir dir;
};

// Each row gives an example's reward names. "default" is first in every row, followed by the names
// its script pays.
void TestTrainingRun::examples_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("rewards");
    const QString d = QStringLiteral("default");
    QTest::newRow("cart-pole") << "cartpole" << QStringList{d, QStringLiteral("alive")};
    QTest::newRow("pendulum") << "pendulum"
                              << QStringList{d, QStringLiteral("height"), QStringLiteral("effort")};
    QTest::newRow("lander") << "lander"
                            << QStringList{d, QStringLiteral("shaping"), QStringLiteral("time"),
                                           QStringLiteral("landing")};
    QTest::newRow("pusher") << "pusher"
                            << QStringList{d, QStringLiteral("progress"), QStringLiteral("contact"),
                                           QStringLiteral("delivered")};
    QTest::newRow("crawler") << "crawler" << QStringList{d, QStringLiteral("forward")};
}

// Every example exports with its script and streams whole episodes under random actions.
void TestTrainingRun::examples()
{
    QFETCH(QString, name);
    QFETCH(QStringList, rewards);
    Scene scene;
    QVERIFY(readExample(scene, name));
    const Export e = exportScene(scene);
    QVERIFY2(e.failure.isEmpty(), qPrintable(e.failure));
    // The names come from the exported metadata, in the order the rows give them.
    QCOMPARE(e.meta.rewardNames, rewards);

    const QString trainFile = dir.filePath(QStringLiteral("random.py"));
    QVERIFY(writeFile(trainFile, kRandomActions));
    std::unique_ptr<Trainer> run(runToEnd(e, trainFile, 120000));
    QVERIFY2(run->endText() == QLatin1String("Training finished"), qPrintable(run->errorTail()));
    const TrainingRecordReader &records = run->records();
    QVERIFY(!records.isCorrupt());
    QCOMPARE(records.stepCount(), qsizetype(3000));
    // At least two episodes are needed so that meanLength has one complete episode to average.
    QVERIFY(records.episodeCount() >= 2);
    qInfo("%s: %d episodes in 3000 random steps, mean length %.1f", qPrintable(name),
          records.episodeCount(), meanLength(records, 0, records.episodeCount() - 2));
}

// The box script pays 1 on "alive" and step_num on "count" and truncates at 50 steps, so episodes
// begin at multiples of 50. 256 steps give starts at 0, 50, …, 250: six episodes, the last one of
// six steps.
void TestTrainingRun::customFileTrains()
{
    Scene scene;
    RectShape *box = addRect(scene, QStringLiteral("box"), 0.0, 1.0, 0.5, 0.5);
    box->setProperty("actForceX", true);
    addRect(scene, QStringLiteral("ground"), 0.0, -0.25, 6.0, 0.5, false);
    const QString script = dir.filePath(QStringLiteral("box.py"));
    QVERIFY(writeFile(script, "class BoxEnv(BaseEnv):\n"
                              "    def step(self, action, step_num):\n"
                              "        reward(1, 'alive')\n"
                              "        reward(step_num, 'count')\n"
                              "        if step_num + 1 >= 50:\n"
                              "            truncate()\n"));
    scene.setScriptPath(script);
    const Export e = exportScene(scene);
    QVERIFY2(e.failure.isEmpty(), qPrintable(e.failure));

    // Printing, from Python and straight to the file descriptor, must not reach the records.
    const QString trainFile = dir.filePath(QStringLiteral("ppo256.py"));
    QVERIFY(writeFile(trainFile, R"(
import os
from stable_baselines3 import PPO

def train(env):
    print("hello from train")
    os.write(1, b"raw bytes on fd 1\n")
    model = PPO("MlpPolicy", env, n_steps=128, batch_size=64, n_epochs=1, seed=0)
    model.learn(total_timesteps=256)
    print("done")
)"));
    // n_steps=128 with total_timesteps=256 makes stable-baselines3 PPO collect exactly two
    // rollouts, hence exactly 256 recorded steps.
    std::unique_ptr<Trainer> run(runToEnd(e, trainFile, 180000));
    QVERIFY2(run->endText() == QLatin1String("Training finished"), qPrintable(run->errorTail()));
    const TrainingRecordReader &records = run->records();
    QVERIFY2(!records.isCorrupt(), qPrintable(records.error()));
    QCOMPARE(records.stepCount(), qsizetype(256));
    QCOMPARE(records.rewardCount(), 3); // default, alive, count
    for (int k = 0; k < records.episodeCount(); ++k)
        QCOMPARE(records.episode(k).firstStep, qsizetype(50 * k));
    QCOMPARE(records.episodeCount(), 6);
    // The running sums restart with every episode.
    QCOMPARE(records.cumulative(49)[1], 50.0f);
    QCOMPARE(records.cumulative(50)[1], 1.0f);
    // Column 2 is "count". Step 52 is step_num 2 of episode two, so its sum is 0 + 1 + 2.
    QCOMPARE(records.cumulative(52)[2], 0.0f + 1.0f + 2.0f);
    // Python's print output is found in errorTail(50), while the records stay uncorrupted.
    QVERIFY(run->errorTail(50).contains(QLatin1String("hello from train")));
}

void TestTrainingRun::builtInEndsWithTheWindow_data()
{
    QTest::addColumn<QString>("algorithm");
    // SAC learns from step 100 on, one gradient step per environment step: by step 200 it is
    // well into training.
    QTest::addColumn<int>("steps");
    QTest::newRow("PPO") << "ppo" << 300;
    QTest::newRow("SAC") << "sac" << 200;
}

// Starts a built-in algorithm with its window, waits for enough recorded steps, then closes the
// window. The trainer must delete itself, and its child process must be gone within 3 seconds.
void TestTrainingRun::builtInEndsWithTheWindow()
{
    QFETCH(QString, algorithm);
    QFETCH(int, steps);
    Scene scene;
    buildArm(scene);
    const Export e = exportScene(scene);
    QVERIFY2(e.failure.isEmpty(), qPrintable(e.failure));
    // Closing the window deletes the trainer, so a QPointer is used: it turns null instead of
    // dangling.
    QPointer<Trainer> run = new Trainer(QStringLiteral(QORV_VENV_PYTHON), e.module,
                                        recordLayoutOf(e.meta), algorithm, QString());
    QSignalSpy imported(run.data(), &Trainer::importFinished);
    run->start();
    // QTRY keeps the event loop running, so the child's output is read while the test waits up to
    // five minutes.
    QTRY_VERIFY_WITH_TIMEOUT(run->records().stepCount() >= steps, 300000);
    QCOMPARE(imported.size(), 1);
    QVERIFY(run->window() != nullptr);
    // The pid is read before the close, since the trainer no longer exists afterwards.
    const qint64 pid = run->processId();
    QVERIFY(pid > 0);
    QElapsedTimer clock;
    clock.start();
    run->window()->close();
    QTRY_VERIFY_WITH_TIMEOUT(run.isNull(), 3000);
    // /proc/<pid> exists as long as the process, or its unreaped entry, exists, so its absence
    // shows that the child has ended and been waited for.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    QVERIFY(clock.elapsed() < 3000);
}

// The example cart-pole with the built-in PPO settings, a fixed seed and one torch thread (so
// that the run is the same every time) and a budget that fits a test run.
void TestTrainingRun::cartPoleLearns()
{
    Scene scene;
    QVERIFY(readExample(scene, QStringLiteral("cartpole")));
    const Export e = exportScene(scene);
    QVERIFY2(e.failure.isEmpty(), qPrintable(e.failure));

    const QString randomFile = dir.filePath(QStringLiteral("random.py"));
    QVERIFY(writeFile(randomFile, kRandomActions));
    // This is the random-action baseline. The mean length of its complete episodes is the figure
    // the trained policy must beat.
    std::unique_ptr<Trainer> random(runToEnd(e, randomFile, 120000));
    const double randomMean =
        meanLength(random->records(), 0, random->records().episodeCount() - 2);

    // The Train button's PPO, its environments included, with a fixed seed and budget; the
    // policy it ends with plays five episodes on an environment of its own (a point a step).
    std::unique_ptr<Trainer> run(new Trainer(QStringLiteral(QORV_VENV_PYTHON), e.module,
                                             recordLayoutOf(e.meta), QStringLiteral("ppo"),
                                             QString()));
    run->setOpensWindow(false);
    trainingprogram::Options options;
    options.steps = 20480;
    options.seed = 0;
    options.runFolder = dir.filePath(QStringLiteral("learns"));
    // An evaluation interval equal to the step budget gives exactly one evaluation, at the end.
    options.evaluationInterval = options.steps;
    run->setOptions(options);
    QSignalSpy ended(run.get(), &Trainer::ended);
    QElapsedTimer clock;
    clock.start();
    run->start();
    // Unlike runToEnd, this checks that the run ends within nine minutes.
    QVERIFY(ended.wait(540000));
    QVERIFY2(run->endText() == QLatin1String("Training finished"), qPrintable(run->errorTail()));
    QCOMPARE(run->evaluations().size(), 1);
    const double trainedMean = run->evaluations().last().mean;
    qInfo("cart-pole: random mean episode length %.1f, after %lld PPO steps %.1f (%lld ms)",
          randomMean, qlonglong(options.steps), trainedMean, qlonglong(clock.elapsed()));
    // Three times the random mean episode length is the pass mark.
    QVERIFY(trainedMean > 3.0 * randomMean);
}

QTEST_MAIN(TestTrainingRun)
#include "tst_trainingrun.moc"
