// The exported package trained by Ray's RLlib on a local Ray instance, in the separate Ray venv
// (.venv-ray, made by scripts/install-ray.sh); skipped where that venv is missing.

#include "export/packageexport.h"
#include "scene/scene.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestExportRay : public QObject
{
    Q_OBJECT

private slots:
    void rllibTrainsExportedCartPole();
};

void TestExportRay::rllibTrainsExportedCartPole()
{
    const QString python = QStringLiteral(QORV_RAY_PYTHON);
    if (!QFileInfo(python).isExecutable())
        QSKIP("No Ray venv (.venv-ray): run scripts/install-ray.sh to test training on Ray.");

    Scene scene;
    QFile file(QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    QVERIFY(scene.readFromStream(in));

    // Ray's session folder goes in here too; its socket paths must stay short.
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString root = parent.filePath(QStringLiteral("cartpkg"));
    QVERIFY(QDir().mkdir(root));
    QString error;
    QVERIFY2(!exportScenePackage(&scene, root, QStringLiteral("cartpole"), QStringLiteral("CartPole"), &error).isEmpty(),
             qPrintable(error));

    constexpr int steps = 4000;
    QProcess process;
    process.start(python, {QStringLiteral(QORV_SOURCE_DIR "/tests/python/train_rllib.py"), parent.path(),
                           QStringLiteral("cartpkg"), QStringLiteral("cartpole"), QString::number(steps)});
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    if (!process.waitForFinished(480000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("the Ray run did not finish in 8 minutes");
    }
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, err.right(4000).constData());
    qInfo("Ray run: %.1f s wall time", double(clock.elapsed()) / 1000.0);

    const QByteArray out = process.readAllStandardOutput().trimmed();
    const QJsonObject summary = QJsonDocument::fromJson(out.split('\n').last()).object();
    QVERIFY2(!summary.isEmpty(), out.constData());
    qInfo("%s", out.split('\n').last().constData());
    QVERIFY(summary.value(QStringLiteral("steps")).toInt() >= steps);
    // Every episode is cut at 50 steps, so the steps sampled make at least this many episodes
    // whole (each runner may hold one unfinished).
    QVERIFY(summary.value(QStringLiteral("episodes")).toInt() >= steps / 50 - 2);

    // Both workers imported the package from what Ray shipped them, not from the export folder
    // that only the driver can see.
    const QJsonArray files = summary.value(QStringLiteral("worker_files")).toArray();
    QCOMPARE(files.size(), 2);
    for (const QJsonValue &path : files) {
        QVERIFY2(path.toString().endsWith(QLatin1String("/cartpkg/cartpole.py")), qPrintable(path.toString()));
        QVERIFY2(!path.toString().startsWith(root + QLatin1Char('/')), qPrintable(path.toString()));
    }
}

QTEST_MAIN(TestExportRay)
#include "tst_exportray.moc"
