// `qorv check` on small scenes: the verdicts and exit codes of the environment check.

#include "commandrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestEnvCheck : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void wrongUsage_data();
    void wrongUsage();
};

namespace {

// The example cart-pole with its script replaced: the scene names "cartpole.py" beside it.
QString cartPoleWith(const QTemporaryDir &dir, const QByteArray &script)
{
    // QFile::copy will not overwrite an existing file, so this relies on each test row getting its
    // own fresh QTemporaryDir.
    const QString scene = dir.filePath(QStringLiteral("cartpole.envscn"));
    QFile::copy(QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn"), scene);
    QFile file(dir.filePath(QStringLiteral("cartpole.py")));
    // A failed open or a short write returns an empty path, which verdicts() rejects with QVERIFY
    // before running the check.
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return QString();
    return scene;
}

commandrun::Result check(const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(commandrun::headless());
    // The caller's arguments sit between "check" and a trailing "--python" option, so every run,
    // including the wrong-usage rows, uses the same virtual-environment interpreter.
    process.start(QStringLiteral(QORV_EXECUTABLE),
                  QStringList{QStringLiteral("check")} + arguments
                      + QStringList{QStringLiteral("--python"), QStringLiteral(QORV_VENV_PYTHON)});
    return commandrun::finish(process, 120000);
}

} // namespace

void TestEnvCheck::verdicts_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("finding");

    const QByteArray head = "class CartPole(BaseEnv):\n    def step(self, action, step_num):\n";
    // Truncating when step_num + 1 reaches 30 (step_num 29) ends each episode after 30 steps,
    // inside the 40-step limit that verdicts() passes.
    QTest::newRow("fine") << head
                                 + "        reward(1, 'alive')\n"
                                   "        if abs(self.hinge.angle) > 0.25:\n"
                                   "            terminate()\n"
                                   "        if step_num + 1 >= 30:\n"
                                   "            truncate()\n"
                          << 0 << "0 errors, 0 warnings";
    QTest::newRow("non-finite reward")
        << head + "        reward(float('nan'), 'alive')\n        terminate()\n"
        << 1 << "error    non-finite values";
    // An episode with no end is reported but exits 0, so it is a warning rather than an error; the
    // 40 in the text matches "--steps 40".
    QTest::newRow("never ends") << head + "        reward(1, 'alive')\n"
                                << 0
                                << "3 of 3 episodes did not end within 40 steps; call "
                                   "truncate()";
    QTest::newRow("ends at its first step") << head + "        terminate()\n"
                                            << 1 << "3 of 3 episodes ended at their first step";
    QTest::newRow("script error") << head + "        raise ValueError('no track')\n"
                                  << 1 << "ValueError: no track (%1, line 3)";
}

void TestEnvCheck::verdicts()
{
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QString, finding);
    QTemporaryDir dir;
    const QString scene = cartPoleWith(dir, script);
    QVERIFY(!scene.isEmpty());
    const commandrun::Result result =
        check({scene, QStringLiteral("--episodes"), QStringLiteral("3"), QStringLiteral("--steps"),
               QStringLiteral("40")});
    // Only a finding containing "%1" gets the path substituted, so other findings are matched
    // literally.
    const QString expected = finding.contains(QLatin1String("%1"))
                                 ? finding.arg(dir.filePath(QStringLiteral("cartpole.py")))
                                 : finding;
    // On failure, both stdout and stderr are printed to show what the check actually said.
    QVERIFY2(result.out.contains(expected), qPrintable(result.out + result.err));
    QCOMPARE(result.exitCode, exitCode);
}

void TestEnvCheck::wrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no scene") << QStringList() << "a scene file is needed";
    // "a.envscn" is never created; these rows expect exit code 2 and the argument message whether
    // or not the scene exists.
    QTest::newRow("no episodes") << QStringList{QStringLiteral("a.envscn"),
                                                QStringLiteral("--episodes"), QStringLiteral("0")}
                                 << "--episodes takes a whole number";
    QTest::newRow("steps not a number")
        << QStringList{QStringLiteral("a.envscn"), QStringLiteral("--steps"), QStringLiteral("x")}
        << "--steps takes a whole number";
}

void TestEnvCheck::wrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const commandrun::Result result = check(arguments);
    // Exit code 2 marks wrong usage, apart from the 0 and 1 verdicts, and its message is expected
    // on stderr, not stdout.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

QTEST_GUILESS_MAIN(TestEnvCheck)
#include "tst_envcheck.moc"
