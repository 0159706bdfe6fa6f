// Playing a trained model: "qorv play" as a user runs it, against stable-baselines3's own
// evaluation of the exported package, and the models it must refuse.

#include "export/exporter.h"
#include "export/scenereader.h"
#include "scene/scene.h"
#include "tests/commandrun.h"
#include "training/agentplay.h"
#include "training/playlauncher.h"
#include "training/savedrun.h"
#include "training/trainedspaces.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace commandrun;

namespace {

// Interpreter path of the build's virtual environment, passed to every command and package run
// that needs stable-baselines3.
const QString kPython = QStringLiteral(QORV_VENV_PYTHON);

// Runs the built qorv executable with the headless environment and waits for it through finish, by
// default up to 300000 ms, that is five minutes.
Result qorv(const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(QORV_EXECUTABLE), arguments);
    return finish(process, timeoutMs);
}

// Path of a scene file from the source tree's examples folder, e.g. "cartpole" gives
// examples/cartpole.envscn.
QString example(const QString &name)
{
    return QStringLiteral(QORV_SOURCE_DIR "/examples/%1.envscn").arg(name);
}

// Trains the example briefly with the built-in PPO and a fixed seed; the model's path, or empty.
QString trainBriefly(const QString &name, int steps, const QString &out)
{
    const Result trained =
        qorv({QStringLiteral("train"), example(name), QStringLiteral("--algo"),
              QStringLiteral("ppo"), QStringLiteral("--steps"), QString::number(steps),
              QStringLiteral("--seed"), QStringLiteral("0"), QStringLiteral("--eval-every"),
              QStringLiteral("0"), QStringLiteral("--checkpoint-every"), QStringLiteral("0"),
              QStringLiteral("--python"), kPython, QStringLiteral("--out"), out});
    // Training stderr is only logged here; whether a model exists is decided by the folder's
    // contents below.
    if (trained.exitCode != 0)
        qWarning("%s", qPrintable(trained.err));
    const QStringList models = QDir(out).entryList({QStringLiteral("*.zip")});
    // Exactly one .zip must be in the output folder; none or several both give an empty string,
    // which callers check with QVERIFY.
    return models.size() == 1 ? QDir(out).filePath(models.first()) : QString();
}

// "return R/length L" per episode, in order, from the lines of either program.
QStringList episodesIn(const QString &text)
{
    QStringList episodes;
    // Built once per process; MultilineOption lets ^ and $ match each line of the whole output.
    static const QRegularExpression line(
        QStringLiteral("^episode \\d+: return (-?[0-9.]+), length (\\d+)$"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The return is kept as printed text, e.g. "episode 2: return 9.00, length 9" gives
        // "9.00/9", so both programs must print returns with the same two decimals.
        episodes << match.captured(1) + QLatin1Char('/') + match.captured(2);
    }
    return episodes;
}

} // namespace

// Slots run in declaration order; windowShowsTheEvaluation relies on returnsMatchEvaluatePolicy
// having filled playedSummary.
class TestPlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void returnsMatchEvaluatePolicy();
    void windowShowsTheEvaluation();
    void refusesAnotherScenesModel();
    void sceneChangesNamed_data();
    void sceneChangesNamed();
    void newestModelOfARun_data();
    void newestModelOfARun();
    void wrongUse_data();
    void wrongUse();

private:
    // Holds every trained model, package and recorded run for the whole test case; removed when
    // the object is destroyed.
    QTemporaryDir dir;
    // Trained once in initTestCase and shared by the play tests.
    QString cartPoleModel;
    // What "qorv play" printed after the episodes of the model with seed 7.
    QString playedSummary;
};

void TestPlay::initTestCase()
{
    QVERIFY(dir.isValid());
    // Training for 2048 steps is enough to produce a model file; the tests compare episodes
    // between programs, not how good the model is.
    cartPoleModel =
        trainBriefly(QStringLiteral("cartpole"), 2048, dir.filePath(QStringLiteral("cartpole")));
    QVERIFY(!cartPoleModel.isEmpty());
}

// The same seed gives the same episodes as stable-baselines3's evaluate_policy on the exported
// package, and the recorded run replays them.
void TestPlay::returnsMatchEvaluatePolicy()
{
    const QString runPath = dir.filePath(QStringLiteral("played.envrun"));
    // Seed 7 and three episodes here must match the Python evaluation below and the settings the
    // window test uses.
    const Result played =
        qorv({QStringLiteral("play"), example(QStringLiteral("cartpole")), cartPoleModel,
              QStringLiteral("--episodes"), QStringLiteral("3"), QStringLiteral("--seed"),
              QStringLiteral("7"), QStringLiteral("--record"), runPath, QStringLiteral("--python"),
              kPython});
    QVERIFY2(played.exitCode == 0, qPrintable(played.err));
    const QStringList episodes = episodesIn(played.out);
    QCOMPARE(episodes.size(), 3);
    // Keeps the text from "Played: " up to the line that starts with "Run: ", which is the summary
    // the window's evaluation label must repeat.
    playedSummary = played.out.mid(played.out.indexOf(QStringLiteral("Played: ")));
    playedSummary.truncate(playedSummary.indexOf(QStringLiteral("\nRun: ")));
    QVERIFY2(playedSummary.startsWith(QStringLiteral("Played: return ")), qPrintable(played.out));

    // The package is written inside pkg so that the Python process, started in pkg, can import it
    // as cartpole_pkg.
    const QString package = dir.filePath(QStringLiteral("pkg/cartpole_pkg"));
    const Result exported = qorv({QStringLiteral("export"), example(QStringLiteral("cartpole")),
                                  QStringLiteral("--out"), package, QStringLiteral("--name"),
                                  QStringLiteral("cart_pole")});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    QProcess python;
    python.setWorkingDirectory(dir.filePath(QStringLiteral("pkg")));
    // The script seeds the vector env with 7 and evaluates deterministically, then prints the same
    // line format as qorv play, so episodesIn parses both outputs the same way.
    python.start(kPython, {QStringLiteral("-c"), QStringLiteral(R"(
import sys
sys.path.insert(0, ".")
from cartpole_pkg.cart_pole import make_env
from stable_baselines3 import PPO
from stable_baselines3.common.evaluation import evaluate_policy
from stable_baselines3.common.vec_env import DummyVecEnv
model = PPO.load(sys.argv[1], device="cpu")
env = DummyVecEnv([make_env])
env.seed(7)
returns, lengths = evaluate_policy(model, env, n_eval_episodes=3, deterministic=True,
                                   return_episode_rewards=True, warn=False)
for k, (r, n) in enumerate(zip(returns, lengths)):
    print("episode %d: return %.2f, length %d" % (k + 1, r, n))
)"),
                           cartPoleModel});
    // The model path reaches the script as sys.argv[1], the argument after the -c source.
    const Result evaluated = finish(python, 120000);
    QVERIFY2(evaluated.exitCode == 0, qPrintable(evaluated.err));
    // Returns and lengths must agree as text for each episode, in order.
    QCOMPARE(episodes, episodesIn(evaluated.out));

    QString error;
    // openSavedRun reports failure through a null pointer and the error text.
    std::unique_ptr<Trainer> run(openSavedRun(runPath, &error));
    QVERIFY2(run, qPrintable(error));
    // The replay is only inspected here, so no window is opened.
    run->setOpensWindow(false);
    // The recorded steps must equal the sum of the printed episode lengths, e.g. lengths 9, 12 and
    // 10 would need 31 steps.
    qsizetype steps = 0;
    for (const QString &episode : episodes)
        steps += episode.section(QLatin1Char('/'), 1).toLongLong();
    QCOMPARE(run->records().stepCount(), steps);
    // episode(2) is the third episode, so the record indices start at zero like the list.
    QCOMPARE(run->records().episode(2).length,
             episodes[2].section(QLatin1Char('/'), 1).toLongLong());
}

// Played from the editor, the episodes replay in a window that sums them up as the command does.
void TestPlay::windowShowsTheEvaluation()
{
    QString error;
    // The launcher takes the scene both as a parsed object and as a path in the request.
    const std::unique_ptr<Scene> scene = readSceneFile(example(QStringLiteral("cartpole")), &error);
    QVERIFY2(scene, qPrintable(error));
    PlayRequest request;
    request.scenePath = example(QStringLiteral("cartpole"));
    request.python = kPython;
    request.settings.model = cartPoleModel;
    request.settings.episodes = 3;
    request.settings.seed = 7;
    // Parent object passed to the launcher; the test never uses it directly.
    QObject runs;
    PlayLauncher launcher(&runs);
    launcher.exporter()->setAnalysisInterpreter(kPython);
    // QPointer clears itself if the Trainer is deleted, so the wait below cannot touch a freed
    // run.
    QPointer<Trainer> run;
    connect(&launcher, &PlayLauncher::runCreated, this,
            [&run](Trainer *created) { run = created; });
    launcher.launch(scene.get(), request);
    // Waits until the run reports any outcome, then requires it to be Finished and shows the error
    // tail otherwise.
    QTRY_VERIFY_WITH_TIMEOUT(run && run->outcome() != RunOutcome::None, 120000);
    QVERIFY2(run->outcome() == RunOutcome::Finished, qPrintable(run->errorTail()));
    TrainingWindow *window = run->window();
    QVERIFY(window);
    QVERIFY2(window->windowTitle().startsWith(QStringLiteral("Qorv - Playing cartpole.envscn")),
             qPrintable(window->windowTitle()));
    // The window's summary must read exactly like the command's, which only holds after
    // returnsMatchEvaluatePolicy has run.
    QCOMPARE(window->evaluationLabel()->text(), playedSummary);
    QVERIFY2(window->statusText().startsWith(QStringLiteral("Playing finished\n")),
             qPrintable(window->statusText()));
    QVERIFY2(window->statusText().contains(QStringLiteral("3 episodes played")),
             qPrintable(window->statusText()));
}

void TestPlay::refusesAnotherScenesModel()
{
    // 64 steps are enough to get a pendulum model whose observations do not fit the cart-pole
    // scene.
    const QString pendulumModel =
        trainBriefly(QStringLiteral("pendulum"), 64, dir.filePath(QStringLiteral("pendulum")));
    QVERIFY(!pendulumModel.isEmpty());
    const QString runPath = dir.filePath(QStringLiteral("refused.envrun"));
    const Result refused =
        qorv({QStringLiteral("play"), example(QStringLiteral("cartpole")), pendulumModel,
              QStringLiteral("--record"), runPath, QStringLiteral("--python"), kPython});
    // Exit code 1 marks a model that cannot be played, as in the wrongUse rows; 2 is kept for
    // wrong arguments.
    QCOMPARE(refused.exitCode, 1);
    // Both observation sizes appear in the message, with any numbers.
    static const QRegularExpression shapes(
        QStringLiteral("observes \\(\\d+\\) where the scene gives \\(\\d+\\)"));
    QVERIFY2(refused.err.contains(shapes), qPrintable(refused.err));
    // The pendulum's run kept its names: the message says which objects differ.
    QVERIFY2(refused.err.contains(QStringLiteral("Since training, trained with observations the "
                                                 "scene no longer has: ")),
             qPrintable(refused.err));
    QVERIFY2(refused.err.contains(QStringLiteral("the scene has observations it was not trained "
                                                 "with: cart position x")),
             qPrintable(refused.err));
    // The check happens before any episode is played.
    QVERIFY(!refused.out.contains(QStringLiteral("episode 1")));
    // A refused model leaves no run behind.
    QVERIFY(!QFileInfo::exists(runPath));
}

void TestPlay::sceneChangesNamed_data()
{
    // Each row passes names observed in training and names the scene observes now; the expected
    // text lists what is missing on each side.
    QTest::addColumn<QStringList>("trained");
    QTest::addColumn<QStringList>("now");
    QTest::addColumn<QString>("changes");
    const QStringList arm = {QStringLiteral("arm angle"), QStringLiteral("arm angular velocity")};
    // No difference gives an empty string, not a message.
    QTest::newRow("same") << arm << arm << QString();
    QTest::newRow("renamed")
        << arm << QStringList{QStringLiteral("link angle"), QStringLiteral("arm angular velocity")}
        << QStringLiteral("trained with observations the scene no longer has: arm angle; the scene "
                          "has observations it was not trained with: link angle");
    // A value observed twice and now once is one gone.
    QTest::newRow("twice") << QStringList{QStringLiteral("a x"), QStringLiteral("a x")}
                           << QStringList{QStringLiteral("a x")}
                           << QStringLiteral("trained with observations the scene no longer "
                                             "has: a x");
    // Eight new names, of which the message lists six and counts the other two.
    QStringList many;
    for (int i = 0; i < 8; ++i)
        many << QStringLiteral("b%1 angle").arg(i);
    QTest::newRow("many") << QStringList{} << many
                          << QStringLiteral("the scene has observations it was not trained with: "
                                            "b0 angle, b1 angle, b2 angle, b3 angle, b4 angle, "
                                            "b5 angle and 2 more");
}

void TestPlay::sceneChangesNamed()
{
    QFETCH(QStringList, trained);
    QFETCH(QStringList, now);
    QFETCH(QString, changes);
    // Only the first member of each pair gets names here; the second stays empty.
    QCOMPARE(trainedspaces::difference({trained, {}}, {now, {}}), changes);
}

void TestPlay::newestModelOfARun_data()
{
    QTest::addColumn<QStringList>("files"); // oldest first
    QTest::addColumn<QString>("newest");
    QTest::newRow("nothing yet") << QStringList{} << QString();
    QTest::newRow("checkpoints only")
        << QStringList{QStringLiteral("checkpoints/model_2048_steps.zip"),
                       QStringLiteral("checkpoints/model_4096_steps.zip")}
        << "checkpoints/model_4096_steps.zip";
    QTest::newRow("the final model last")
        << QStringList{QStringLiteral("checkpoints/model_2048_steps.zip"),
                       QStringLiteral("final.zip")}
        << "final.zip";
    // A run resumed into the same folder writes checkpoints after an older final model.
    QTest::newRow("a checkpoint after the final model")
        << QStringList{QStringLiteral("final.zip"),
                       QStringLiteral("checkpoints/model_2048_steps.zip")}
        << "checkpoints/model_2048_steps.zip";
}

// Watch plays the newest model a training run has written so far.
void TestPlay::newestModelOfARun()
{
    QFETCH(QStringList, files);
    QFETCH(QString, newest);
    // A fresh folder per row, with the checkpoints subfolder the run writes into.
    QTemporaryDir run;
    QVERIFY(QDir(run.path()).mkpath(QStringLiteral("checkpoints")));
    // Times start 100 seconds in the past and go up 10 seconds per file in list order, so the last
    // listed file is always the newest.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-100);
    for (qsizetype k = 0; k < files.size(); ++k) {
        QFile file(run.filePath(files[k]));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The choice is made on modification time, not on names: in the last row final.zip is
        // older than the checkpoint and loses.
        QVERIFY(file.setFileTime(start.addSecs(10 * k), QFileDevice::FileModificationTime));
    }
    // An empty folder yields an empty string; otherwise the full path of the newest file is
    // expected.
    QCOMPARE(AgentPlay::latestModel(run.path(), run.filePath(QStringLiteral("final.zip"))),
             newest.isEmpty() ? QString() : run.filePath(newest));
}

void TestPlay::wrongUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString scene = example(QStringLiteral("cartpole"));
    // Usage mistakes exit with 2; problems with the given model exit with 1.
    QTest::newRow("no model") << QStringList{scene} << 2 << "a scene file and a model are needed";
    // These rows pass the scene file twice, the second time as the model, so the argument being
    // checked is the only thing wrong.
    QTest::newRow("no episodes") << QStringList{scene, scene, QStringLiteral("--episodes"),
                                                QStringLiteral("0")}
                                 << 2 << "--episodes takes a whole number";
    QTest::newRow("negative seed")
        << QStringList{scene, scene, QStringLiteral("--seed"), QStringLiteral("-1")} << 2
        << "--seed takes a whole number";
    // The message names the path as given, relative here.
    QTest::newRow("missing model") << QStringList{scene, QStringLiteral("nowhere.zip")} << 1
                                   << "Reading the model: nowhere.zip does not exist";
    QTest::newRow("folder") << QStringList{scene, QStringLiteral(QORV_SOURCE_DIR "/examples")} << 1
                            << "is a folder";
    QTest::newRow("not a model") << QStringList{scene, scene, QStringLiteral("--python"), kPython}
                                 << 1 << "is not a saved stable-baselines3 model";
}

void TestPlay::wrongUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Every row runs the play command with a two-minute limit instead of the default five minutes.
    const Result result = qorv(QStringList{QStringLiteral("play")} + arguments, 120000);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

QTEST_MAIN(TestPlay)
#include "tst_play.moc"
