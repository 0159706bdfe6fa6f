// The program's commands, run as a user runs them: the built executable, without a display,
// with the repository's Python.

#include "tests/commandrun.h"
#include "training/savedrun.h"
#include "training/trainer.h"
#include "tst_exportpython.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace commandrun;

namespace {

// Runs the built executable with the environment from headless(), optionally inside workingDir,
// and returns what finish collects from the process within timeoutMs (300000 ms, five minutes, by
// default); the tests check its exitCode, out and err.
Result qorv(const QStringList &arguments, const QString &workingDir = QString(),
            int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    // An empty workingDir keeps the test's own working directory, so relative paths in the
    // arguments resolve against it; exportPassesTheCheckers and trainRefusals pass a temporary
    // folder instead.
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral(QORV_EXECUTABLE), arguments);
    return finish(process, timeoutMs);
}

// QORV_SOURCE_DIR is a string literal, so the two literals join at compile time;
// example("cartpole.envscn") is the example scene in the source tree's examples folder.
QString example(const QString &name)
{
    return QStringLiteral(QORV_SOURCE_DIR "/examples/") + name;
}

// The processes whose parent is pid.
// The saved run in dir, read back as the editor reads it.
std::unique_ptr<Trainer> savedRunIn(const QString &dir)
{
    // Only files ending in .envrun directly inside dir count; none or several give nullptr, so a
    // test's QVERIFY(run) fails instead of picking one of them.
    const QStringList runs = QDir(dir).entryList({QStringLiteral("*.envrun")});
    if (runs.size() != 1)
        return nullptr;
    // openSavedRun fills error on failure, but only the returned pointer is used: a run that does
    // not read comes back null.
    QString error;
    std::unique_ptr<Trainer> run(openSavedRun(QDir(dir).filePath(runs.first()), &error));
    // Turned off on the loaded run, since the tests run without a display.
    if (run)
        run->setOpensWindow(false);
    return run;
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data fills rows, and the slot of the
// same name without that suffix runs once per row with the row's values fetched by column name.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void helpAndVersion_data();
    void helpAndVersion();
    void exportPassesTheCheckers();
    void exportFailures_data();
    void exportFailures();
    void trainRefusals_data();
    void trainRefusals();
    void trainSavesModelAndRun();
    void trainingFileRecordsNoMonitoring();
    void sigtermStopsAndSaves();
};

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // in standard output, or in standard error on failure
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                          << QStringLiteral("Commands:");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral("qorv 0.1");
    QTest::newRow("export help") << QStringList{QStringLiteral("export"), QStringLiteral("--help")}
                                 << 0 << QStringLiteral("Usage: qorv export [options] SCENE");
    QTest::newRow("help train") << QStringList{QStringLiteral("help"), QStringLiteral("train")} << 0
                                << QStringLiteral("--algo <ALGO>");
    // In these rows exit code 2 goes with complaints about the arguments themselves, and 1 with
    // failures once they were accepted, such as "no display".
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("train"), QStringLiteral("--nope")} << 2
        << QStringLiteral("Try 'qorv train --help'.");
    // A class name of "None" is refused at the argument stage with exit 2, before anything is
    // written to pkg.
    QTest::newRow("keyword class")
        << QStringList{QStringLiteral("export"),  example(QStringLiteral("cartpole.envscn")),
                       QStringLiteral("--out"),   QStringLiteral("pkg"),
                       QStringLiteral("--class"), QStringLiteral("None")}
        << 2 << QStringLiteral("--class must be a Python class name");
    // Without a command the program opens its window, but only for arguments it understands.
    QTest::newRow("unknown command") << QStringList{QStringLiteral("chekc")} << 2
                                     << QStringLiteral("qorv: unknown command 'chekc'\nTry 'qorv "
                                                       "--help'.");
    QTest::newRow("unknown start option") << QStringList{QStringLiteral("--bogus")} << 2
                                          << QStringLiteral("qorv: unknown option '--bogus'\nTry "
                                                            "'qorv --help'.");
    // A lone argument that is neither a command nor an option is taken as a file to open; one that
    // does not exist stops with exit 2 before any window is tried.
    QTest::newRow("missing file") << QStringList{QStringLiteral("gone.envscn")} << 2
                                  << QStringLiteral("no such file or folder: 'gone.envscn'");
    // The window cannot open here: it says so instead of Qt aborting.
    QTest::newRow("no display") << QStringList{example(QStringLiteral("cartpole.envscn"))} << 1
                                << QStringLiteral("qorv: cannot open the editor's window: no "
                                                  "display is set");
    QTest::newRow("bad algorithm")
        << QStringList{QStringLiteral("train"), example(QStringLiteral("cartpole.envscn")),
                       QStringLiteral("--algo"), QStringLiteral("dqn")}
        << 2 << QStringLiteral("--algo takes ppo, sac or a Python file");
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    // No working folder is given, so each row runs in the test's own directory.
    const Result result = qorv(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // On success the expected text must be in standard output, otherwise in standard error; the
    // failure message prints both streams so text that went to the wrong one is still visible.
    QVERIFY2((exitCode == 0 ? result.out : result.err).contains(expected),
             qPrintable(result.out + result.err));
}

void TestCommandLine::exportPassesTheCheckers()
{
    QTemporaryDir dir;
    // The package folder "pkg" does not exist yet; export creates it, and the checks below import
    // it as pkg.cart_pole.
    const QString root = dir.filePath(QStringLiteral("pkg"));
    // The example names its script relative to its own folder; the command runs elsewhere.
    const Result result =
        qorv({QStringLiteral("export"), example(QStringLiteral("cartpole.envscn")),
              QStringLiteral("--out"), root, QStringLiteral("--name"), QStringLiteral("cart_pole")},
             dir.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(result.out.contains(QStringLiteral("class CartPoleEnv")));

    // The checker gets the folder that holds pkg, the package name, the module named by --name and
    // the class the export printed.
    const exportpython::Run check = exportpython::run(
        {exportpython::driver(QStringLiteral("check_package.py")), dir.path(),
         QStringLiteral("pkg"), QStringLiteral("cart_pole"), QStringLiteral("CartPoleEnv")});
    QVERIFY2(check.exitCode == 0, check.err.constData());
    // The script's reward reaches the package's environment: a point per step.
    const exportpython::Run step =
        exportpython::run({QStringLiteral("-c"),
                           QStringLiteral("import sys; sys.path.insert(0, sys.argv[1])\n"
                                          "from pkg.cart_pole import CartPoleEnv\n"
                                          "env = CartPoleEnv(); env.reset(seed=0)\n"
                                          "print(env.step(env.action_space.sample())[1])"),
                           dir.path()});
    // trimmed drops the newline that print adds.
    QCOMPARE(step.out.trimmed(), QByteArray("1.0"));
}

void TestCommandLine::exportFailures_data()
{
    QTest::addColumn<QByteArray>("scene");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message");
    // The rows are built from the real example scene, so only the defect each row names differs
    // from a working export.
    QFile cartpole(example(QStringLiteral("cartpole.envscn")));
    QVERIFY(cartpole.open(QIODevice::ReadOnly));
    const QByteArray whole = cartpole.readAll();
    // Half of the file's bytes: a 1000-byte scene keeps its first 500, which no longer read as a
    // scene.
    QTest::newRow("cut short") << whole.left(whole.size() / 2) << QByteArray()
                               << QStringLiteral("Reading scene: ");
    QTest::newRow("not a scene") << QByteArray("hello") << QByteArray()
                                 << QStringLiteral("Reading scene: ");
    QTest::newRow("script error")
        << whole
        << QByteArray("class X(BaseEnv):\n    def step(self, action, step_num):\n"
                      "        reward(1\n")
        << QStringLiteral("cartpole.py, line 3: ");
    QTest::newRow("script missing")
        << whole << QByteArray() << QStringLiteral("cartpole.py does not exist");
}

void TestCommandLine::exportFailures()
{
    QFETCH(QByteArray, scene);
    QFETCH(QByteArray, script);
    QFETCH(QString, message);
    // Each row gets a fresh temporary folder, so a script written for one row is never there for
    // the next.
    QTemporaryDir dir;
    // The scene names its script "cartpole.py" beside it.
    QFile sceneFile(dir.filePath(QStringLiteral("scene.envscn")));
    // The write is checked byte for byte and the file closed, so the scene is complete on disk
    // before the child process reads it.
    QVERIFY(sceneFile.open(QIODevice::WriteOnly) && sceneFile.write(scene) == scene.size());
    sceneFile.close();
    // An empty script means no cartpole.py at all: for "cut short" and "not a scene" the scene
    // fails first, for "script missing" the absence is the failure.
    if (!script.isEmpty()) {
        // scriptFile is closed when it leaves this block, before the command runs.
        QFile scriptFile(dir.filePath(QStringLiteral("cartpole.py")));
        QVERIFY(scriptFile.open(QIODevice::WriteOnly) && scriptFile.write(script) == script.size());
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    const Result result =
        qorv({QStringLiteral("export"), sceneFile.fileName(), QStringLiteral("--out"), out});
    // Every row fails with exit 1, a message prefixed "qorv export: ", and no output folder left
    // behind.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("qorv export: ")) && result.err.contains(message),
             qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(out));
}

void TestCommandLine::trainRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // The braced lists of C strings in each call convert to QStringList; the row name and message
    // stay C strings, the message converted as UTF-8.
    const auto row = [](const char *name, const QStringList &arguments, int exitCode,
                        const char *message) {
        QTest::newRow(name) << arguments << exitCode << QString::fromUtf8(message);
    };
    row("no steps", {"--steps=0"}, 2, "--steps takes a positive whole number");
    // 4294967295 is the largest unsigned 32-bit value; the next row passes one more than it.
    row("negative seed", {"--seed=-1"}, 2, "--seed takes a whole number from 0 to 4294967295");
    row("seed too large", {"--seed=4294967296"}, 2, "--seed takes a whole number from 0 to");
    row("no environments", {"--envs=0"}, 2, "--envs takes a whole number from 1 to 256");
    row("environments not a number", {"--envs=many"}, 2, "--envs takes a whole number from 1");
    row("too many threads", {"--threads=257"}, 2, "--threads takes a whole number from 0 to 256");
    row("no evaluation episodes", {"--eval-episodes=0"}, 2,
        "--eval-episodes takes a whole number from 1 to 1000");
    // 9223372036854775807 is the largest signed 64-bit value, the top of the range printed for
    // --checkpoint-every.
    row("negative checkpoints", {"--checkpoint-every=-5"}, 2,
        "--checkpoint-every takes a whole number from 0 to 9223372036854775807");
    // The first wrong option is the one named.
    row("steps before environments", {"--envs=many", "--steps=0"}, 2, "--steps takes");
    // Both options are accepted alone; together they are refused, since walk.py replaces the
    // leading --algo=ppo.
    row("resume with a training file", {"--algo=walk.py", "--resume=model.zip"}, 2,
        "--resume continues ppo or sac, not a training file");
    // walk.py is relative and the command runs in an empty temporary folder, so the file is
    // missing and the refusal comes after argument checking, with exit 1.
    row("training file missing", {"--algo=walk.py"}, 1,
        "Reading training file: walk.py does not exist");
    row("model to resume missing", {"--resume=model.zip"}, 1,
        "Reading the model to resume: model.zip does not exist");
}

void TestCommandLine::trainRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // dir is both the working folder and the parent of the runs folder that must never appear.
    QTemporaryDir dir;
    // The last --algo given counts.
    const Result result =
        qorv(QStringList{QStringLiteral("train"), example(QStringLiteral("cartpole.envscn")),
                         QStringLiteral("--algo=ppo"), QStringLiteral("--out"),
                         dir.filePath(QStringLiteral("runs"))}
                 + arguments,
             dir.path());
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.startsWith(QStringLiteral("qorv train: ")) && result.err.contains(message),
             qPrintable(result.err));
    // A refused run prints nothing to standard output, only its message on standard error.
    QVERIFY(result.out.isEmpty());
    // Nothing was written.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("runs"))));
}

void TestCommandLine::trainSavesModelAndRun()
{
    // dir is the --out folder, so the saved run and the model land directly in it.
    QTemporaryDir dir;
    // The example without its settings file beside it: the built-in defaults.
    QTemporaryDir sceneDir;
    // Only the scene and its script are copied, so no settings file sits beside the copy.
    for (const QString &name : {QStringLiteral("cartpole.envscn"), QStringLiteral("cartpole.py")})
        QVERIFY(QFile::copy(example(name), sceneDir.filePath(name)));
    const Result result =
        qorv({QStringLiteral("train"), sceneDir.filePath(QStringLiteral("cartpole.envscn")),
              QStringLiteral("--algo"), QStringLiteral("ppo"), QStringLiteral("--steps"),
              QStringLiteral("256"), QStringLiteral("--seed"), QStringLiteral("3"),
              QStringLiteral("--python"), QStringLiteral(QORV_VENV_PYTHON), QStringLiteral("--out"),
              dir.path()});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // One rollout of the budget shared by PPO's 8 environments: the summary counts exactly the
    // steps the run file holds, environment 0's.
    const QRegularExpressionMatch summary =
        QRegularExpression(
            QStringLiteral("Training finished: (\\d+) steps in (\\d+) episodes? of environment 0 "
                           "\\(256 steps in 8 environments\\)"))
            .match(result.out);
    QVERIFY2(summary.hasMatch(), qPrintable(result.out));
    QCOMPARE(summary.captured(1).toInt(), 32);

    // The run file is read back from dir and must hold the same 32 steps and episode count the
    // summary printed.
    const std::unique_ptr<Trainer> run = savedRunIn(dir.path());
    QVERIFY(run);
    QCOMPARE(run->records().stepCount(), 32);
    QCOMPARE(run->records().episodeCount(), summary.captured(2).toInt());
    // Not corrupt and no pending bytes: every record was fully written before the process exited.
    QVERIFY(!run->records().isCorrupt() && run->records().pendingBytes() == 0);

    // Exactly one .zip model is written.
    const QStringList models = QDir(dir.path()).entryList({QStringLiteral("*.zip")});
    QCOMPARE(models.size(), 1);
    // stable_baselines3's PPO.load reads the model, predicts on a zero observation as long as the
    // observation space's first dimension, and prints whether the action fits the action space.
    const exportpython::Run load = exportpython::run(
        {QStringLiteral("-c"),
         QStringLiteral("import sys\n"
                        "from stable_baselines3 import PPO\n"
                        "model = PPO.load(sys.argv[1])\n"
                        "action, _ = model.predict([0.0] * model.observation_space.shape[0])\n"
                        "print(model.action_space.contains(action))"),
         QDir(dir.path()).filePath(models.first())});
    QVERIFY2(load.out.trimmed() == "True", load.err.constData());
}

void TestCommandLine::trainingFileRecordsNoMonitoring()
{
    QTemporaryDir dir;
    const QString trainFile = dir.filePath(QStringLiteral("walk.py"));
    {
        QFile file(trainFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The training file takes the environment, resets it once and takes 20 random steps, with
        // the action passed inside a list.
        file.write("def train(env):\n"
                   "    env.reset()\n"
                   "    for _ in range(20):\n"
                   "        env.step([env.action_space.sample()])\n");
    }
    const QString out = dir.filePath(QStringLiteral("runs"));
    // Asked for evaluations and checkpoints a training file never makes.
    const Result result = qorv({QStringLiteral("train"), example(QStringLiteral("cartpole.envscn")),
                                QStringLiteral("--algo"), trainFile, QStringLiteral("--eval-every"),
                                QStringLiteral("64"), QStringLiteral("--checkpoint-every"),
                                QStringLiteral("64"), QStringLiteral("--python"),
                                QStringLiteral(QORV_VENV_PYTHON), QStringLiteral("--out"), out});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // The run's settings are in the single folder the command creates inside out.
    const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    QFile settingsFile(QDir(out).filePath(folders.first() + QStringLiteral("/settings.json")));
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QJsonObject settings = QJsonDocument::fromJson(settingsFile.readAll()).object();
    // The training file is recorded as the absolute path it was given.
    QCOMPARE(settings.value(QStringLiteral("trainingFile")).toString(), trainFile);
    // toInteger(-1) turns a missing key into -1, so comparing with 0 tells an interval saved as
    // zero from one not saved; both were asked for as 64.
    QCOMPARE(settings.value(QStringLiteral("evaluationInterval")).toInteger(-1), 0);
    QCOMPARE(settings.value(QStringLiteral("checkpointInterval")).toInteger(-1), 0);
    QVERIFY(!settings.contains(QStringLiteral("evaluationEpisodes")));
    // Nor is there a model of Qorv's making to report.
    QVERIFY2(!result.out.contains(QStringLiteral("Model:")), qPrintable(result.out));
}

void TestCommandLine::sigtermStopsAndSaves()
{
    QTemporaryDir dir;
    QProcess process;
    process.setProcessEnvironment(headless());
    // A budget of 1000000 steps keeps training running long after the signal is sent; no working
    // folder is given.
    process.start(QStringLiteral(QORV_EXECUTABLE),
                  {QStringLiteral("train"), example(QStringLiteral("cartpole.envscn")),
                   QStringLiteral("--algo"), QStringLiteral("ppo"), QStringLiteral("--steps"),
                   QStringLiteral("1000000"), QStringLiteral("--python"),
                   QStringLiteral(QORV_VENV_PYTHON), QStringLiteral("--out"), dir.path()});
    QVERIFY(process.waitForStarted());
    // Stopped once training is under way: after the first progress line.
    QByteArray out;
    // Each wait is bounded to one second, so the loop also ends if the process exits before
    // printing a progress line.
    while (!out.contains("mean return") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.contains("mean return"), out.constData());
    // The child processes are listed while the program still runs, so their end can be checked
    // after it exits.
    const QList<qint64> children = descendantsOf(process.processId());
    QVERIFY(!children.isEmpty());
    ::kill(pid_t(process.processId()), SIGTERM);
    const Result result = finish(process, 60000);
    // 128 plus the signal number is the shell's exit code for death by that signal; on Linux
    // SIGTERM is 15, giving 143.
    QCOMPARE(result.exitCode, 128 + SIGTERM);
    QVERIFY2(result.err.contains(QStringLiteral("SIGTERM received")), qPrintable(result.err));
    QVERIFY2(result.out.contains(QStringLiteral("Stopped by SIGTERM")), qPrintable(result.out));
    // The training child went with it.
    for (const qint64 child : children)
        QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(child)),
                 qPrintable(QString::number(child)));
    // Stopped early, the run still leaves a readable run file with at least one step and one
    // model.
    const std::unique_ptr<Trainer> run = savedRunIn(dir.path());
    QVERIFY(run);
    QVERIFY(run->records().stepCount() > 0);
    QVERIFY(!run->records().isCorrupt());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.zip")}).size(), 1);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
