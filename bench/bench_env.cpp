// Generates the environment of a ten-body, five-joint scene and times it in Python against a
// hand-written pybox2d environment of the same scene and against a bare world.Step loop.
//
// Usage: bench_env [PYTHON] [STEPS] [PPO_STEPS]
//   (PYTHON defaults to the repository's .venv/bin/python; PPO_STEPS 0 skips the training runs)

#include "bench/benchscene.h"
#include "core/filewriter.h"
#include "export/codegen.h"
#include "export/packageexport.h"
#include "scene/scene.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using benchscene::buildScene;

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // __FILE__ may be relative (ccache rewrites paths), so the source folder comes from the build.
    const QString benchDir = QStringLiteral(QORV_SOURCE_DIR "/bench");
    const QString python = argc > 1
                               ? QString::fromLocal8Bit(argv[1])
                               : QDir(benchDir).filePath(QStringLiteral("../.venv/bin/python"));
    const QString steps = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("2000");
    const QString ppoSteps = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("4096");

    Scene scene;
    buildScene(scene);
    QTemporaryDir parent;
    // BENCH_KEEP=1 leaves the generated package in the temporary folder for a closer look.
    parent.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_KEEP"));
    const QString root = parent.filePath(QStringLiteral("benchpkg"));
    QDir().mkdir(root);
    if (exportScenePackage(&scene, root, QStringLiteral("bench_scene"),
                           QStringLiteral("BenchSceneEnv"))
            .isEmpty()) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    const QString training = parent.filePath(QStringLiteral("training.py"));
    filewriter::replaceText(
        training, applyReplacements(buildTrainingModule(&scene), defaultScriptReplacements()));

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(python, {QDir(benchDir).filePath(QStringLiteral("bench_env.py")), parent.path(),
                           QStringLiteral("benchpkg"), QStringLiteral("bench_scene"),
                           QStringLiteral("BenchScene"), training, steps, ppoSteps});
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        std::fprintf(stderr, "could not run %s\n", qPrintable(python));
        return 1;
    }
    return process.exitCode();
}
