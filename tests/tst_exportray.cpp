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
    void packageFitsRayGymnasium();
    void rllibTrainsExportedCartPole();
};

namespace {

const QString rayPython = QStringLiteral(QORV_RAY_PYTHON);

// The example cart-pole exported as cartpkg/cartpole.py under parent.
bool exportCartPole(const QString &parent, QString *error)
{
    Scene scene;
    QFile file(QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QDataStream in(&file);
    if (!scene.readFromStream(in)) {
        *error = QStringLiteral("cannot read the example cart-pole");
        return false;
    }
    // Without its script: the episodes never end by themselves, so that the limit given to
    // make_env is what ends them.
    scene.setScriptPath(QString());
    const QString root = QDir(parent).filePath(QStringLiteral("cartpkg"));
    return QDir().mkpath(root)
           && !exportScenePackage(&scene, root, QStringLiteral("cartpole"),
                                  QStringLiteral("CartPoleEnv"), error)
                   .isEmpty();
}

} // namespace

// RLlib pins an older gymnasium than the main venv's: the package must pass that one's checker
// too, with the same episode ends and still without pygame unless rendering.
void TestExportRay::packageFitsRayGymnasium()
{
    if (!QFileInfo(rayPython).isExecutable())
        QSKIP("No Ray venv (.venv-ray): run scripts/install-ray.sh to test training on Ray.");
    QTemporaryDir parent;
    QString error;
    QVERIFY2(exportCartPole(parent.path(), &error), qPrintable(error));

    QProcess process;
    process.start(rayPython,
                  {QStringLiteral(QORV_SOURCE_DIR "/tests/python/check_make_env.py"), parent.path(),
                   QStringLiteral("cartpkg"), QStringLiteral("cartpole")});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForFinished(120000));
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             err.constData());
    QVERIFY2(err.contains("episodes 50 50"), err.constData());
}

void TestExportRay::rllibTrainsExportedCartPole()
{
    if (!QFileInfo(rayPython).isExecutable())
        QSKIP("No Ray venv (.venv-ray): run scripts/install-ray.sh to test training on Ray.");
    // Ray's session folder goes in here too; its socket paths must stay short.
    QTemporaryDir parent;
    QString error;
    QVERIFY2(exportCartPole(parent.path(), &error), qPrintable(error));
    const QString root = parent.filePath(QStringLiteral("cartpkg"));

    constexpr int steps = 4000;
    QProcess process;
    process.start(rayPython,
                  {QStringLiteral(QORV_SOURCE_DIR "/tests/python/train_rllib.py"), parent.path(),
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
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             err.right(4000).constData());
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
        QVERIFY2(path.toString().endsWith(QLatin1String("/cartpkg/cartpole.py")),
                 qPrintable(path.toString()));
        QVERIFY2(!path.toString().startsWith(root + QLatin1Char('/')), qPrintable(path.toString()));
    }
}

QTEST_MAIN(TestExportRay)
#include "tst_exportray.moc"
