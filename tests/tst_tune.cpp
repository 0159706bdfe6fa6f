// "qorv tune": its options, and a real search on the cart-pole that writes its study and its best
// settings, stops cleanly on SIGINT and continues the study when run again.

#include "tests/commandrun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace commandrun;

namespace {

// One limit serves every qorv run and every read of its output, and it is long enough for real
// training trials.
constexpr int kTimeoutMs = 240000;

// Runs the built qorv with the headless environment and returns its exit code and output once it
// finishes.
Result qorv(const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(QORV_EXECUTABLE), arguments);
    return finish(process, kTimeoutMs);
}

// The trial numbers and states of the table printed at the end: "0  complete  21.40  ...".
QMap<int, QString> tableOf(const QString &out)
{
    QMap<int, QString> states;
    // MultilineOption lets ^ match at the start of each line, so only lines that begin with a
    // trial number and a known state are counted. A trial listed twice keeps its last state,
    // because insert replaces the earlier one.
    static const QRegularExpression row(
        QStringLiteral("^(\\d+)\\s+(complete|pruned|stopped|fail|running)\\s"),
        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        states.insert(match.captured(1).toInt(), match.captured(2));
    }
    return states;
}

} // namespace

class TestTune : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wrongUsage_data();
    void wrongUsage();
    void searchStopsAndContinues();
    void failingScriptIsNamed();
    void bestKeepsTheScenesOwnSettings();

private:
    // The directory holds copies of the example, so tuning writes beside the copies and not in the
    // source tree. searchStopsAndContinues builds its study under m_dir/tuning.
    QTemporaryDir m_dir;
    QString m_scene;
};

void TestTune::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *name : {"cartpole.envscn", "cartpole.py"})
        QVERIFY(QFile::copy(QStringLiteral(QORV_SOURCE_DIR "/examples/") + QLatin1String(name),
                            m_dir.filePath(QLatin1String(name))));
    m_scene = m_dir.filePath(QStringLiteral("cartpole.envscn"));
}

void TestTune::wrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    // The shared options are valid on their own, so each row fails only on what it adds or leaves
    // out.
    const QStringList base = {QStringLiteral("--trials"), QStringLiteral("2"),
                              QStringLiteral("--steps"), QStringLiteral("100")};
    auto with = [&](const QStringList &more) { return base + more; };
    QTest::newRow("no scene") << with({QStringLiteral("--algo"), QStringLiteral("ppo")})
                              << QStringLiteral("scene file");
    QTest::newRow("no algo") << with({QStringLiteral("s.envscn")}) << QStringLiteral("--algo");
    // A training file given in place of an algorithm name is refused, and the message names
    // --algo.
    QTest::newRow("training file")
        << with({QStringLiteral("s.envscn"), QStringLiteral("--algo"), QStringLiteral("mine.py")})
        << QStringLiteral("--algo");
    QTest::newRow("no trials") << QStringList{QStringLiteral("s.envscn"), QStringLiteral("--algo"),
                                              QStringLiteral("sac"), QStringLiteral("--steps"),
                                              QStringLiteral("10")}
                               << QStringLiteral("--trials");
    QTest::newRow("zero trials") << QStringList{
        QStringLiteral("s.envscn"), QStringLiteral("--algo"), QStringLiteral("ppo"),
        QStringLiteral("--trials"), QStringLiteral("0"),      QStringLiteral("--steps"),
        QStringLiteral("10")} << QStringLiteral("--trials");
    // "1e4" is refused: steps must be written as a plain integer.
    QTest::newRow("steps not a number") << QStringList{
        QStringLiteral("s.envscn"), QStringLiteral("--algo"), QStringLiteral("ppo"),
        QStringLiteral("--trials"), QStringLiteral("1"),      QStringLiteral("--steps"),
        QStringLiteral("1e4")} << QStringLiteral("--steps");
    QTest::newRow("zero jobs") << with({QStringLiteral("s.envscn"), QStringLiteral("--algo"),
                                        QStringLiteral("ppo"), QStringLiteral("--jobs"),
                                        QStringLiteral("0")})
                               << QStringLiteral("--jobs");
    QTest::newRow("negative seed")
        << with({QStringLiteral("s.envscn"), QStringLiteral("--algo"), QStringLiteral("ppo"),
                 QStringLiteral("--seed"), QStringLiteral("-1")})
        << QStringLiteral("--seed");
    // An empty study name counts as wrong usage.
    QTest::newRow("empty study") << with({QStringLiteral("s.envscn"), QStringLiteral("--algo"),
                                          QStringLiteral("ppo"), QStringLiteral("--study"),
                                          QString()})
                                 << QStringLiteral("--study");
}

void TestTune::wrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const Result result = qorv(QStringList{QStringLiteral("tune")} + arguments);
    // Exit code 2 marks wrong usage, and stderr must name the offending option or argument.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(named), qPrintable(result.err));
}

void TestTune::searchStopsAndContinues()
{
    const QString python = QStringLiteral(QORV_VENV_PYTHON);
    const QStringList tune = {QStringLiteral("tune"),     m_scene,
                              QStringLiteral("--algo"),   QStringLiteral("ppo"),
                              QStringLiteral("--steps"),  QStringLiteral("200"),
                              QStringLiteral("--python"), python};
    const QString folder = m_dir.filePath(QStringLiteral("tuning"));

    // Two trials to the end.
    const Result first = qorv(tune + QStringList{QStringLiteral("--trials"), QStringLiteral("2")});
    QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
    QCOMPARE(tableOf(first.out), (QMap<int, QString>{{0, QStringLiteral("complete")},
                                                     {1, QStringLiteral("complete")}}));
    // The study database and the trial folders sit under tuning/, named after the scene and the
    // algorithm. trial-1 is the second trial.
    QVERIFY(QFile::exists(folder + QStringLiteral("/cartpole-ppo.db")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/trial-1")));
    const QString best = folder + QStringLiteral("/cartpole-ppo-best.yml");
    QVERIFY2(QFile::exists(best), qPrintable(first.out));

    // The best settings are a file training takes as it is.
    const Result trained =
        qorv({QStringLiteral("train"), m_scene, QStringLiteral("--algo"), QStringLiteral("ppo"),
              QStringLiteral("--steps"), QStringLiteral("64"), QStringLiteral("--eval-every"),
              QStringLiteral("0"), QStringLiteral("--checkpoint-every"), QStringLiteral("0"),
              QStringLiteral("--hyperparams"), best, QStringLiteral("--python"), python,
              QStringLiteral("--out"), m_dir.filePath(QStringLiteral("runs"))});
    // The best file is passed straight to train --hyperparams, and the run's output must name that
    // file.
    QVERIFY2(trained.exitCode == 0, qPrintable(trained.out + trained.err));
    QVERIFY2(trained.out.contains(QStringLiteral("cartpole-ppo-best.yml")),
             qPrintable(trained.out));

    // Interrupted in its first new trial, which is far from done whatever the machine's load:
    // that trial is stopped, the study kept.
    QStringList longer = tune;
    // Only the step budget changes, from 200 to 1000000, so this run continues the same study but
    // its trial cannot finish before the signal arrives.
    longer[longer.indexOf(QStringLiteral("200"))] = QStringLiteral("1000000");
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(QORV_EXECUTABLE),
                  longer + QStringList{QStringLiteral("--trials"), QStringLiteral("5")});
    QVERIFY(process.waitForStarted());
    QByteArray out;
    // Trials 0 and 1 are already in the study, so the first new trial is numbered 2. Stdout is
    // read until that trial's line appears, the process ends, or a read times out.
    while (!out.contains("\ntrial 2: ") && process.state() == QProcess::Running
           && process.waitForReadyRead(kTimeoutMs))
        out += process.readAllStandardOutput();
    QVERIFY2(out.contains("\ntrial 2: "), out.constData());
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    const Result stopped = finish(process, kTimeoutMs);
    // The test expects the conventional 128 + signal exit status, which is 130 for SIGINT.
    QCOMPARE(stopped.exitCode, 128 + SIGINT);
    // Output read before the signal is joined with the rest, because the table may be printed
    // after the signal; trial 2 must show as stopped.
    QCOMPARE(tableOf(QString::fromUtf8(out) + stopped.out).value(2), QStringLiteral("stopped"));

    // Run again, it continues after the trials held.
    const Result again = qorv(tune + QStringList{QStringLiteral("--trials"), QStringLiteral("1")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QVERIFY(again.out.contains(QStringLiteral("3 trials so far")));
    QCOMPARE(tableOf(again.out), (QMap<int, QString>{{0, QStringLiteral("complete")},
                                                     {1, QStringLiteral("complete")},
                                                     {2, QStringLiteral("stopped")},
                                                     {3, QStringLiteral("complete")}}));
}

void TestTune::failingScriptIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::copy(m_scene, dir.filePath(QStringLiteral("cartpole.envscn"))));
    QFile script(QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.py"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(script.readAll());
    // Fails on the first step, in the line under step's definition.
    const QString first = QStringLiteral("    def step(self, action, step_num):\n");
    QVERIFY(text.contains(first));
    const qsizetype line = text.left(text.indexOf(first)).count(u'\n') + 2;
    text.replace(first, first + QStringLiteral("        1 / 0\n"));
    QFile broken(dir.filePath(QStringLiteral("cartpole.py")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(text.toUtf8());
    broken.close();

    const Result result =
        qorv({QStringLiteral("tune"), dir.filePath(QStringLiteral("cartpole.envscn")),
              QStringLiteral("--algo"), QStringLiteral("ppo"), QStringLiteral("--trials"),
              QStringLiteral("1"), QStringLiteral("--steps"), QStringLiteral("100"),
              QStringLiteral("--python"), QStringLiteral(QORV_VENV_PYTHON)});
    // Exit code 1 means every trial failed. The traceback in stdout must name the script and the
    // line, and no best settings may be written.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(QStringLiteral("cartpole.py\", line %1").arg(line)),
             qPrintable(result.out));
    QVERIFY2(result.err.contains(QStringLiteral("every trial failed")), qPrintable(result.err));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("tuning/cartpole-ppo-best.yml"))));
}

void TestTune::bestKeepsTheScenesOwnSettings()
{
    // This test uses its own folder, so its study does not mix with the one in m_dir.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"cartpole.envscn", "cartpole.py"})
        QVERIFY(
            QFile::copy(m_dir.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name))));
    // Every trial trains on top of the scene's own file, so the best settings hold its values
    // under the ones searched.
    QFile own(dir.filePath(QStringLiteral("cartpole.ppo.yml")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    // learning_rate is set to 0.5 here so the test can show that a searched value replaces the
    // scene's own.
    own.write("default:\n  n_envs: 2\n  vf_coef: 0.4\n  learning_rate: 0.5\n");
    own.close();

    const Result result =
        qorv({QStringLiteral("tune"), dir.filePath(QStringLiteral("cartpole.envscn")),
              QStringLiteral("--algo"), QStringLiteral("ppo"), QStringLiteral("--trials"),
              QStringLiteral("1"), QStringLiteral("--steps"), QStringLiteral("100"),
              QStringLiteral("--python"), QStringLiteral(QORV_VENV_PYTHON)});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    QFile best(dir.filePath(QStringLiteral("tuning/cartpole-ppo-best.yml")));
    QVERIFY(best.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(best.readAll());
    QVERIFY2(text.contains(QStringLiteral("\"cartpole\":\n")), qPrintable(text));
    // n_envs and vf_coef must carry over from the scene's own file, and n_epochs must also be
    // present.
    for (const char *line : {"  n_envs: 2\n", "  vf_coef: 0.4\n", "  n_epochs: "})
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    // learning_rate must appear exactly once and not as 0.5, so the searched value has taken the
    // place of the scene's own.
    QCOMPARE(text.count(QStringLiteral("learning_rate:")), 1);
    QVERIFY2(!text.contains(QStringLiteral("learning_rate: 0.5\n")), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestTune)
#include "tst_tune.moc"
