// Trying a scene by hand: the environment the try child steps is the one training and the
// exported package build, and the child answers, fails and ends as the window relies on.

#include "commandrun.h"
#include "exampleexport.h"
#include "scene/scene.h"
#include "scenebuilder.h"
#include "training/trysession.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each slot launches a real try child on the venv interpreter, so every test needs that Python
// environment and may wait up to a minute for the child to be ready.
class TestTrySession : public QObject
{
    Q_OBJECT

private slots:
    void sameObservationsAsThePackage();
    void sameSeedSameStart();
    void endingCallIsNamed();
    void scriptErrorNamesTheLine();
    void blockedStepIsReported();
    void closingLeavesNothing();
    void longEpisodeKeepsLittle();
    void sceneWithoutActions();
    void deadChildIsReported();
    void checkFromTheSession();
};

namespace {

// A session on a scene, ready for commands.
struct Tried
{
    Scene scene;
    // The session is created with the struct, so a test can call session.reset() to destroy it and
    // then check what the destructor leaves behind, as closingLeavesNothing does.
    std::unique_ptr<TrySession> session = std::make_unique<TrySession>();

    // Returns true once the child reports ready within 60 s, and false if the launch fails or
    // times out. The scene must be filled in before this is called, because launch takes its
    // address.
    bool start()
    {
        session->setAnalysisInterpreter(QStringLiteral(QORV_VENV_PYTHON));
        // The spy is connected before launch so that a ready signal that comes quickly is still
        // caught. The same order is used in reset and step.
        QSignalSpy ready(session.get(), &TrySession::ready);
        session->launch(&scene, QStringLiteral(QORV_VENV_PYTHON));
        return ready.wait(60000);
    }
    // Returns the first observation. It gives an empty list when the reset is refused or when
    // resetDone does not arrive within 10 s, and the tests treat an empty list as failure.
    QList<double> reset(qint64 seed)
    {
        QSignalSpy done(session.get(), &TrySession::resetDone);
        if (!session->reset(seed) || !done.wait(10000))
            return {};
        return done.first().first().value<QList<double>>();
    }
    // As with reset, a refused or late step gives a default-constructed TryStep, whose observation
    // is empty.
    TryStep step(const QList<double> &action)
    {
        QSignalSpy done(session.get(), &TrySession::stepped);
        if (!session->step(action) || !done.wait(10000))
            return {};
        return done.first().first().value<TryStep>();
    }
};

// A scene file's scene with its script replaced, in dir.
bool readWithScript(Scene &scene, const QTemporaryDir &dir, const QByteArray &script)
{
    // Loads the cart-pole example, then swaps in a script written to dir/cart.py. It returns false
    // on a failed load, a failed open or a short write. The file lasts only as long as dir, so dir
    // must outlive the session.
    if (!exampleexport::readExample(scene, QStringLiteral("cartpole")))
        return false;
    const QString path = dir.filePath(QStringLiteral("cart.py"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    scene.setScriptPath(path);
    return true;
}

const QByteArray kHead = "class CartPole(BaseEnv):\n    def step(self, action, step_num):\n";

} // namespace

void TestTrySession::sameObservationsAsThePackage()
{
    Tried tried;
    QVERIFY(exampleexport::readExample(tried.scene, QStringLiteral("cartpole")));
    QVERIFY(tried.start());
    // The actions mix signs and include fractions, so the package and the try child must apply
    // each action the same way for the observations to match.
    const QList<double> actions = {1.0, 1.0, -0.5, 0.0, -1.0, 0.25, 1.0, -1.0};
    // Row 0 is the observation from reset(7), and rows 1 to 8 follow the eight actions.
    QList<QList<double>> seen{tried.reset(7)};
    for (double action : actions)
        seen.append(tried.step({action}).observation);

    // The exported package stepped with the same seed and actions; the values are float32s,
    // as the environment makes them.
    QTemporaryDir dir;
    QProcess exporter;
    exporter.setProcessEnvironment(commandrun::headless());
    exporter.start(QStringLiteral(QORV_EXECUTABLE),
                   {QStringLiteral("export"),
                    QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn"),
                    QStringLiteral("--out"), dir.filePath(QStringLiteral("pkg")),
                    QStringLiteral("--name"), QStringLiteral("cart")});
    QCOMPARE(commandrun::finish(exporter, 60000).exitCode, 0);
    // Seventeen significant digits carry each double into the Python list unchanged, so -0.5 and
    // 0.25 arrive exactly as they were stepped.
    QStringList steps;
    for (double action : actions)
        steps << QString::number(action, 'g', 17);
    // The package gets the same seed 7 and the same actions as the try session, and prints its
    // observations as one JSON array of rows.
    const QString program =
        QStringLiteral("import json\nfrom pkg.cart import CartEnv\nenv = CartEnv()\n"
                       "seen = [env.reset(seed=7)[0].tolist()]\n"
                       "for a in [%1]:\n    seen.append(env.step([a])[0].tolist())\n"
                       "print(json.dumps(seen))\n")
            .arg(steps.join(QLatin1Char(',')));
    QProcess python;
    // The program runs from the temporary folder so that pkg, written there by the export, can be
    // imported.
    python.setWorkingDirectory(dir.path());
    python.start(QStringLiteral(QORV_VENV_PYTHON), {QStringLiteral("-c"), program});
    const commandrun::Result result = commandrun::finish(python, 60000);
    QCOMPARE(result.exitCode, 0);
    const QJsonArray expected = QJsonDocument::fromJson(result.out.toUtf8()).array();
    QCOMPARE(expected.size(), seen.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        const QJsonArray row = expected[i].toArray();
        QCOMPARE(seen[i].size(), row.size());
        // Both sides are cut to float, so the values must agree at float32 precision and no
        // further.
        for (qsizetype k = 0; k < row.size(); ++k)
            QCOMPARE(float(seen[i][k]), float(row[k].toDouble()));
    }
    // Each step came back as a record too, its action as the child applied it.
    QTRY_COMPARE(tried.session->records().stepCount(), qsizetype(actions.size()));
    const RecordLayout &layout = tried.session->layout();
    // Steps 0 and 4 must hold actions[0] = 1.0 and actions[4] = -1.0.
    QCOMPARE(tried.session->records().step(0)[layout.actionOffset()], 1.0f);
    QCOMPARE(tried.session->records().step(4)[layout.actionOffset()], -1.0f);
}

void TestTrySession::sameSeedSameStart()
{
    QTemporaryDir dir;
    Tried tried;
    // A start drawn from the environment's generator, so that the seed matters.
    QVERIFY(readWithScript(tried.scene, dir,
                           "class CartPole(BaseEnv):\n    def reset(self):\n"
                           "        self.cart.position = (self.np_random.uniform(-1, 1), "
                           "self.cart.position.y)\n"));
    QVERIFY(tried.start());
    const QList<double> first = tried.reset(3);
    QVERIFY(!first.isEmpty());
    // A step between the two resets shows that reset(3) returns to the same start, rather than
    // only showing that nothing moved.
    tried.step({1.0});
    QCOMPARE(tried.reset(3), first);
    // A different seed must draw a different position from np_random.
    QVERIFY(tried.reset(4) != first);
}

void TestTrySession::endingCallIsNamed()
{
    QTemporaryDir dir;
    Tried tried;
    QVERIFY(readWithScript(tried.scene, dir,
                           kHead
                               + "        reward(1, 'alive')\n"
                                 "        if step_num >= 2:\n"
                                 "            truncate()\n"));
    QVERIFY(tried.start());
    tried.reset(0);
    // The first step must not truncate. The test expects the third step, counted as step 3, to end
    // the episode by truncation and not by termination.
    QVERIFY(!tried.step({0.0}).truncated);
    tried.step({0.0});
    const TryStep last = tried.step({0.0});
    QVERIFY(last.truncated);
    QVERIFY(!last.terminated);
    QCOMPARE(last.step, 3);
    // The ending call is located in the script file: truncate() is its fifth line, after the two
    // lines of kHead plus the reward and the if.
    QCOMPARE(last.endFile, dir.filePath(QStringLiteral("cart.py")));
    QCOMPARE(last.endLine, 5);
    QCOMPARE(last.rewards, (QList<double>{0.0, 1.0}));
}

void TestTrySession::scriptErrorNamesTheLine()
{
    QTemporaryDir dir;
    Tried tried;
    // Two lines follow kHead, so the raise sits on the script's fourth line, and error.line must
    // name that line.
    QVERIFY(readWithScript(tried.scene, dir,
                           kHead + "        x = 1\n        raise ValueError('no track')\n"));
    QVERIFY(tried.start());
    tried.reset(0);
    // step itself still returns true, because the failure arrives as a separate scriptFailed
    // signal.
    QSignalSpy failed(tried.session.get(), &TrySession::scriptFailed);
    QVERIFY(tried.session->step({0.0}));
    QVERIFY(failed.wait(10000));
    const TryError error = failed.first().first().value<TryError>();
    QCOMPARE(error.file, dir.filePath(QStringLiteral("cart.py")));
    QCOMPARE(error.line, 4);
    QVERIFY2(error.message.contains(QLatin1String("no track")), qPrintable(error.message));
    // The child lives on: a reset starts the next episode.
    QVERIFY(!tried.reset(0).isEmpty());
}

void TestTrySession::blockedStepIsReported()
{
    QTemporaryDir dir;
    Tried tried;
    QVERIFY(readWithScript(tried.scene, dir, kHead + "        while True:\n            pass\n"));
    QVERIFY(tried.start());
    tried.reset(0);
    // The limit is set after the reset, so only the endless step runs under the 300 ms limit.
    tried.session->setStepTimeout(300);
    QSignalSpy stalled(tried.session.get(), &TrySession::stalled);
    // The pid is taken while the child is alive, so the check below can confirm that the process
    // itself is gone and not only the session's view of it.
    const qint64 pid = tried.session->processId();
    QVERIFY(tried.session->step({0.0}));
    QVERIFY(stalled.wait(10000));
    QVERIFY(!tried.session->isRunning());
    QVERIFY(!commandrun::isRunning(pid));
    // Started again, it answers as before.
    QSignalSpy ready(tried.session.get(), &TrySession::ready);
    // After a stall the session is not running, and restart must bring a fresh ready.
    tried.session->restart();
    QVERIFY(ready.wait(60000));
}

void TestTrySession::closingLeavesNothing()
{
    Tried tried;
    QVERIFY(exampleexport::readExample(tried.scene, QStringLiteral("cartpole")));
    QVERIFY(tried.start());
    tried.reset(0);
    tried.step({1.0});
    // Both are taken before the session is destroyed. Destroying it must end this process and
    // remove this folder.
    const qint64 pid = tried.session->processId();
    const QString folder = tried.session->programFolder();
    QVERIFY(pid > 0);
    QVERIFY(QFileInfo(folder).isDir());
    tried.session.reset();
    QVERIFY(!commandrun::isRunning(pid));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestTrySession::longEpisodeKeepsLittle()
{
    QTemporaryDir dir;
    Tried tried;
    QVERIFY(readWithScript(tried.scene, dir, kHead + "        reward(1, 'alive')\n"));
    QVERIFY(tried.start());
    tried.reset(0);
    const TrainingRecordReader *first = &tried.session->records();
    QTRY_COMPARE(first->episodeCount(), 1);
    // The first episode's start record is copied out before the budget shrinks, because a restart
    // of the records can replace the reader that records() returns.
    const std::vector<float> start(first->startRecord(0),
                                   first->startRecord(0) + first->startLength());
    // Room for a few steps only.
    tried.session->setRecordBudget(4 * 1024);
    QSignalSpy restarted(tried.session.get(), &TrySession::recordsRestarted);
    for (int i = 0; i < 60; ++i)
        QVERIFY(!tried.step({1.0}).observation.isEmpty());
    // Sixty steps overrun 4 KiB, so at least one recordsRestarted must follow.
    QTRY_VERIFY(restarted.size() > 0);
    const TrainingRecordReader &records = tried.session->records();
    // The test allows 1 KiB of slack over the budget. After the restart there is still one
    // episode, and its start must equal the copy, so a restart keeps the episode's start.
    QVERIFY(records.storedBytes() <= 4 * 1024 + 1024);
    QCOMPARE(records.episodeCount(), 1);
    QVERIFY(std::equal(start.cbegin(), start.cend(), records.startRecord(0)));
}

void TestTrySession::sceneWithoutActions()
{
    Tried tried;
    // The scene holds a single box and nothing else, so it has no actions.
    scenebuilder::addRect(tried.scene, QStringLiteral("box"), 0, 2, 1, 1);
    QVERIFY(tried.start());
    QVERIFY(tried.session->info().actionLow.isEmpty());
    QVERIFY(!tried.reset(0).isEmpty());
    // An empty action list still counts as a step: the count becomes 1 and one record is stored.
    const TryStep step = tried.step({});
    QCOMPARE(step.step, 1);
    QTRY_COMPARE(tried.session->records().stepCount(), qsizetype(1));
}

void TestTrySession::deadChildIsReported()
{
    QTemporaryDir dir;
    Tried tried;
    // os._exit skips Python's shutdown, so stderr is flushed by hand first so that the message
    // reaches the session.
    QVERIFY(readWithScript(tried.scene, dir,
                           kHead
                               + "        import os, sys\n"
                                 "        print('the cart fell off', file=sys.stderr)\n"
                                 "        sys.stderr.flush()\n"
                                 "        os._exit(3)\n"));
    QVERIFY(tried.start());
    tried.reset(0);
    QSignalSpy ended(tried.session.get(), &TrySession::ended);
    QVERIFY(tried.session->step({0.0}));
    QVERIFY(ended.wait(10000));
    // The first argument of ended must name the exit code, and the second must carry the child's
    // stderr.
    QVERIFY2(ended.first().at(0).toString().contains(QLatin1String("exited with code 3")),
             qPrintable(ended.first().at(0).toString()));
    QVERIFY(ended.first().at(1).toString().contains(QLatin1String("the cart fell off")));
    QVERIFY(!tried.session->waiting());
}

void TestTrySession::checkFromTheSession()
{
    QTemporaryDir dir;
    Tried tried;
    // The script gives a NaN reward on every step, and the check must report it.
    QVERIFY(readWithScript(tried.scene, dir, kHead + "        reward(float('nan'))\n"));
    QVERIFY(tried.start());
    tried.reset(0);
    QSignalSpy checked(tried.session.get(), &TrySession::checked);
    QVERIFY(tried.session->check(2, 20));
    QVERIFY(checked.wait(60000));
    const EnvCheckReport report = checked.first().first().value<EnvCheckReport>();
    QVERIFY2(report.hasErrors(), qPrintable(report.table()));
    QVERIFY(report.errorText().contains(QLatin1String("non-finite values")));
    // The try goes on where it was.
    QVERIFY(!tried.step({0.0}).observation.isEmpty());
}

QTEST_MAIN(TestTrySession)
#include "tst_trysession.moc"
