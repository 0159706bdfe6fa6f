#include "scene/itemtypes.h"
#include "tests/recordbytes.h"
#include "training/circulararrowitem.h"
#include "training/evaluationchart.h"
#include "training/graphwidget.h"
#include "training/linearrowitem.h"
#include "training/replayslider.h"
#include "training/replaytoolbar.h"
#include "training/replaywidget.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"

#include <QAbstractGraphicsShapeItem>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <limits>

using recordbytes::record;

namespace {

// A static ground, a box pushed along both its axes, a cart pushed along x, a ball pushed along
// y, and a motor joint; two reward components.
RecordLayout layout()
{
    RecordLayout l;
    l.bodies = 4;
    l.dynamicBodies = 3;
    l.joints = 1;
    l.bodyTypes = {ItemType::RectShape, ItemType::RectShape, ItemType::RectShape,
                   ItemType::CircleShape};
    l.dynamicBodyIndexes = {1, 2, 3};
    l.actions = {{ActionRef::ForceX, 1},
                 {ActionRef::ForceY, 1},
                 {ActionRef::ForceX, 2},
                 {ActionRef::ForceY, 3},
                 {ActionRef::JointMotor, 0}};
    l.rewardNames = {QStringLiteral("default"), QStringLiteral("speed")};
    return l;
}

QByteArray start()
{
    return record(0, {0, -1, 0,    4, 0.5f, 0, 0,  0, 0, 0,    0,    1, 1, 0, 0, 0, 2, 0,
                      0, 1,  0.5f, 0, 0,    0, -2, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0});
}

QByteArray step(float reward, float angle = 0.5f)
{
    QList<float> v;
    v << 0 << 1 << angle << 1 << 0 << 0; // box
    v << 2 << 0 << 0 << -1 << 0 << 0;    // cart
    v << -2 << 0 << 0 << 0 << 2 << 0;    // ball
    v << 0 << 0 << 0 << 1;               // joint
    v << 1 << 0.5f << -1 << 1 << 0.2f;   // actions
    v << reward << 1;                    // rewards
    return record(1, v);
}

} // namespace

class TestTrainingWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysBeforeDataDoNothing();
    void replayFollowsTheShownStep();
    void liveRunFollowsTheNewestEpisodes();
    void speed_data();
    void speed();
    void episodeChooser();
    void modelButton();
    void defaultRewardHiddenUntilUsed();
    void arrows();
    void arrowBoundsHoldTheHead();
    void graphs();
    void evaluationsBesideTheGraphs();
    void closingWaitsForTheModel();
    void settingsLine_data();
    void settingsLine();

private:
    Trainer *run = nullptr;
    TrainingWindow *window = nullptr;
};

void TestTrainingWindow::init()
{
    run = new Trainer(QString(), QString(), layout(), QStringLiteral("ppo"), QString());
    window = new TrainingWindow(run);
}

void TestTrainingWindow::cleanup()
{
    delete window;
    delete run;
}

void TestTrainingWindow::keysBeforeDataDoNothing()
{
    for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Space})
        QTest::keyClick(window, Qt::Key(key));
    QCOMPARE(window->currentStep(), qsizetype(-1));
    QVERIFY(!window->isPaused());
    QCOMPARE(window->replayControls()->maximum(), 0);
}

void TestTrainingWindow::replayFollowsTheShownStep()
{
    QSignalSpy range(window->replayControls()->slider(), &QSlider::rangeChanged);
    // Three episodes of three, two and two steps in one read: one update of the controls.
    run->acceptOutput(start() + step(1) + step(2) + step(3) + start() + step(4) + step(5) + start()
                      + step(6) + step(7));
    QCOMPARE(range.size(), 1);
    QCOMPARE(window->replayControls()->maximum(), 6);
    QCOMPARE(window->replayControls()->labelText(), QStringLiteral("0/6"));

    // A run without a program, as a saved one is, plays from its first step.
    QVERIFY(!window->replayControls()->isFollowing());
    window->tick();
    QCOMPARE(window->currentStep(), qsizetype(0));
    QCOMPARE(window->currentEpisode(), 0);
    // The first step of the third episode builds that episode, not the one before.
    window->seek(5);
    QCOMPARE(window->currentEpisode(), 2);
    // The shown episode follows the shown step back, too.
    QTest::keyClick(window, Qt::Key_Left);
    QCOMPARE(window->currentStep(), qsizetype(4));
    QCOMPARE(window->currentEpisode(), 1);
    window->seek(6);
    QTest::keyClick(window, Qt::Key_Right);
    QCOMPARE(window->currentStep(), qsizetype(6));
    window->seek(99); // no such step
    QCOMPARE(window->currentStep(), qsizetype(6));

    // Paused, new steps do not stretch the slider; playing again catches up.
    QTest::keyClick(window, Qt::Key_Space);
    QVERIFY(window->isPaused());
    run->acceptOutput(step(8) + step(9));
    QCOMPARE(window->replayControls()->maximum(), 6);
    QTest::keyClick(window, Qt::Key_Space);
    QVERIFY(!window->isPaused());
    QVERIFY(window->replayControls()->isPlaying());
    QCOMPARE(window->replayControls()->maximum(), 8);
}

void TestTrainingWindow::liveRunFollowsTheNewestEpisodes()
{
    // A run with a program (not started here) follows its newest episodes from the first tick.
    Trainer live(QStringLiteral("python3"), QString(), layout(), QStringLiteral("ppo"), QString());
    live.setOpensWindow(false);
    live.setNames(QStringLiteral("cart.envscn"), QStringLiteral("cart-20261214-120000"));
    TrainingWindow shown(&live);
    QCOMPARE(shown.windowTitle(),
             QStringLiteral("Qorv - Training cart.envscn - cart-20261214-120000"));
    QVERIFY(shown.replayControls()->isFollowing());
    // Episodes of steps 0-2, 3-4 and 5.
    live.acceptOutput(start() + step(1) + step(2) + step(3) + start() + step(4) + step(5) + start()
                      + step(6));
    shown.tick();
    QCOMPARE(shown.currentEpisode(), 2);
    QCOMPARE(shown.currentStep(), qsizetype(5));

    // Episodes of steps 7-8 and 9 come while step 6 of the shown one does: it plays to its end,
    // then the newest one starts.
    live.acceptOutput(step(7) + start() + step(8) + step(9) + start() + step(10));
    shown.tick();
    QCOMPARE(shown.currentStep(), qsizetype(6));
    shown.tick();
    QCOMPARE(shown.currentEpisode(), 4);
    QCOMPARE(shown.currentStep(), qsizetype(9));
    QCOMPARE(shown.replayControls()->value(), 9);

    // Stepping back by hand stops following: the replay plays on from there.
    QTest::keyClick(&shown, Qt::Key_Left);
    QVERIFY(!shown.replayControls()->isFollowing());
    QCOMPARE(shown.currentEpisode(), 3);
    live.acceptOutput(start() + step(11));
    shown.tick();
    QCOMPARE(shown.currentStep(), qsizetype(9));
    // Paused, the slider keeps its range and the label says where the newest step is.
    QTest::keyClick(&shown, Qt::Key_Space);
    live.acceptOutput(step(12));
    QCOMPARE(shown.replayControls()->labelText(), QStringLiteral("9/10 (newest 11)"));
    // End goes to the newest episode and follows again.
    QTest::keyClick(&shown, Qt::Key_End);
    QVERIFY(shown.replayControls()->isFollowing());
    QCOMPARE(shown.currentEpisode(), 5);
    QCOMPARE(shown.currentStep(), qsizetype(10));
    QCOMPARE(shown.replayControls()->labelText(), QStringLiteral("10/11"));
}

void TestTrainingWindow::speed_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("shown");
    // A saved run replays a step a tick at 1×; slower speeds gather the parts of a step.
    QTest::newRow("quarter, not a step yet") << 0.25 << 3 << -1;
    QTest::newRow("quarter, two steps") << 0.25 << 8 << 1;
    QTest::newRow("double") << 2.0 << 2 << 3;
    QTest::newRow("fastest shows all there is") << 0.0 << 1 << 6;
}

void TestTrainingWindow::speed()
{
    QFETCH(double, speed);
    QFETCH(int, ticks);
    QFETCH(int, shown);
    run->acceptOutput(start() + step(1) + step(2) + step(3) + start() + step(4) + step(5) + start()
                      + step(6) + step(7));
    window->replayToolbar()->setSpeed(speed);
    QCOMPARE(window->replayToolbar()->speed(), speed);
    for (int k = 0; k < ticks; ++k)
        window->tick();
    QCOMPARE(window->currentStep(), qsizetype(shown));
}

void TestTrainingWindow::episodeChooser()
{
    QSpinBox *box = window->replayToolbar()->episodeBox();
    run->acceptOutput(start() + step(1) + step(2) + step(3) + start() + step(4) + step(5) + start()
                      + step(6) + step(7));
    QCOMPARE(box->maximum(), 3);
    box->setValue(3);
    QCOMPARE(window->currentEpisode(), 2);
    QCOMPARE(window->currentStep(), qsizetype(5));
    QCOMPARE(window->replayControls()->value(), 5);
    // The box follows the replay into the next episode.
    window->seek(3);
    QCOMPARE(box->value(), 2);
}

// The run's model is offered where there is one: a saved run's once it has ended, a training
// run's (its newest checkpoint or model) while it trains; a player offers none. Its policy can be
// exported wherever it is offered.
void TestTrainingWindow::modelButton()
{
    QPushButton *button = window->replayToolbar()->modelButton();
    QPushButton *policy = window->replayToolbar()->policyButton();
    run->acceptOutput(start() + step(1));
    QVERIFY(button->isHidden());
    QVERIFY(policy->isHidden());
    run->endReplay(QStringLiteral("Saved run"), RunOutcome::Finished, QStringLiteral("m.zip"));
    QVERIFY(!button->isHidden());
    QCOMPARE(button->text(), QStringLiteral("Play Model"));
    QVERIFY(!policy->isHidden());

    for (const char *algorithm : {"ppo", "play"}) {
        Trainer live(QStringLiteral("python3"), QString(), layout(), QString::fromLatin1(algorithm),
                     QString());
        live.setOpensWindow(false);
        trainingprogram::Options options;
        options.runFolder = QStringLiteral("runs/cart");
        live.setOptions(options);
        TrainingWindow shown(&live);
        QPushButton *offered = shown.replayToolbar()->modelButton();
        QCOMPARE(offered->isHidden(), live.isPlayer());
        QCOMPARE(shown.replayToolbar()->policyButton()->isHidden(), live.isPlayer());
        if (!offered->isHidden())
            QCOMPARE(offered->text(), QStringLiteral("Watch"));
    }
}

void TestTrainingWindow::defaultRewardHiddenUntilUsed()
{
    // The script names "speed": the default component stays out of the charts while it is 0.
    run->acceptOutput(start() + step(0) + step(0));
    window->tick();
    window->tick();
    for (GraphWidget *graph : {window->rewardGraph(), window->cumulativeGraph()}) {
        QVERIFY(!graph->series(0)->isVisible());
        QVERIFY(graph->series(1)->isVisible());
        // Steps are whole numbers on the axis.
        QCOMPARE(graph->xAxis()->labelFormat(), QStringLiteral("%.0f"));
    }
    run->acceptOutput(step(-0.5f));
    window->tick();
    QVERIFY(window->rewardGraph()->series(0)->isVisible());
    QVERIFY(window->cumulativeGraph()->series(0)->isVisible());
    // The ticks count from 0, so that no label reads "-0.00".
    QCOMPARE(window->rewardGraph()->yAxis()->tickAnchor(), 0.0);
    QCOMPARE(window->rewardGraph()->yAxis()->tickType(), QValueAxis::TicksDynamic);
}

void TestTrainingWindow::arrows()
{
    run->acceptOutput(start() + step(1));
    window->tick();
    const QList<QGraphicsItem *> &actions = window->actionArrows();
    QCOMPARE(actions.size(), 5);
    // Force x and y of one body share an arrow; a force y after another body's force x has its own.
    QCOMPARE(actions[0], actions[1]);
    QVERIFY(actions[3] != actions[2]);
    QCOMPARE(actions[0]->parentItem(), window->bodyItems()[1]);
    QCOMPARE(actions[3]->parentItem(), window->bodyItems()[3]);
    auto *push = static_cast<LineArrowItem *>(actions[0]);
    QCOMPARE(push->dx(), TrainingWindow::kForceScale * 1.0);
    QCOMPARE(push->dy(), TrainingWindow::kForceScale * 0.5);
    QVERIFY(dynamic_cast<CircularArrowItem *>(actions[4]) != nullptr);
    // The box is turned by 0.5 rad; its force arrow turns with it, its velocity arrow does not
    // (it is drawn counter-rotated, which the square bounds allow).
    QCOMPARE(window->bodyItems()[1]->rotation(), -0.5 * 180.0 / M_PI);
    // A static body keeps a velocity arrow of length 0: a dot.
    QCOMPARE(window->velocityArrows()[0]->dx(), 0.0);
    QCOMPARE(window->velocityArrows()[0]->dy(), 0.0);
    QCOMPARE(window->velocityArrows()[1]->dx(), TrainingWindow::kVelocityScale * 1.0);
}

void TestTrainingWindow::arrowBoundsHoldTheHead()
{
    for (const QPointF v : {QPointF(30, 40), QPointF(-5, 0.5), QPointF(0, -100)}) {
        LineArrowItem arrow(v.x(), v.y(), Qt::green, true);
        const double length = std::hypot(v.x(), v.y());
        // The head's tip lies 6 px beyond the end, in whatever direction the parent turns it.
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const double a = degrees * M_PI / 180.0;
            const QPointF tip((length + 6.0) * std::cos(a), (length + 6.0) * std::sin(a));
            QVERIFY(arrow.boundingRect().contains(tip));
        }
    }
    CircularArrowItem arc(10, 200, false, Qt::red);
    QVERIFY(arc.boundingRect().contains(QPointF(0, -13)));
    QVERIFY(arc.boundingRect().contains(QPointF(13, 0)));
}

void TestTrainingWindow::graphs()
{
    QByteArray bytes = start();
    for (int k = 0; k < 150; ++k)
        bytes += step(k == 20 ? std::numeric_limits<float>::infinity() : (k == 30 ? -3.0f : 0.5f));
    run->acceptOutput(bytes);
    for (int k = 0; k < 150; ++k)
        window->tick();
    GraphWidget *rewards = window->rewardGraph();
    QCOMPARE(rewards->seriesCount(), qsizetype(2));
    QCOMPARE(rewards->series(0)->count(), 100);
    QCOMPARE(rewards->xAxis()->min(), 50.0);
    QCOMPARE(rewards->xAxis()->max(), 149.0);
    // The infinite reward neither widened the axis nor made a point; -3 did widen it.
    QCOMPARE(rewards->yAxis()->min(), -3.0);
    QCOMPARE(rewards->yAxis()->max(), 1.0);
    QVERIFY(std::isinf(window->cumulativeGraph()->yAxis()->max()) == false);

    // A seek replaces each series once.
    QSignalSpy replaced0(rewards->series(0), &QXYSeries::pointsReplaced);
    QSignalSpy replaced1(rewards->series(1), &QXYSeries::pointsReplaced);
    window->seek(40);
    QCOMPARE(replaced0.size(), 1);
    QCOMPARE(replaced1.size(), 1);
    QCOMPARE(rewards->series(0)->count(), 40); // steps 0 to 40 but the infinite one
    QCOMPARE(rewards->series(1)->count(), 41);

    // An index beyond the names is ignored.
    rewards->addPoint(5, 200, 1.0f);
    QCOMPARE(rewards->xAxis()->max(), 40.0);
}

void TestTrainingWindow::evaluationsBesideTheGraphs()
{
    // A run without evaluations, as a saved run replayed is, has neither chart nor settings.
    QVERIFY(!window->evaluationChart()->isVisibleTo(window));
    QVERIFY(!window->evaluationLabel()->isVisibleTo(window));
    QVERIFY(!window->settingsLabel()->isVisibleTo(window));

    // A child that reports two evaluations on its standard error; the program it is part of
    // reports its settings.
    QTemporaryDir dir;
    const QString trainFile = dir.filePath(QStringLiteral("train.py"));
    QFile file(trainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("def train(env):\n    pass\n");
    file.close();
    const QString module = QStringLiteral(R"(
import sys
sys.stderr.write('<<EVALUATION>>{"step": 100, "mean": 2.0, "std": 0.5, "episodes": 3}\n')
sys.stderr.write('<<EVALUATION>>{"step": 200, "mean": 5.0, "std": 1.5, "episodes": 1}\n')
sys.stderr.flush()
import gymnasium as gym
import numpy as np
class DummyFlatEnv(gym.Env):
    def __init__(self, render_mode=None):
        self.observation_space = gym.spaces.Box(-1, 1, (1,), np.float32)
        self.action_space = gym.spaces.Box(-1, 1, (1,), np.float32)
)");
    Trainer live(QStringLiteral(QORV_VENV_PYTHON), module, layout(), QStringLiteral("custom"),
                 trainFile);
    trainingprogram::Options options;
    options.seed = 3;
    options.evaluationInterval = 100;
    options.runFolder = dir.filePath(QStringLiteral("run"));
    live.setOptions(options);
    // The records come first here, so the window is there before the child starts.
    live.acceptOutput(start() + step(1));
    TrainingWindow *shown = live.window();
    QVERIFY(shown);
    EvaluationChart *chart = shown->evaluationChart();
    QVERIFY(!chart->isVisibleTo(shown));
    QVERIFY(shown->evaluationLabel()->isVisibleTo(shown));
    QCOMPARE(shown->evaluationLabel()->text(),
             QStringLiteral("Evaluation every 100 steps: none yet"));

    QSignalSpy ended(&live, &Trainer::ended);
    live.start();
    QVERIFY(ended.wait(60000));
    QCOMPARE(live.endText(), QStringLiteral("Training finished"));
    QVERIFY(chart->isVisibleTo(shown));
    QCOMPARE(chart->meanSeries()->count(), 2);
    QCOMPARE(chart->meanSeries()->at(1), QPointF(200, 5.0));
    QCOMPARE(chart->upperSeries()->at(1), QPointF(200, 6.5));
    QCOMPARE(chart->lowerSeries()->at(0), QPointF(100, 1.5));
    QVERIFY(chart->yAxis()->min() < 1.5 && chart->yAxis()->max() > 6.5);
    QCOMPARE(chart->xAxis()->max(), 200.0);
    QCOMPARE(shown->evaluationLabel()->text(),
             QStringLiteral("Evaluation at step 200: return 5.00 ± 1.50 over 1 episode"));
    QCOMPARE(shown->settingsLabel()->text(),
             QStringLiteral("Training file · 1 environment · seed 3 · 1 thread"));
    QVERIFY(shown->settingsLabel()->isVisibleTo(shown));
}

void TestTrainingWindow::closingWaitsForTheModel()
{
    // A child that takes longer than the run's own grace time to save its model once asked to
    // stop, as a built-in algorithm may on a busy machine.
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("model.zip"));
    const QString trainFile = dir.filePath(QStringLiteral("train.py"));
    QFile file(trainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("import time\ndef train(env):\n    time.sleep(120)\n");
    file.close();
    const QString module = QStringLiteral(R"(
import os, signal, time
def _save(signum, frame):
    time.sleep(3)
    with open(%1, "w") as model:
        model.write("model")
    os._exit(0)
signal.signal(signal.SIGTERM, _save)
import gymnasium as gym
import numpy as np
class DummyFlatEnv(gym.Env):
    def __init__(self, render_mode=None):
        self.observation_space = gym.spaces.Box(-1, 1, (1,), np.float32)
        self.action_space = gym.spaces.Box(-1, 1, (1,), np.float32)
)")
                               .arg(QStringLiteral("'%1'").arg(model));
    QPointer<Trainer> live = new Trainer(QStringLiteral(QORV_VENV_PYTHON), module, layout(),
                                         QStringLiteral("custom"), trainFile);
    trainingprogram::Options options;
    options.modelPath = model;
    live->setOptions(options);
    QSignalSpy imported(live.data(), &Trainer::importFinished);
    live->acceptOutput(start() + step(1));
    live->start();
    // The handler is in place once the module is imported.
    QVERIFY(imported.wait(60000));
    live->window()->close();
    QVERIFY(QFileInfo::exists(model));
    QTRY_VERIFY(live.isNull());
}

void TestTrainingWindow::settingsLine_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<qint64>("resumedStep");
    QTest::addColumn<QString>("expected");
    QTest::newRow("defaults") << QByteArray(R"({"algorithm":"ppo","environments":8,"seed":3,
                                 "threads":1})")
                              << qint64(0)
                              << QStringLiteral("PPO · 8 environments · seed 3 · 1 thread");
    QTest::newRow("file in processes")
        << QByteArray(R"({"algorithm":"custom","environments":1,"subprocesses":true,"seed":null,
                       "threads":0})")
        << qint64(0)
        << QStringLiteral("Training file · 1 environment in separate processes · random seed · "
                          "torch's threads");
    QTest::newRow("resumed, step known")
        << QByteArray(R"({"algorithm":"sac","environments":2,"seed":0,"threads":4,
                       "resumedFrom":"/runs/a/checkpoints/model_512_steps.zip"})")
        << qint64(1536)
        << QStringLiteral("SAC · 2 environments · seed 0 · 4 threads · continued from step 1,536");
    // A saved run's header knows the model it continued, not yet the step.
    QTest::newRow("resumed, from the header")
        << QByteArray(R"({"algorithm":"ppo","environments":8,"seed":1,"threads":1,
                       "resumedFrom":"/runs/a/checkpoints/model_512_steps.zip"})")
        << qint64(0)
        << QStringLiteral("PPO · 8 environments · seed 1 · 1 thread · continued from "
                          "model_512_steps.zip");
}

void TestTrainingWindow::settingsLine()
{
    QFETCH(QByteArray, settings);
    QFETCH(qint64, resumedStep);
    QFETCH(QString, expected);
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString text =
        TrainingWindow::settingsText(QJsonDocument::fromJson(settings).object(), resumedStep);
    QLocale::setDefault(previous);
    QCOMPARE(text, expected);
}

QTEST_MAIN(TestTrainingWindow)
#include "tst_trainingwindow.moc"
