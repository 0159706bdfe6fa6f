// Saved runs: written through while a run goes on, read back into the same replay, and read as
// far as they are whole when cut short or damaged.

#include "scene/itemtypes.h"
#include "tests/recordbytes.h"
#include "training/evaluationchart.h"
#include "training/graphwidget.h"
#include "training/runfile.h"
#include "training/savedrun.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"

#include <QLabel>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using recordbytes::record;

namespace {

// One dynamic box pushed along x; two reward components.
RecordLayout layout()
{
    // A single body that is also the only dynamic one, index 0. The one action pushes it along x.
    RecordLayout l;
    l.bodies = 1;
    l.dynamicBodies = 1;
    l.bodyTypes = {ItemType::RectShape};
    l.dynamicBodyIndexes = {0};
    l.actions = {{ActionRef::ForceX, 0}};
    // Two reward names give rewardCount() 2, and so two cumulative series in the window.
    l.rewardNames = {QStringLiteral("default"), QStringLiteral("alive")};
    return l;
}

// Three episodes of 4, 2 and 5 steps with rewards that differ from step to step.
QByteArray stream()
{
    QByteArray bytes;
    // n counts steps across all episodes, 0 to 10, so the step values 0.1 * n and 0.25 * n never
    // repeat between steps.
    int n = 0;
    for (int length : {4, 2, 5}) {
        // A start record is type 0 with 8 values; a step record is type 1 with 9 values. 4 + 2 + 5
        // = 11 steps in all.
        bytes += record(0, {0, 1, 0, 1, 1, 0, 0, 0});
        for (int i = 0; i < length; ++i, ++n)
            bytes += record(1, {0.1f * n, 1, 0, 0, 0, 0, 0.5f, 0.25f * n, 1});
    }
    return bytes;
}

// Must equal the step total of stream(); the replay and damage tests count against it.
constexpr int kSteps = 11;
// Bytes of a step record.
constexpr int kStepBytes = 1 + 9 * 4;

// The environment module of a stand-in training program: writes a few records and tells what a
// built-in algorithm tells (evaluations; when stopped, that it stopped early and saved its
// model), then `after` runs.
QString standInModule(const QString &after)
{
    // Writes three start and step record pairs, packed as a type byte and 8 or 9 floats, to
    // standard output. It then writes two evaluation markers to standard error before `after`. On
    // SIGTERM it prints stop and save markers and exits with status 0, so a stop ends as a stopped
    // run with a saved model.
    return QStringLiteral(R"(
import os, signal, struct, sys
def _stop(signum, frame):
    os.write(2, b'<<STOPPED>>{"step": 96}\n<<SAVED>>{"path": "model.zip", "step": 96}\n')
    os._exit(0)
signal.signal(signal.SIGTERM, _stop)
for k in range(3):
    os.write(1, struct.pack("=b8f", 0, 0, 1, 0, 1, 1, 0, 0, 0))
    os.write(1, struct.pack("=b9f", 1, 0, 1, 0, 0, 0, 0, 0.5, 0, float(k)))
os.write(2, b'<<EVALUATION>>{"step": 32, "mean": 2.0, "std": 0.5, "episodes": 3}\n')
os.write(2, b'<<EVALUATION>>{"step": 64, "mean": 5.0, "std": 1.5, "episodes": 3}\n')
%1
import gymnasium as gym
import numpy as np
class DummyFlatEnv(gym.Env):
    def __init__(self, render_mode=None):
        self.observation_space = gym.spaces.Box(-1, 1, (1,), np.float32)
        self.action_space = gym.spaces.Box(-1, 1, (1,), np.float32)
)")
        .arg(after);
}

// Returns the path once every byte is written, and an empty string if the file cannot be opened or
// the write is short.
QString writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

// A whole saved run as bytes: a header built from this file's layout, then the given records. An
// empty argument gives the header alone.
QByteArray saved(const QByteArray &records)
{
    runfile::RunInfo info;
    info.layout = layout();
    info.algorithm = QStringLiteral("ppo");
    info.sceneName = QStringLiteral("box.envscn");
    info.started = QDateTime::currentDateTime();
    return runfile::header(info) + records;
}

} // namespace

class TestRunFile : public QObject
{
    Q_OBJECT

private slots:
    void replayMatchesLiveRun();
    void replayNamesTheValuesDrawn();
    void reopenedRunShowsWhatTheWindowShowed();
    void failedStartLeavesNoRun_data();
    void failedStartLeavesNoRun();
    void damagedFiles_data();
    void damagedFiles();
};

void TestRunFile::replayMatchesLiveRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("box.envrun"));
    // No interpreter or module and never started: acceptOutput feeds it bytes as if they came from
    // a training program.
    Trainer live(QString(), QString(), layout(), QStringLiteral("ppo"), QString());
    live.setOpensWindow(false);
    // saveTo writes the header at once, so the file size measured next is the header alone.
    QVERIFY(live.saveTo(path, QStringLiteral("box.envscn")));
    const qint64 headerSize = QFileInfo(path).size();
    // In uneven pieces, as a pipe delivers them; each piece is on disk before the next arrives.
    const QByteArray bytes = stream();
    // 13-byte pieces split records across calls. After the second piece the file must be header +
    // 26 bytes; the last piece is capped at the stream's end.
    for (qsizetype at = 0; at < bytes.size(); at += 13) {
        live.acceptOutput(bytes.mid(at, 13));
        QCOMPARE(QFileInfo(path).size(), headerSize + std::min(at + 13, bytes.size()));
    }
    // The header keeps how the run trained: PPO's own number of environments here.
    QFile file(path);
    runfile::RunInfo info;
    QString headerError;
    QVERIFY(file.open(QIODevice::ReadOnly) && runfile::readHeader(file, &info, &headerError));
    // The header records 8 environments and 1 thread, the same values the replay's end text states
    // below.
    QCOMPARE(info.settings.value(QStringLiteral("environments")).toInt(), 8);
    QCOMPARE(info.settings.value(QStringLiteral("threads")).toInt(), 1);
    file.close();

    QString error;
    // The replay's window is watched through a QPointer, so closing the window can be seen to
    // delete it.
    Trainer *replay = openSavedRun(path, &error);
    QVERIFY2(replay, qPrintable(error));
    QPointer<TrainingWindow> window = replay->window();
    QVERIFY(window);
    const TrainingRecordReader &a = live.records();
    const TrainingRecordReader &b = replay->records();
    QCOMPARE(b.stepCount(), qsizetype(kSteps));
    QCOMPARE(b.episodeCount(), a.episodeCount());
    // Episode lengths and each reward component's return must match the live run's reader, episode
    // by episode.
    for (int e = 0; e < a.episodeCount(); ++e) {
        QCOMPARE(b.episode(e).length, a.episode(e).length);
        for (int i = 0; i < a.rewardCount(); ++i)
            QCOMPARE(b.episodeReturns(e)[i], a.episodeReturns(e)[i]);
    }
    QVERIFY(replay->endText().contains(QStringLiteral("11 steps in 3 episodes")));
    // It says how it trained; it has no evaluations to chart.
    QVERIFY2(replay->endText().endsWith(
                 QStringLiteral("\nPPO · 8 environments · random seed · 1 thread")),
             qPrintable(replay->endText()));
    // Without evaluation markers in the run, the evaluation chart stays hidden.
    QVERIFY(!window->evaluationChart()->isVisibleTo(window));

    // The window replays to the end, its graphs showing the live run's rewards and sums.
    while (window->currentStep() < kSteps - 1)
        window->tick();
    QCOMPARE(window->currentEpisode(), 2);
    // One cumulative series per reward component; its last point must sit at step 10 and carry the
    // live run's sum there.
    for (int i = 0; i < 2; ++i) {
        const QList<QPointF> sums = window->cumulativeGraph()->series(i)->points();
        QVERIFY(!sums.isEmpty());
        QCOMPARE(sums.last().x(), double(kSteps - 1));
        QCOMPARE(float(sums.last().y()), a.cumulative(kSteps - 1)[i]);
    }
    window->close();
    // Waits until the window, once closed, has been deleted.
    QTRY_VERIFY(!window);
}

void TestRunFile::replayNamesTheValuesDrawn()
{
    // Each episode start ends with the values drawn at its reset.
    RecordLayout randomised = layout();
    // Each start record then carries two extra values after its 8, one per randomised name, in the
    // order the names are listed.
    randomised.randomisedNames = {QStringLiteral("box.density"), QStringLiteral("box.angle")};
    QByteArray bytes;
    // Two one-step episodes, so step 0 starts episode 1 and step 1 starts episode 2.
    for (const float density : {0.75f, 1.25f}) {
        bytes += record(0, {0, 1, 0, 1, 1, 0, 0, 0, density, -0.5f});
        bytes += record(1, {0, 1, 0, 0, 0, 0, 0.5f, 0, 1});
    }
    runfile::RunInfo info;
    info.layout = randomised;
    info.algorithm = QStringLiteral("ppo");
    info.sceneName = QStringLiteral("box.envscn");
    info.started = QDateTime::currentDateTime();
    QTemporaryDir dir;
    const QString path =
        writeFile(dir.filePath(QStringLiteral("box.envrun")), runfile::header(info) + bytes);

    QString error;
    std::unique_ptr<Trainer> replay(openSavedRun(path, &error));
    QVERIFY2(replay, qPrintable(error));
    QCOMPARE(replay->layout().randomisedNames, randomised.randomisedNames);
    QCOMPARE(replay->records().episodeCount(), 2);
    TrainingWindow *window = replay->window();
    const auto *drawn = window->findChild<QLabel *>(QStringLiteral("DrawnValues"));
    QVERIFY(drawn);
    // Seeking to a step shows the values of the episode that step belongs to.
    window->seek(0);
    QCOMPARE(drawn->text(),
             QStringLiteral("Drawn for episode 1: box.density 0.75, box.angle -0.5"));
    window->seek(1);
    QCOMPARE(drawn->text(),
             QStringLiteral("Drawn for episode 2: box.density 1.25, box.angle -0.5"));

    // A run of a scene without ranges shows no such line.
    std::unique_ptr<Trainer> plain(openSavedRun(
        writeFile(dir.filePath(QStringLiteral("plain.envrun")), saved(stream())), &error));
    QVERIFY2(plain, qPrintable(error));
    plain->window()->seek(0);
    // The label exists but stays hidden when the layout has no randomised names.
    QVERIFY(plain->window()->findChild<QLabel *>(QStringLiteral("DrawnValues"))->isHidden());
}

void TestRunFile::reopenedRunShowsWhatTheWindowShowed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("box.envrun"));
    // The training file sleeps for 120 s, so this run can only end through stop().
    const QString trainFile = writeFile(dir.filePath(QStringLiteral("train.py")),
                                        "import time\ndef train(env):\n    time.sleep(120)\n");
    Trainer live(QStringLiteral(QORV_VENV_PYTHON), standInModule(QString()), layout(),
                 QStringLiteral("custom"), trainFile);
    live.setOpensWindow(false);
    trainingprogram::Options options;
    // The run folder must exist before the options naming it are handed to the trainer.
    options.runFolder = dir.filePath(QStringLiteral("box"));
    QVERIFY(QDir().mkpath(options.runFolder));
    live.setOptions(options);
    QVERIFY(live.saveTo(path, QStringLiteral("box.envscn")));
    // Both spies are made before start(), so no early signal is missed.
    QSignalSpy evaluated(&live, &Trainer::evaluated);
    QSignalSpy imported(&live, &Trainer::importFinished);
    live.start();
    // Its signal handler is in place once the program is imported.
    QVERIFY(imported.wait(60000));
    QTRY_COMPARE_WITH_TIMEOUT(evaluated.size(), 2, 60000);
    // stop() sends the stop and waits up to 15000 ms. The module's handler answers with the stop
    // and save markers checked next.
    live.stop(15000);
    QCOMPARE(live.outcome(), RunOutcome::Stopped);
    QVERIFY(live.stoppedEarly());
    QCOMPARE(live.savedModel(), QStringLiteral("model.zip"));

    QString error;
    std::unique_ptr<Trainer> replay(openSavedRun(path, &error));
    QVERIFY2(replay, qPrintable(error));
    TrainingWindow *window = replay->window();
    QVERIFY(window);
    // The module wrote three step records, one per start record.
    QCOMPARE(replay->records().stepCount(), qsizetype(3));
    QVERIFY2(replay->endText().endsWith(QStringLiteral("\nTraining stopped; model saved")),
             qPrintable(replay->endText()));
    QVERIFY(window->evaluationChart()->isVisibleTo(window));
    QCOMPARE(window->evaluationChart()->meanSeries()->count(), 2);
    // The second evaluation marker was written at step 64 with a mean of 5.0.
    QCOMPARE(window->evaluationChart()->meanSeries()->at(1), QPointF(64, 5.0));
    QVERIFY(window->evaluationLabel()->text().startsWith(QStringLiteral("Evaluation at step 64")));
}

void TestRunFile::failedStartLeavesNoRun_data()
{
    QTest::addColumn<QString>("interpreter");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("train");
    QTest::addColumn<bool>("started");

    const QString python = QStringLiteral(QORV_VENV_PYTHON);
    const QByteArray idle = "def train(env):\n    pass\n";
    // The module line is put before the dummy environment, so the import fails as the module
    // loads.
    QTest::newRow("missing package")
        << python << QStringLiteral("import no_such_package_of_qorv") << idle << true;
    // The program reported its settings (written into the run's folder) before failing.
    QTest::newRow("training file fails")
        << python << QString() << QByteArray("def train(env):\n    raise RuntimeError('no')\n")
        << true;
    // Every row but "cancelled" gets as far as starting the program and must end with a failed
    // signal.
    QTest::newRow("no interpreter")
        << QStringLiteral("/nonexistent/python3") << QString() << idle << true;
    // The start was given up before the program ran.
    QTest::newRow("cancelled") << python << QString() << idle << false;
}

void TestRunFile::failedStartLeavesNoRun()
{
    QFETCH(QString, interpreter);
    QFETCH(QString, module);
    QFETCH(QByteArray, train);
    QFETCH(bool, started);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("box.envrun"));
    const QString folder = dir.filePath(QStringLiteral("box"));
    const QString trainFile = writeFile(dir.filePath(QStringLiteral("train.py")), train);
    const QString source = module + QStringLiteral(R"(
import gymnasium as gym
import numpy as np
class DummyFlatEnv(gym.Env):
    def __init__(self, render_mode=None):
        self.observation_space = gym.spaces.Box(-1, 1, (1,), np.float32)
        self.action_space = gym.spaces.Box(-1, 1, (1,), np.float32)
)");
    auto run = std::make_unique<Trainer>(interpreter, source, layout(), QStringLiteral("custom"),
                                         trainFile);
    run->setOpensWindow(false);
    trainingprogram::Options options;
    options.runFolder = folder;
    QVERIFY(QDir().mkpath(folder));
    run->setOptions(options);
    // The run file exists from saveTo on, before any start, which is why the start's outcome
    // decides whether it stays.
    QVERIFY(run->saveTo(path, QStringLiteral("box.envscn")));
    QVERIFY(QFileInfo::exists(path));
    if (started) {
        QSignalSpy failed(run.get(), &Trainer::failed);
        run->start();
        // Waits up to 60 s for the failure. By the time it arrives, the run file must already be
        // gone.
        QVERIFY(failed.wait(60000));
        QVERIFY(!QFileInfo::exists(path));
    }
    // Destroying the trainer must remove the run file and also the run folder, which the test
    // itself created. For the cancelled row this is the only cleanup.
    run.reset();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestRunFile::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Rows with -1 expect openSavedRun to return null with the message in its error; the others
    // expect a run whose end text holds the message.
    QTest::addColumn<int>("steps"); // -1: the file does not open
    QTest::addColumn<QString>("message");
    const QByteArray whole = saved(stream());
    // The header's size comes from a second call with no records.
    const qsizetype header = saved(QByteArray()).size();
    QTest::newRow("whole") << whole << kSteps << QStringLiteral("11 steps in 3 episodes");
    // Chopping 3 bytes cuts into the last step record. The 10 whole steps before it stay readable.
    QTest::newRow("cut in the last record")
        << whole.chopped(3) << kSteps - 1 << QStringLiteral("cut short");
    QByteArray badType = whole;
    // The last two records are both steps of episode 3, so this index is the type byte of the last
    // step but one. Reading stops before it, leaving 9 steps.
    badType[whole.size() - 2 * kStepBytes] = 7; // the last step but one
    QTest::newRow("unknown record type") << badType << kSteps - 2 << QStringLiteral("damaged");
    // An empty message is contained in any text, so this row only checks that 0 steps are read.
    QTest::newRow("header only") << whole.left(header) << 0 << QString();
    QTest::newRow("cut in the header")
        << whole.left(header - 5) << -1 << QStringLiteral("cut short");
    QTest::newRow("not a run") << QByteArray("hello, world") << -1
                               << QStringLiteral("not a saved training run");
    QByteArray later = whole;
    later[8] = 2;
    QTest::newRow("later version") << later << -1 << QStringLiteral("format version 2");
    QByteArray lengthDamaged = whole;
    lengthDamaged[14] = 0x7f;
    // An overwritten header byte must stop the file from opening, with the header reported as
    // damaged.
    QTest::newRow("header length damaged") << lengthDamaged << -1 << QStringLiteral("damaged");
    runfile::RunInfo bad;
    bad.layout = layout();
    // The layout has one body, index 0, so an action naming body 3 must be refused when the header
    // is read.
    bad.layout.actions = {{ActionRef::Torque, 3}}; // a body that does not exist
    QTest::newRow("action out of range")
        << runfile::header(bad) << -1 << QStringLiteral("names no body");
}

void TestRunFile::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, steps);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.envrun"));
    QFile file(path);
    // The bytes go to disk as they are, so the reader sees exactly the damaged content of the row.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    QString error;
    std::unique_ptr<Trainer> run(openSavedRun(path, &error));
    if (steps < 0) {
        QVERIFY(!run);
        QVERIFY2(error.contains(message), qPrintable(error));
        return;
    }
    QVERIFY2(run, qPrintable(error));
    QCOMPARE(run->records().stepCount(), qsizetype(steps));
    QVERIFY2(run->endText().contains(message), qPrintable(run->endText()));
    // A readable file never claims damage it does not have, and a damaged one says so.
    QCOMPARE(run->endText().contains(QStringLiteral("damaged"))
                 || run->endText().contains(QStringLiteral("cut short")),
             QTest::currentDataTag() != QLatin1String("whole")
                 && QTest::currentDataTag() != QLatin1String("header only"));
}

QTEST_MAIN(TestRunFile)
#include "tst_runfile.moc"
