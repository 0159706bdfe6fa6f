// Reset and step throughput of the benchmarks' scene with every quantity randomised (each
// body's material, damping, starting place, angle and velocities, each joint's motor torque and
// speed limit, the world's gravity) against the same scene without ranges.
//
// Usage: bench_randomise [PYTHON] [STEPS] [RESETS]
//   (PYTHON defaults to the repository's .venv/bin/python)

#include "bench/benchscene.h"
#include "export/packageexport.h"
#include "scene/proxyobject.h"
#include "scene/randomranges.h"
#include "scene/scene.h"
#include "scene/shape.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A range of +-10 % (at least +-0.1) about the value the object holds.
RandomRange around(float value)
{
    const float spread = std::max(0.1f, std::abs(value) * 0.1f);
    return {value - spread, value + spread, false};
}

void randomiseEverything(Scene &scene)
{
    for (SceneObject *obj : scene.objectsById()) {
        RandomRanges ranges;
        for (RandomQuantity quantity : randomquantity::of(obj->type())) {
            const QByteArray property = randomquantity::property(quantity);
            ranges.set(
                quantity,
                around(property.isEmpty() ? 0.0f : obj->property(property.constData()).toFloat()));
        }
        // A joint has no speed limit of its own to start from; its actions ask for up to 2.
        if (obj->type() == ItemType::Joint)
            ranges.set(RandomQuantity::MaxMotorSpeed, {1.0f, 2.0f, false});
        obj->setRanges(ranges);
    }
    RandomRanges world;
    world.set(RandomQuantity::GravityX, {-0.5f, 0.5f, false});
    world.set(RandomQuantity::GravityY, {-11.0f, -9.0f, false});
    scene.proxy()->setRanges(world);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString benchDir = QStringLiteral(QORV_SOURCE_DIR "/bench");
    const QString python = argc > 1
                               ? QString::fromLocal8Bit(argv[1])
                               : QDir(benchDir).filePath(QStringLiteral("../.venv/bin/python"));
    const QString steps = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("2000");
    const QString resets = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("200");

    QTemporaryDir parent;
    for (const bool randomised : {false, true}) {
        Scene scene;
        benchscene::buildScene(scene);
        if (randomised)
            randomiseEverything(scene);
        const QString name = randomised ? QStringLiteral("randomised") : QStringLiteral("plain");
        const QString root = parent.filePath(name);
        QDir().mkdir(root);
        if (exportScenePackage(&scene, root, QStringLiteral("bench_scene"),
                               QStringLiteral("BenchSceneEnv"))
                .isEmpty()) {
            std::fprintf(stderr, "export failed\n");
            return 1;
        }
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(python, {QDir(benchDir).filePath(QStringLiteral("bench_randomise.py")),
                           parent.path(), steps, resets});
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        std::fprintf(stderr, "could not run %s\n", qPrintable(python));
        return 1;
    }
    return process.exitCode();
}
