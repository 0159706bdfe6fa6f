// The example workspace as a user meets it: every example exported by the command line and run in
// gymnasium with pybox2d, its start drawn from the seeded generator; the lander judged on how it
// touches down, and the pendulum's motor too weak to lift the arm straight.

#include "tests/commandrun.h"
#include "tests/tst_exportpython.h"

#include <QTemporaryDir>
#include <QTest>

using namespace commandrun;

namespace {

const QStringList kExamples = {QStringLiteral("cartpole"), QStringLiteral("pendulum"),
                               QStringLiteral("lander"), QStringLiteral("pusher"),
                               QStringLiteral("crawler")};

} // namespace

class TestExamples : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stepsInGymnasium_data();
    void stepsInGymnasium();
    void landerJudgesTheTouchdown_data();
    void landerJudgesTheTouchdown();
    void pendulumMotorCannotLiftTheArm();

private:
    exportpython::Run check(const QString &name, const QStringList &arguments);

    QTemporaryDir m_dir;
};

exportpython::Run TestExamples::check(const QString &name, const QStringList &arguments)
{
    return exportpython::run(
        QStringList{exportpython::driver(QStringLiteral("example_checks.py")), m_dir.path(), name}
        + arguments);
}

void TestExamples::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const QString &name : kExamples) {
        QProcess qorv;
        qorv.start(QStringLiteral(QORV_EXECUTABLE),
                   {QStringLiteral("export"),
                    QStringLiteral(QORV_SOURCE_DIR "/examples/%1.envscn").arg(name),
                    QStringLiteral("--out"), m_dir.filePath(name + QStringLiteral("_pkg"))});
        const Result exported = finish(qorv, 60000);
        QVERIFY2(exported.exitCode == 0, qPrintable(name + QStringLiteral(": ") + exported.err));
    }
}

void TestExamples::stepsInGymnasium_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : kExamples)
        QTest::newRow(qPrintable(name)) << name;
}

// The same seed gives the same start, another seed another one, and random actions play whole
// episodes inside the observation space.
void TestExamples::stepsInGymnasium()
{
    QFETCH(QString, name);
    const exportpython::Run run = check(name, {QStringLiteral("steps")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
}

void TestExamples::landerJudgesTheTouchdown_data()
{
    QTest::addColumn<QStringList>("start"); // x, y, vertical speed, lean
    QTest::addColumn<QByteArray>("verdict");
    // Dropped, the craft hits the pad at about 9 m/s; the contact has stopped it by the step
    // that reports the touch, so only the speed before it can tell.
    QTest::newRow("dropped from 4 m") << QStringList{"1.5", "4", "0", "0"} << QByteArray("crashed");
    QTest::newRow("dropped from 0.15 m")
        << QStringList{"1.5", "0.5", "0", "0"} << QByteArray("crashed");
    QTest::newRow("set down slowly")
        << QStringList{"1.5", "0.4", "-0.3", "0"} << QByteArray("landed");
    QTest::newRow("slowly but leaning")
        << QStringList{"1.5", "0.4", "-0.3", "0.4"} << QByteArray("crashed");
    QTest::newRow("slowly beside the pad")
        << QStringList{"-2", "0.3", "-0.3", "0"} << QByteArray("crashed");
}

void TestExamples::landerJudgesTheTouchdown()
{
    QFETCH(QStringList, start);
    QFETCH(QByteArray, verdict);
    const exportpython::Run run =
        check(QStringLiteral("lander"), QStringList{QStringLiteral("touchdown")} + start);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.out.trimmed(), verdict);
}

// Gravity's pull on the level arm, from the scene's masses, beats the motor's torque limit, and
// the arm driven either way from level only sinks.
void TestExamples::pendulumMotorCannotLiftTheArm()
{
    const exportpython::Run run = check(QStringLiteral("pendulum"), {QStringLiteral("weak")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
}

QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"
