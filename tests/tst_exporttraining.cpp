/*
 * Exports a scene with an arm built into it as a package in a temporary directory, then runs a
 * Python driver script on that package and checks the JSON summary the script prints. The export
 * must succeed first, because the script is given the parent directory, the package folder name
 * and the same "arm" and "ArmEnv" strings the export received.
 */
#include "export/packageexport.h"
#include "tst_exportpython.h"
#include "tst_exportscenes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace exportscenes;

// An exported package trains with the real agents: a drawn arm goes through PPO and SAC, and
// the trained policies then drive it for an episode.
class TestExportTraining : public QObject
{
    Q_OBJECT

private slots:
    void armTrains();
};

void TestExportTraining::armTrains()
{
    Scene scene;
    buildArm(scene);
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("armpkg"));
    // The package folder is made before the export; the test stops here if the folder already
    // exists or cannot be created.
    QVERIFY(QDir().mkdir(root));
    QString error;
    // An empty result from exportScenePackage means failure, and the error it filled in becomes
    // the failure message.
    QVERIFY2(
        !exportScenePackage(&scene, root, QStringLiteral("arm"), QStringLiteral("ArmEnv"), &error)
             .isEmpty(),
        qPrintable(error));

    QElapsedTimer clock;
    clock.start();
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("train_package.py")), parent.path(),
                           "armpkg", "arm", "ArmEnv"},
                          240000);
    qInfo("training took %lld ms", clock.elapsed());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(!run.err.contains("Traceback"), run.err.constData());
    // Building the environment must not make gymnasium complain about its spaces.
    QVERIFY2(!run.err.contains("precision lowered"), run.err.constData());

    QJsonParseError parseError;
    // The script's standard output must hold one JSON document; on a parse error the raw output is
    // shown instead.
    const QJsonObject summary = QJsonDocument::fromJson(run.out, &parseError).object();
    QVERIFY2(parseError.error == QJsonParseError::NoError, run.out.constData());
    QVERIFY2(summary.value(QLatin1String("ppo_timesteps")).toInt() >= 256, run.out.constData());
    QVERIFY2(summary.value(QLatin1String("sac_timesteps")).toInt() >= 100, run.out.constData());
    QVERIFY2(summary.value(QLatin1String("ppo_updates")).toInt() > 0, run.out.constData());
    QVERIFY2(summary.value(QLatin1String("sac_updates")).toInt() > 0, run.out.constData());
    // The step and update counts above are only lower bounds, but each trained policy must run an
    // episode of exactly 50 steps.
    QCOMPARE(summary.value(QLatin1String("ppo_episode_steps")).toInt(), 50);
    QCOMPARE(summary.value(QLatin1String("sac_episode_steps")).toInt(), 50);
}

QTEST_MAIN(TestExportTraining)
#include "tst_exporttraining.moc"
