/*
 * Tests Trainer, which runs given Python source with an interpreter, reads fixed-size binary
 * records from the child's standard output against a RecordLayout, and watches its standard error
 * for marker lines. Fixture programs write crafted records, then exit, crash, print text or ignore
 * SIGTERM. The data-driven fixtures test checks which of the failed, importFinished, ended and
 * streamCorrupt signals fire, the end text, the step count, and the removal of the private script
 * folder. Other slots check the bound on kept standard error, the end of a stubborn child on
 * window close, a single queued failure for a bad interpreter, TrainingMarker parsing, and that
 * each bundled training script binds every name it uses.
 */
#include "scene/itemtypes.h"
#include "training/trainer.h"
#include "training/trainingmarker.h"
#include "training/trainingwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

// One dynamic body, one action, one reward: starts of 8 values, steps of 8 values.
RecordLayout fixtureLayout()
{
    // kWriters packs each record as "=b8f": a tag byte (0 for a start, 1 for a step) and eight
    // floats, 1 + 8 × 4 = 33 bytes with standard sizes. That matches this layout's eight values
    // per start and per step.
    RecordLayout layout;
    layout.bodies = 1;
    layout.dynamicBodies = 1;
    layout.bodyTypes = {ItemType::RectShape};
    layout.dynamicBodyIndexes = {0};
    layout.actions = {{ActionRef::ForceX, 0}};
    layout.rewardNames = {QStringLiteral("default")};
    return layout;
}

// Python that writes crafted records straight to standard output.
const char *const kWriters = R"(
import os, signal, struct, sys, time
def start():
    os.write(1, struct.pack("=b8f", 0, 0, 1, 0, 1, 1, 0, 0, 0))
def step(k):
    os.write(1, struct.pack("=b8f", 1, 0, 1, 0, 0, 0, 0, 0.5, float(k)))
)";

// Relies on the Linux /proc tree. A pid of zero or below gives false, so an unknown process is
// never reported gone.
bool processGone(qint64 pid)
{
    return pid > 0 && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

class TestTrainer : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void unboundedStandardErrorStaysBounded();
    void ignoredTerminateStillEndsOnClose();
    void missingInterpreterFailsOnce();
    void markers_data();
    void markers();
    void fragmentsNameOnlyWhatTheyHave_data();
    void fragmentsNameOnlyWhatTheyHave();
};

// Each row gives Python appended after the record writers and run as the child, whether failed
// fires once, whether importFinished fires, the steps expected in the records, and the end text.
void TestTrainer::fixtures_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<qsizetype>("steps");
    QTest::addColumn<QString>("endText");

    // The exit comes before any record, so the run counts as failed, and the end text carries the
    // exit code.
    QTest::newRow("exit 3 before data")
        << "sys.exit(3)" << true << false << qsizetype(0) << "Training stopped: exit code 3";
    // Even a clean exit counts as a failure when no record and no import marker came.
    QTest::newRow("exit 0 without data")
        << "sys.exit(0)" << true << false << qsizetype(0) << "Training finished";
    // A training function that returns at once: the import marker came, then nothing.
    QTest::newRow("train returns at once")
        << "" << true << true << qsizetype(0) << "Training finished";
    // The trailing bytes are a step's tag and two bytes of its floats: 3 of 33 bytes. Only step(1)
    // counts, and the 3 bytes stay pending; fixtures checks this for any module containing
    // "b'\x01".
    QTest::newRow("two and a half records, exit 1")
        << "start(); step(1); os.write(1, b'\\x01\\x00\\x00'); sys.exit(1)" << false << false
        << qsizetype(1) << "Training stopped: exit code 1";
    // Once records have arrived, a crash is reported in the end text and not through failed, and
    // both steps are kept.
    QTest::newRow("killed after data")
        << "start(); step(1); step(2); os.kill(os.getpid(), signal.SIGKILL)" << false << false
        << qsizetype(2) << "Training stopped: crashed";
    // Its standard input is the null device: input() ends at once instead of blocking.
    QTest::newRow("input()") << "input()" << true << false << qsizetype(0)
                             << "Training stopped: exit code 1";
    // Text in the stream: what came before stays, the rest is not read, the child goes on.
    QTest::newRow("text in the stream")
        << "start(); step(1); print('hello'); sys.stdout.flush(); step(2)" << false << true
        << qsizetype(1) << "Training finished";
}

void TestTrainer::fixtures()
{
    QFETCH(QString, module);
    QFETCH(bool, fails);
    QFETCH(bool, imported);
    QFETCH(qsizetype, steps);
    QFETCH(QString, endText);

    QTemporaryDir dir;
    // train.py only needs a train function that does nothing; the row's module decides how the
    // child behaves.
    const QString trainFile = dir.filePath(QStringLiteral("train.py"));
    QFile file(trainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("def train(env):\n    pass\n");
    file.close();

    // A stand-in environment class, so that the wrapper's DummyVecEnv can be built.
    const QString source = QString::fromLatin1(kWriters) + module + QStringLiteral(R"(
import gymnasium as gym
import numpy as np
class DummyFlatEnv(gym.Env):
    def __init__(self, render_mode=None):
        self.observation_space = gym.spaces.Box(-1, 1, (1,), np.float32)
        self.action_space = gym.spaces.Box(-1, 1, (1,), np.float32)
)");
    // The trainer is created with new so that deleting it at the end can be checked to remove the
    // script folder.
    auto *trainer = new Trainer(QStringLiteral(QORV_VENV_PYTHON), source, fixtureLayout(),
                                QStringLiteral("custom"), trainFile);
    QSignalSpy failed(trainer, &Trainer::failed);
    QSignalSpy importDone(trainer, &Trainer::importFinished);
    QSignalSpy ended(trainer, &Trainer::ended);
    QSignalSpy corrupt(trainer, &Trainer::streamCorrupt);
    trainer->start();
    const QString folder = trainer->scriptDirectory();
    // The script folder has no group read, other read or other write permission bits set.
    QCOMPARE(QFileInfo(folder).permissions()
                 & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(ended.wait(60000));
    // failed is delivered queued, so it can land after ended; running the event loop once lets the
    // spy see it.
    QTest::qWait(0); // failures arrive queued
    QCOMPARE(failed.size(), fails ? 1 : 0);
    QCOMPARE(importDone.size() > 0, imported);
    QCOMPARE(trainer->endText(), endText);
    QCOMPARE(trainer->records().stepCount(), steps);
    // The window is checked only for rows with steps; the first line of its status must equal the
    // end text.
    if (steps > 0) {
        QVERIFY(trainer->window() != nullptr);
        QCOMPARE(trainer->window()->statusText().section(QLatin1Char('\n'), 0, 0), endText);
    }
    // Only the row that prints text corrupts the stream, and the window's status then says so.
    QCOMPARE(corrupt.size(), module.contains(QLatin1String("print")) ? 1 : 0);
    if (!corrupt.isEmpty())
        QVERIFY(trainer->window()->statusText().contains(QLatin1String("corrupt")));
    if (module.contains(QLatin1String("b'\\x01")))
        QCOMPARE(trainer->records().pendingBytes(), qsizetype(3));
    delete trainer;
    QVERIFY(!QFileInfo::exists(folder));
}

void TestTrainer::unboundedStandardErrorStaysBounded()
{
    // Eight megabytes of a progress bar that never ends its line, then the records.
    const QString source = QString::fromLatin1(kWriters) + QStringLiteral(R"(
for i in range(200000):
    sys.stderr.write("progress %6d\r" % i)
sys.stderr.flush()
start(); step(1)
sys.stderr.write("\n<<IMPORT>>\n"); sys.stderr.flush()
sys.exit(0)
)");
    Trainer trainer(QStringLiteral(QORV_VENV_PYTHON), source, fixtureLayout(),
                    QStringLiteral("ppo"), QString());
    trainer.setOpensWindow(false);
    QSignalSpy ended(&trainer, &Trainer::ended);
    QSignalSpy importDone(&trainer, &Trainer::importFinished);
    trainer.start();
    QVERIFY(ended.wait(60000));
    // The kept standard error stays within kErrorTailBytes, however long the child's unended line
    // gets.
    QVERIFY(trainer.errorTailBytes() <= Trainer::kErrorTailBytes);
    QCOMPARE(importDone.size(), 1); // the marker after the long line is still seen
    QCOMPARE(trainer.records().stepCount(), qsizetype(1));
    // The kept tail starts at the last progress text, so everything written before it in that line
    // was dropped.
    QVERIFY(trainer.errorTail().startsWith(QLatin1String("progress 199999")));
}

// The child ignores SIGTERM and sleeps for two minutes, yet closing the window must end it and
// destroy the trainer within three seconds.
void TestTrainer::ignoredTerminateStillEndsOnClose()
{
    const QString source = QString::fromLatin1(kWriters) + QStringLiteral(R"(
signal.signal(signal.SIGTERM, signal.SIG_IGN)
start(); step(1)
time.sleep(120)
)");
    // QPointer turns null once the trainer is deleted. The test never deletes it; closing its
    // window must.
    QPointer<Trainer> trainer = new Trainer(QStringLiteral(QORV_VENV_PYTHON), source,
                                            fixtureLayout(), QStringLiteral("ppo"), QString());
    QSignalSpy read(trainer.data(), &Trainer::recordsRead);
    trainer->start();
    // Waiting for records means the child has started and is in its sleep.
    QVERIFY(read.wait(60000));
    const qint64 pid = trainer->processId();
    QVERIFY(pid > 0);
    QVERIFY(!processGone(pid));
    QElapsedTimer clock;
    clock.start();
    trainer->window()->close();
    QTRY_VERIFY_WITH_TIMEOUT(trainer.isNull(), 3000);
    QVERIFY(processGone(pid));
    QVERIFY(clock.elapsed() < 3000);
}

void TestTrainer::missingInterpreterFailsOnce()
{
    Trainer trainer(QStringLiteral("/nonexistent/python"), QString(), fixtureLayout(),
                    QStringLiteral("ppo"), QString());
    QSignalSpy failed(&trainer, &Trainer::failed);
    trainer.start();
    // This second call is a duplicate start on the same trainer.
    trainer.start();            // refused: one run per trainer
    QCOMPARE(failed.size(), 0); // never from inside start()
    QVERIFY(failed.wait(5000));
    // The short wait gives a second queued failure time to arrive before the count is checked.
    QTest::qWait(10);
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(QLatin1String("Could not start")));
}

// Each row gives one line of standard error, whether it parses as a marker, and the expected name
// and compact JSON payload.
void TestTrainer::markers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("bare notice") << QByteArray("<<IMPORT>>") << true << QByteArray("IMPORT")
                                 << QByteArray("{}");
    QTest::newRow("with payload") << QByteArray(R"(<<SAVED>>{"path": "m.zip", "step": 96})") << true
                                  << QByteArray("SAVED")
                                  << QByteArray(R"({"path":"m.zip","step":96})");
    // Whitespace between the name and the payload is allowed.
    QTest::newRow("space before payload")
        << QByteArray(R"(<<ITERATION>> {"steps": 4000})") << true << QByteArray("ITERATION")
        << QByteArray(R"({"steps":4000})");
    // The JSON is cut off, so the whole line is rejected and not only its payload.
    QTest::newRow("payload cut short")
        << QByteArray(R"(<<EVALUATION>>{"step": 1)") << false << QByteArray() << QByteArray();
    // A payload must be a JSON object; an array is refused.
    QTest::newRow("payload not an object")
        << QByteArray("<<SETTINGS>>[1, 2]") << false << QByteArray() << QByteArray();
    QTest::newRow("no name") << QByteArray("<<>>{}") << false << QByteArray() << QByteArray();
    QTest::newRow("unclosed") << QByteArray("<<STOPPED") << false << QByteArray() << QByteArray();
    QTest::newRow("other text") << QByteArray("Traceback (most recent call last):") << false
                                << QByteArray() << QByteArray();
}

void TestTrainer::markers()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, read);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, payload);
    const std::optional<TrainingMarker> marker = TrainingMarker::read(line);
    QCOMPARE(marker.has_value(), read);
    if (!marker)
        return;
    QCOMPARE(marker->name, name);
    // Payloads are compared in compact form, so the spaces in the input do not matter: {"path":
    // "m.zip", "step": 96} gives {"path":"m.zip","step":96}.
    QCOMPARE(QJsonDocument(marker->payload).toJson(QJsonDocument::Compact), payload);
}

void TestTrainer::fragmentsNameOnlyWhatTheyHave_data()
{
    QTest::addColumn<QString>("resource");
    for (const char *name :
         {"trainenvs.py", "trainrun.py", "train_ppo.py", "train_sac.py", "train_rllib.py"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each bundled training script is read from the Qt resources and piped to Python, which prints
// every loaded name that is never bound. Empty output passes.
void TestTrainer::fragmentsNameOnlyWhatTheyHave()
{
    // Each piece of the training programs reads on its own: every name it uses is a built-in,
    // imported, or defined in it (anywhere: a rough check, but the one that catches a name left
    // to another piece).
    QFETCH(QString, resource);
    QFile file(QStringLiteral(":/") + resource);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QProcess python;
    // An import binds the first part of its dotted name, so "import os.path" defines "os". Where
    // in the file a name gets bound is not considered.
    python.start(QStringLiteral(QORV_VENV_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import ast, builtins, sys
tree = ast.parse(sys.stdin.read())
defined = set(dir(builtins))
used = set()
for node in ast.walk(tree):
    if isinstance(node, (ast.Import, ast.ImportFrom)):
        defined.update((alias.asname or alias.name).split(".")[0] for alias in node.names)
    elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
        defined.add(node.name)
    elif isinstance(node, ast.arg):
        defined.add(node.arg)
    elif isinstance(node, ast.ExceptHandler) and node.name:
        defined.add(node.name)
    elif isinstance(node, ast.Name):
        (used if isinstance(node.ctx, ast.Load) else defined).add(node.id)
print(" ".join(sorted(used - defined)))
)")});
    // Closing the write channel ends stdin, so the script's sys.stdin.read() returns.
    python.write(file.readAll());
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QString());
}

QTEST_MAIN(TestTrainer)
#include "tst_trainer.moc"
