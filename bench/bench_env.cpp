// Generates the environment of a ten-body, five-joint scene and times it in Python against a
// hand-written pybox2d environment of the same scene and against a bare world.Step loop.
//
// Usage: bench_env [PYTHON] [STEPS]   (PYTHON defaults to the repository's .venv/bin/python)

#include "export/codegen.h"
#include "export/packageexport.h"
#include "tests/scenebuilder.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using scenebuilder::addCircle;
using scenebuilder::addRect;

void hinge(Scene &scene, const QString &name, double x, double y, Shape *child, Shape *parent)
{
    Joint *joint = scenebuilder::addJoint(scene, name, x, y, child, parent);
    joint->setProperty("actMinMotorSpeed", -2.0f);
    joint->setProperty("actMaxMotorSpeed", 2.0f);
}

// The scene of bench_env_handwritten.py: three carts on a ground slab, two carrying two-link
// arms and one a single pole, and a ball.
void buildScene(Scene &scene)
{
    addRect(scene, QStringLiteral("ground"), 0.0, -2.0, 12.0, 0.5, false);
    const double xs[] = {-3.0, 0.0, 3.0};
    for (int i = 0; i < 3; ++i) {
        const double x = xs[i];
        const QString n = QString::number(i + 1);
        RectShape *cart = addRect(scene, QStringLiteral("cart_") + n, x, -1.5, 1.0, 0.5);
        cart->setProperty("actForceX", true);
        cart->setProperty("actMinForceX", -10.0f);
        cart->setProperty("actMaxForceX", 10.0f);
        RectShape *lower = addRect(scene, QStringLiteral("lower_") + n, x, -0.75, 0.2, 1.0);
        hinge(scene, QStringLiteral("hip_") + n, x, -1.25, lower, cart);
        if (i < 2) {
            RectShape *upper = addRect(scene, QStringLiteral("upper_") + n, x, 0.25, 0.2, 1.0);
            hinge(scene, QStringLiteral("knee_") + n, x, -0.25, upper, lower);
        }
    }
    addCircle(scene, QStringLiteral("ball"), 1.5, 1.0, 0.5);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // __FILE__ may be relative (ccache rewrites paths), so the source folder comes from the build.
    const QString benchDir = QStringLiteral(QORV_SOURCE_DIR "/bench");
    const QString python = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir(benchDir).filePath(QStringLiteral("../.venv/bin/python"));
    const QString steps = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("5000");

    Scene scene;
    buildScene(scene);
    QTemporaryDir parent;
    // BENCH_KEEP=1 leaves the generated package in the temporary folder for a closer look.
    parent.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_KEEP"));
    const QString root = parent.filePath(QStringLiteral("benchpkg"));
    QDir().mkdir(root);
    if (exportScenePackage(&scene, root, QStringLiteral("bench_scene"), QStringLiteral("BenchScene")).isEmpty()) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    const QString training = parent.filePath(QStringLiteral("training.py"));
    writeTextFile(training, applyReplacements(buildTrainingModule(&scene), defaultScriptReplacements()));

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(python, {QDir(benchDir).filePath(QStringLiteral("bench_env.py")), parent.path(),
                           QStringLiteral("benchpkg"), QStringLiteral("bench_scene"),
                           QStringLiteral("BenchScene"), training, steps});
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        std::fprintf(stderr, "could not run %s\n", qPrintable(python));
        return 1;
    }
    return process.exitCode();
}
