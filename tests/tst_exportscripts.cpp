/*
 * Checks that a scene's user script survives both export paths, the interactive menu export and
 * the `qorv export` command, and that the package either runs as the script says or reports errors
 * against the user's own file and lines. Each data row writes script.py beside an arm scene and
 * exports it once through each path into a separate folder. The test then expects one of three
 * things: the export reports a failure, a Python driver's run of the package fails with a
 * traceback, or the driver's JSON report lists the expected rewards and flags. Further slots check
 * seeded resets, a joint left dangling by reset(), and observations staying inside the declared
 * space.
 */
#include "export/exportdialog.h"
#include "export/packageexport.h"
#include "tst_exportpython.h"
#include "tst_exportscenes.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace exportscenes;

namespace {

// What a data row expects: the package steps normally, the export itself reports a failure, or the
// export succeeds but running the package fails.
enum class Outcome
{
    Steps,
    ExportFails,
    RunFails
};

// The module and class of every export here.
const QString kModule = QStringLiteral("arm");
// Every test script defines a class of this name, and both exports and the driver are given it.
const QString kClass = QStringLiteral("ArmEnv");

// False when the file cannot be opened or fewer bytes than given are written; QFile closes the
// file when it goes out of scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What an export gave: the package folder's name under `parent`, or the failure as reported.
struct Exported
{
    // Folder that holds the package; the driver receives it as the package's parent.
    QString parent;
    // Package folder name under parent; empty when the command export failed before producing one.
    QString package;
    // Empty on success; otherwise the menu's collected warnings joined by newlines, the command's
    // standard error, or a fixed message.
    QString failure;
};

// The menu's export: the dialog answered with the folder and names, its warning collected.
Exported exportFromMenu(Scene &scene, const QString &parent)
{
    // The menu export always writes under parent/menu, so the package name it returns is always
    // "menu".
    const QString root = QDir(parent).filePath(QStringLiteral("menu"));
    QDir().mkpath(root);
    ExportSettings settings{root, kModule, kClass};
    QStringList warnings;
    // While the interactive export runs its own modal loops, this timer fires every 20 ms: it
    // records and closes any message box and clicks OK on the export dialog, so the settings
    // passed in are accepted and nothing blocks the test.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            warnings.append(box->text());
            box->close();
        } else if (auto *dialog = qobject_cast<ExportDialog *>(modal)) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("OK"))
                    button->click();
            }
        }
    });
    timer.start(20);
    // The timer is still running during this call; it stops when it is destroyed at return.
    const QString path = exportSceneInteractive(&scene, nullptr, settings, QString());
    // The warnings count as the failure only when no path came back; a successful export discards
    // any warnings shown along the way.
    return {parent, QStringLiteral("menu"),
            path.isEmpty() ? warnings.join(QLatin1Char('\n')) : QString()};
}

// `qorv export` of the scene saved to a file beside its script.
Exported exportFromCommand(Scene &scene, const QString &parent)
{
    // The scene is serialized into arm.envscn so the command-line tool reads the same scene the
    // menu export used.
    const QString scenePath = QDir(parent).filePath(QStringLiteral("arm.envscn"));
    QFile file(scenePath);
    if (!file.open(QIODevice::WriteOnly))
        return {parent, QString(), QStringLiteral("cannot write the scene file")};
    QDataStream out(&file);
    scene.writeToStream(out);
    // Closing flushes the data stream before the child process opens the file.
    file.close();
    QProcess process;
    // The arguments mirror the menu settings: output folder parent/command, the same module name
    // and the same class.
    process.start(QStringLiteral(QORV_EXECUTABLE),
                  {QStringLiteral("export"), scenePath, QStringLiteral("--out"),
                   QDir(parent).filePath(QStringLiteral("command")), QStringLiteral("--name"),
                   kModule, QStringLiteral("--class"), kClass});
    // Waits at most 120000 ms; a timeout, a crash or a nonzero exit code each gives a failure with
    // an empty package name.
    if (!process.waitForFinished(120000))
        return {parent, QString(), QStringLiteral("qorv export did not finish")};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {parent, QString(), QString::fromUtf8(process.readAllStandardError())};
    return {parent, QStringLiteral("command"), QString()};
}

// Runs the named driver script with the package location, module, class and step count as its
// arguments.
exportpython::Run runPackage(const Exported &e, const QString &driver, int steps)
{
    return exportpython::run({exportpython::driver(driver), e.parent, e.package, kModule, kClass,
                              QString::number(steps)});
}

// The arm scene with the script at `scriptPath`.
void buildScripted(Scene &scene, const QString &scriptPath)
{
    // The script path is set after the arm is built so both exporters find script.py beside the
    // scene.
    buildArm(scene);
    scene.setScriptPath(scriptPath);
}

// Holds for an empty list; used to check that an error message contains every expected fragment.
bool containsAll(const QString &text, const QStringList &parts)
{
    return std::all_of(parts.cbegin(), parts.cend(),
                       [&text](const QString &part) { return text.contains(part); });
}

// Each element is converted through QVariant; a missing key or a non-array value gives an empty
// list, which then fails against a non-empty expectation.
template <typename T> QList<T> listOf(const QJsonValue &value)
{
    QList<T> list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toVariant().value<T>());
    return list;
}

} // namespace

class TestExportScripts : public QObject
{
    Q_OBJECT

private slots:
    void scriptThroughBothExports_data();
    void scriptThroughBothExports();
    void seededGenerator();
    void danglingJoint();
    void observationsStayInSpace();
};

void TestExportScripts::scriptThroughBothExports_data()
{
    // Step rows fill rewards and flags and leave place and shown empty; failure rows do the
    // reverse, as the two lambdas below enforce.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<Outcome>("outcome");
    // Steps: the rewards and flags of the first steps. Failures: the place the message names
    // and what else it shows: the user's own text, the error.
    QTest::addColumn<QList<double>>("rewards");
    QTest::addColumn<QList<bool>>("terminated");
    QTest::addColumn<QList<bool>>("truncated");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("shown");

    const auto steps = [](const char *name, const QByteArray &script, QList<double> rewards,
                          QList<bool> terminated, QList<bool> truncated) {
        QTest::newRow(name) << script << Outcome::Steps << rewards << terminated << truncated
                            << QString() << QStringList();
    };
    const auto fails = [](const char *name, Outcome outcome, const QByteArray &script,
                          const QString &place, const QStringList &shown) {
        QTest::newRow(name) << script << outcome << QList<double>() << QList<bool>()
                            << QList<bool>() << place << shown;
    };

    // Each step earns reward(1) plus 0.5 as 'bonus', so 1.5. Because step_num reaches 2 on the
    // third step, only the third step is terminated, and the expected lists end there.
    steps("rewards and termination",
          "class ArmEnv(BaseEnv):\n"
          "    def step(self, action, step_num):\n"
          "        reward(1)\n"
          "        self.reward(0.5, 'bonus')\n"
          "        if step_num >= 2:\n"
          "            terminate()\n",
          {1.5, 1.5, 1.5}, {false, false, true}, {false, false, false});
    // The future import must remain the file's first statement after export. A reward of 0.25 per
    // step with truncation at step_num 1 gives two entries, the second of them truncated.
    steps("future import at the top",
          "from __future__ import annotations\n"
          "\n"
          "\n"
          "class ArmEnv(BaseEnv):\n"
          "    def step(self, action: np.ndarray, step_num: int) -> None:\n"
          "        reward(0.25, 'alive')\n"
          "        if step_num >= 1:\n"
          "            truncate()\n",
          {0.25, 0.25}, {false, false}, {false, true});
    // The helper's own terminate() counts its calls; its reward() doubles.
    steps("helper class with methods of the same names",
          "class Counter:\n"
          "    def __init__(self):\n"
          "        self.calls = 0\n"
          "\n"
          "    def terminate(self):\n"
          "        self.calls += 1\n"
          "\n"
          "    def reward(self, value):\n"
          "        self.terminate()\n"
          "        return 2 * value\n"
          "\n"
          "\n"
          "class ArmEnv(BaseEnv):\n"
          "    def reset(self):\n"
          "        self.counter = Counter()\n"
          "\n"
          "    def step(self, action, step_num):\n"
          "        reward(self.counter.reward(1))\n"
          "        if self.counter.calls >= 2:\n"
          "            terminate()\n",
          {2.0, 2.0}, {false, true}, {false, false});

    fails("error in step", Outcome::RunFails,
          "class ArmEnv(BaseEnv):\n"
          "    def step(self, action, step_num):\n"
          "        reward(1)\n"
          "        share = 1 / step_num\n",
          QStringLiteral("script.py\", line 4, in step"),
          QStringList{QStringLiteral("share = 1 / step_num"), QStringLiteral("ZeroDivisionError")});
    // The export rewrites reward() calls, and the run check rejects any "_rewards[" in the output;
    // the traceback must still quote this line as the user wrote it.
    fails("error in a rewritten line", Outcome::RunFails,
          "class ArmEnv(BaseEnv):\n"
          "    def step(self, action, step_num):\n"
          "        reward(1 / step_num, 'share')\n",
          QStringLiteral("script.py\", line 3, in step"),
          QStringList{QStringLiteral("reward(1 / step_num, 'share')"),
                      QStringLiteral("ZeroDivisionError")});
    // Indexing an empty dict raises KeyError on the first reset.
    fails("error in reset", Outcome::RunFails,
          "class ArmEnv(BaseEnv):\n"
          "    def reset(self):\n"
          "        self.table = {}['start']\n",
          QStringLiteral("script.py\", line 3, in reset"),
          QStringList{QStringLiteral("self.table = {}['start']"), QStringLiteral("KeyError")});
    fails("error in init", Outcome::RunFails,
          "class ArmEnv(BaseEnv):\n"
          "    def init(self):\n"
          "        add_observation_space([0], [1])\n"
          "        self.size = len(None)\n",
          QStringLiteral("script.py\", line 4, in init"),
          QStringList{QStringLiteral("self.size = len(None)"), QStringLiteral("TypeError")});
    fails("error in get_observation", Outcome::RunFails,
          "class ArmEnv(BaseEnv):\n"
          "    def init(self):\n"
          "        add_observation_space([0], [1])\n"
          "\n"
          "    def get_observation(self, out):\n"
          "        out[0] = self.missing\n",
          QStringLiteral("script.py\", line 6, in get_observation"),
          QStringList{QStringLiteral("out[0] = self.missing"), QStringLiteral("AttributeError")});
    fails("failed import at the top", Outcome::RunFails,
          "import qorv_no_such_module\n"
          "\n"
          "\n"
          "class ArmEnv(BaseEnv):\n"
          "    pass\n",
          QStringLiteral("script.py\", line 1, in <module>"),
          QStringList{QStringLiteral("import qorv_no_such_module"),
                      QStringLiteral("ModuleNotFoundError")});
    fails("wrong number of rewards", Outcome::RunFails,
          "class ArmEnv(BaseEnv):\n"
          "    def step(self, action, step_num):\n"
          "        return [1.0, 2.0], False, False\n",
          QStringLiteral("script.py, line 2 returned 2 rewards"),
          QStringList{QStringLiteral("['default']")});
    // Putting the future import below another statement is rejected at export, and the message
    // quotes the offending line with its indent.
    fails("future import below a statement", Outcome::ExportFails,
          "import math\n"
          "from __future__ import annotations\n"
          "\n"
          "\n"
          "class ArmEnv(BaseEnv):\n"
          "    pass\n",
          QStringLiteral("script.py, line 2: from __future__ imports must occur"),
          QStringList{QStringLiteral("    from __future__ import annotations")});
    // The missing colon is caught at export; only the file and line are fixed, since the parser's
    // wording follows.
    fails("syntax error", Outcome::ExportFails,
          "class ArmEnv(BaseEnv):\n"
          "    def step(self, action, step_num)\n"
          "        reward(1)\n",
          QStringLiteral("script.py, line 2: "),
          QStringList{QStringLiteral("    def step(self, action, step_num)")});
    fails("reward outside the environment class", Outcome::ExportFails,
          "class Helper:\n"
          "    def pay(self):\n"
          "        reward(1)\n"
          "\n"
          "\n"
          "class ArmEnv(BaseEnv):\n"
          "    pass\n",
          QStringLiteral("script.py, line 3: reward() can only be used inside a method of the "
                         "environment class"),
          QStringList{QStringLiteral("    reward(1)")});
}

void TestExportScripts::scriptThroughBothExports()
{
    QFETCH(QByteArray, script);
    QFETCH(Outcome, outcome);
    QFETCH(QList<double>, rewards);
    QFETCH(QList<bool>, terminated);
    QFETCH(QList<bool>, truncated);
    QFETCH(QString, place);
    QFETCH(QStringList, shown);

    // Each row gets a fresh temporary folder, removed when the row ends.
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("script.py"));
    QVERIFY(writeFile(scriptPath, script));
    Scene scene;
    buildScripted(scene, scriptPath);

    // The menu export runs first and the command export second, each into its own parent (m or c),
    // and every message is prefixed with the path taken.
    for (const bool fromMenu : {true, false}) {
        const QString parent = dir.filePath(fromMenu ? QStringLiteral("m") : QStringLiteral("c"));
        QVERIFY(QDir().mkpath(parent));
        const Exported e =
            fromMenu ? exportFromMenu(scene, parent) : exportFromCommand(scene, parent);
        const QString way = fromMenu ? QStringLiteral("menu: ") : QStringLiteral("command: ");
        if (outcome == Outcome::ExportFails) {
            QVERIFY2(!e.failure.isEmpty(), qPrintable(way + QStringLiteral("exported")));
            QVERIFY2(containsAll(e.failure, QStringList(shown) << place),
                     qPrintable(way + e.failure));
            // A failed export must not leave a package's base folder behind.
            QVERIFY(!QFileInfo::exists(QDir(parent).filePath(e.package + "/base")));
            continue;
        }
        QVERIFY2(e.failure.isEmpty(), qPrintable(way + e.failure));

        // Five steps are requested, but the expected lists are shorter where an episode ends
        // earlier.
        const exportpython::Run run = runPackage(e, QStringLiteral("package_steps.py"), 5);
        const QString err = QString::fromUtf8(run.err);
        if (outcome == Outcome::RunFails) {
            // Exit code 1 means the script's Python error was raised and reported rather than the
            // process dying.
            QVERIFY2(run.exitCode == 1, qPrintable(way + err));
            QVERIFY2(containsAll(err, QStringList(shown) << place), qPrintable(way + err));
            // The user's text, never the rewritten one.
            QVERIFY2(!err.contains(QLatin1String("_rewards[")), qPrintable(way + err));
            continue;
        }
        QVERIFY2(run.exitCode == 0, qPrintable(way + err));
        // Output that is not valid JSON gives an empty object, so every list comparison below
        // fails.
        const QJsonObject report = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(listOf<double>(report.value(QLatin1String("rewards"))), rewards);
        QCOMPARE(listOf<bool>(report.value(QLatin1String("terminated"))), terminated);
        QCOMPARE(listOf<bool>(report.value(QLatin1String("truncated"))), truncated);
    }
}

// Checks that reset() draws from self.np_random according to the reset seed.
void TestExportScripts::seededGenerator()
{
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("script.py"));
    QVERIFY(writeFile(scriptPath, "class ArmEnv(BaseEnv):\n"
                                  "    def init(self):\n"
                                  "        add_observation_space([-1], [1])\n"
                                  "\n"
                                  "    def reset(self):\n"
                                  "        self.start = self.np_random.uniform(-1, 1)\n"
                                  "\n"
                                  "    def get_observation(self, out):\n"
                                  "        out[0] = self.start\n"));
    Scene scene;
    buildScripted(scene, scriptPath);
    // Only the command export is used here, writing into the temporary folder itself.
    const Exported e = exportFromCommand(scene, dir.path());
    QVERIFY2(e.failure.isEmpty(), qPrintable(e.failure));
    const exportpython::Run run = runPackage(e, QStringLiteral("package_steps.py"), 1);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Resets with the seeds 0, 0 and 1: the same seed draws the same start, another another.
    const QList<double> starts =
        listOf<double>(QJsonDocument::fromJson(run.out).object().value(QLatin1String("seeded")));
    QCOMPARE(starts.size(), 3);
    QCOMPARE(starts[0], starts[1]);
    QVERIFY(starts[0] != starts[2]);
    // A nonzero value strictly inside (-1, 1) shows the draw from uniform(-1, 1) reached the
    // observation.
    QVERIFY(starts[0] != 0.0 && std::abs(starts[0]) < 1.0);
}

// reset() destroys the upper arm that the shoulder joint was attached to, and the package must
// raise an error instead of crashing.
void TestExportScripts::danglingJoint()
{
    // The new upper arm replaces the old under its name, but the shoulder went with the old one.
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("script.py"));
    QVERIFY(writeFile(scriptPath,
                      "class ArmEnv(BaseEnv):\n"
                      "    def reset(self):\n"
                      "        self.world.DestroyBody(self.upper)\n"
                      "        self.upper = self.world.CreateDynamicBody(position=(0, 1))\n"
                      "        self.upper.CreatePolygonFixture(box=(0.1, 0.5), "
                      "density=1)\n"));
    Scene scene;
    buildScripted(scene, scriptPath);
    const Exported e = exportFromCommand(scene, dir.path());
    QVERIFY2(e.failure.isEmpty(), qPrintable(e.failure));
    const exportpython::Run run = runPackage(e, QStringLiteral("package_steps.py"), 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(run.exitCode == 1, qPrintable(err)); // not killed by a signal
    QVERIFY2(err.contains(QLatin1String("RuntimeError: self.shoulder is a joint that reset() "
                                        "destroyed (reset() in "))
                 && err.contains(QLatin1String("script.py, line 2)")),
             qPrintable(err));
}

void TestExportScripts::observationsStayInSpace()
{
    // A box pushed about, a motor-driven arm on soft limits and a body spun by a torque as it
    // falls past the scene's edge: neither the limits nor the bounds the editor shows hold their
    // values, and the declared space must.
    Scene scene;
    buildExampleScene(scene);
    buildArm(scene);
    // The spinner starts at (4, 4), 0.5 by 0.5, with a torque actuator limited to -20 and 20.
    RectShape *spinner = addRect(scene, QStringLiteral("spinner"), 4.0, 4.0, 0.5, 0.5);
    spinner->setProperty("actTorque", true);
    spinner->setProperty("actMinTorque", -20.0f);
    spinner->setProperty("actMaxTorque", 20.0f);
    QTemporaryDir dir;
    const Exported e = exportFromCommand(scene, dir.path());
    QVERIFY2(e.failure.isEmpty(), qPrintable(e.failure));
    // 5000 steps are requested; the expected "checked 5001" is one more than that.
    const exportpython::Run run = runPackage(e, QStringLiteral("package_space.py"), 5000);
    // On failure both output streams are shown, since the driver may report on either.
    QVERIFY2(run.exitCode == 0, (run.out + run.err).constData());
    QCOMPARE(run.out.trimmed(), QByteArray("checked 5001"));
}

// QTEST_MAIN supplies the application object that the modal dialogs of the menu export need.
QTEST_MAIN(TestExportScripts)
#include "tst_exportscripts.moc"
