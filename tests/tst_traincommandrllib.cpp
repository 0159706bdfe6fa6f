// "qorv train --engine rllib", run as a user runs it: the built executable, without a display.
// The runs on Ray need the Ray venv (.venv-ray, made by scripts/install-ray.sh) and are skipped
// where it is missing.

#include "tests/commandrun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace commandrun;

namespace {

const QString rayPython = QStringLiteral(QORV_RAY_PYTHON);

QProcessEnvironment withoutCluster()
{
    QProcessEnvironment env = headless();
    // A cluster named by the environment must not stand in for the local instance asked for.
    env.insert(QStringLiteral("RAY_ADDRESS"), QStringLiteral("127.0.0.1:1"));
    return env;
}

QStringList trainArguments(const QStringList &more)
{
    return QStringList{QStringLiteral("train"),
                       QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn")}
           + more;
}

// The checkpoint the summary names, checked to be a folder in dir.
QString checkpointIn(const QString &out, const QString &dir)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Checkpoint: (.+\\.rllib)$"),
                           QRegularExpression::MultilineOption)
            .match(out);
    if (!match.hasMatch() || !QFileInfo(match.captured(1)).isDir()
        || QFileInfo(match.captured(1)).absolutePath() != QDir(dir).absolutePath())
        return QString();
    return match.captured(1);
}

} // namespace

class TestTrainCommandRllib : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void trainsOnLocalRay();
    void sigtermStopsAndSavesCheckpoint();
};

void TestTrainCommandRllib::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("needsRay");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString rllib = QStringLiteral("--engine=rllib");
    QTest::newRow("rllib with sac") << QStringList{rllib, QStringLiteral("--algo=sac")} << false
                                    << 2 << QStringLiteral("--engine rllib trains ppo only");
    QTest::newRow("address without rllib")
        << QStringList{QStringLiteral("--algo=ppo"), QStringLiteral("--address=auto")} << false << 2
        << QStringLiteral("--address is for --engine rllib");
    QTest::newRow("unknown engine") << QStringList{QStringLiteral("--engine=jax")} << false << 2
                                    << QStringLiteral("--engine takes sb3 or rllib");
    QTest::newRow("worker processes with rllib")
        << QStringList{rllib, QStringLiteral("--subprocess")} << false << 2
        << QStringLiteral("--subprocess is for --engine sb3");
    QTest::newRow("interpreter without ray")
        << QStringList{rllib, QStringLiteral("--python=" QORV_VENV_PYTHON)} << false << 1
        << QStringLiteral("Finding Python: ray is not installed for ");
    // Ray itself would retry an address nobody answers for minutes.
    QTest::newRow("cluster that does not answer")
        << QStringList{rllib, QStringLiteral("--address=127.0.0.1:1"),
                       QStringLiteral("--python=") + rayPython}
        << true << 1
        << QStringLiteral("Connecting to Ray at 127.0.0.1:1: 127.0.0.1:1 does not answer");
}

void TestTrainCommandRllib::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, needsRay);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    if (needsRay && !QFileInfo(rayPython).isExecutable())
        QSKIP("No Ray venv (.venv-ray): run scripts/install-ray.sh to test training on Ray.");
    QTemporaryDir dir;
    QProcess process;
    process.setProcessEnvironment(withoutCluster());
    process.start(QStringLiteral(QORV_EXECUTABLE),
                  trainArguments(arguments + QStringList{QStringLiteral("--out"), dir.path()}));
    const Result result = finish(process, 120000);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.out + result.err));
    QVERIFY2(result.err.startsWith(QStringLiteral("qorv train: ")) && result.err.contains(message),
             qPrintable(result.err));
    QVERIFY(QDir(dir.path()).isEmpty());
}

// A short run on a local instance, with the interpreter found by itself: progress from the
// training iterations, a summary with finished episodes, and a checkpoint RLlib can load.
void TestTrainCommandRllib::trainsOnLocalRay()
{
    if (!QFileInfo(rayPython).isExecutable())
        QSKIP("No Ray venv (.venv-ray): run scripts/install-ray.sh to test training on Ray.");
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setProcessEnvironment(withoutCluster());
    process.start(
        QStringLiteral(QORV_EXECUTABLE),
        trainArguments({QStringLiteral("--engine"), QStringLiteral("rllib"),
                        QStringLiteral("--steps"), QStringLiteral("4000"), QStringLiteral("--seed"),
                        QStringLiteral("1"), QStringLiteral("--out"), dir.path()}));
    const Result result = finish(process, 300000);
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err.right(4000)));
    qInfo("RLlib run: %.1f s wall time", double(clock.elapsed()) / 1000.0);
    QVERIFY2(result.out.contains(QStringLiteral("Python: ") + QDir::toNativeSeparators(rayPython)),
             qPrintable(result.out));
    QVERIFY2(result.out.contains(QStringLiteral("Ray: a local instance")), qPrintable(result.out));
    QVERIFY2(result.out.contains(QRegularExpression(
                 QStringLiteral("steps \\d+/4000  episodes \\d+  mean return \\d"))),
             qPrintable(result.out));

    const QRegularExpressionMatch summary =
        QRegularExpression(QStringLiteral("Training finished: (\\d+) steps in (\\d+) episodes"))
            .match(result.out);
    QVERIFY2(summary.hasMatch(), qPrintable(result.out));
    QVERIFY(summary.captured(1).toInt() >= 4000);
    // The cart-pole's episodes end when the pole falls or at 500 steps.
    QVERIFY(summary.captured(2).toInt() >= 8);

    const QString checkpoint = checkpointIn(result.out, dir.path());
    QVERIFY2(!checkpoint.isEmpty(), qPrintable(result.out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(checkpoint).fileName()});
    QProcess load;
    load.start(
        rayPython,
        {QStringLiteral("-c"),
         QStringLiteral("import sys, torch\n"
                        "from ray.rllib.core.rl_module.rl_module import RLModule\n"
                        "m = RLModule.from_checkpoint(\n"
                        "    sys.argv[1] + '/learner_group/learner/rl_module/default_policy')\n"
                        "out = m.forward_inference({'obs': torch.zeros((1,) + "
                        "m.observation_space.shape)})\n"
                        "print(m.observation_space.shape, m.action_space.shape, "
                        "tuple(out['action_dist_inputs'].shape))"),
         checkpoint});
    const Result loaded = finish(load, 120000);
    QVERIFY2(loaded.exitCode == 0, qPrintable(loaded.err.right(3000)));
    // The cart-pole observes four values and pushes with one: a mean and a spread.
    QCOMPARE(loaded.out.trimmed(), QStringLiteral("(4,) (1,) (1, 2)"));
}

// Stopped while training: the driver finishes its iteration, saves the checkpoint and shuts
// Ray down; nothing of the run is left.
void TestTrainCommandRllib::sigtermStopsAndSavesCheckpoint()
{
    if (!QFileInfo(rayPython).isExecutable())
        QSKIP("No Ray venv (.venv-ray): run scripts/install-ray.sh to test training on Ray.");
    QTemporaryDir dir;
    QProcess process;
    process.setProcessEnvironment(withoutCluster());
    process.start(
        QStringLiteral(QORV_EXECUTABLE),
        trainArguments({QStringLiteral("--engine=rllib"), QStringLiteral("--python=") + rayPython,
                        QStringLiteral("--steps=10000000"), QStringLiteral("--out"), dir.path()}));
    QVERIFY(process.waitForStarted());
    QByteArray out;
    // Stopped once training is under way: after the first progress line.
    while (!out.contains("\nsteps ") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.contains("\nsteps "), out.constData());
    // The driver, Ray's processes and the two runners at least.
    const QList<qint64> processes = descendantsOf(process.processId());
    QVERIFY2(processes.size() > 3, qPrintable(QString::number(processes.size())));
    ::kill(pid_t(process.processId()), SIGTERM);
    Result result = finish(process, 120000);
    result.out.prepend(QString::fromUtf8(out));
    QVERIFY2(result.exitCode == 128 + SIGTERM, qPrintable(result.out + result.err.right(3000)));
    QVERIFY2(result.err.contains(QStringLiteral("SIGTERM received")), qPrintable(result.err));
    QVERIFY2(result.out.contains(QStringLiteral("Stopped by SIGTERM")), qPrintable(result.out));
    QVERIFY2(!checkpointIn(result.out, dir.path()).isEmpty(), qPrintable(result.out));
    for (const qint64 pid : processes)
        QVERIFY2(!isRunning(pid), qPrintable(QString::number(pid)));
}

QTEST_MAIN(TestTrainCommandRllib)
#include "tst_traincommandrllib.moc"
