// PPO throughput of Ray's RLlib against stable-baselines3 on the exported example cart-pole, in
// the same run. Usage: bench_rllib [PYTHON] [STEPS]   (PYTHON defaults to the Ray venv's)

#include "export/packageexport.h"
#include "scene/scene.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QDir source(QStringLiteral(QORV_SOURCE_DIR));
    const QString python = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : source.filePath(QStringLiteral(".venv-ray/bin/python"));
    const QString steps = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("20000");

    Scene scene;
    QFile file(source.filePath(QStringLiteral("examples/cartpole.envscn")));
    QDataStream in(&file);
    if (!file.open(QIODevice::ReadOnly) || !scene.readFromStream(in)) {
        std::fprintf(stderr, "cannot read examples/cartpole.envscn\n");
        return 1;
    }
    // The scene alone, as the figures measured so far: its episodes end at the limit only.
    scene.setScriptPath(QString());
    // Short, because Ray's session folder and its sockets go in here too.
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("cartpkg"));
    QDir().mkdir(root);
    if (exportScenePackage(&scene, root, QStringLiteral("cartpole"), QStringLiteral("CartPoleEnv"))
            .isEmpty()) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(python, {source.filePath(QStringLiteral("bench/bench_rllib.py")), parent.path(),
                           QStringLiteral("cartpkg"), QStringLiteral("cartpole"), steps});
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        std::fprintf(stderr, "could not run %s (make it with scripts/install-ray.sh)\n",
                     qPrintable(python));
        return 1;
    }
    return process.exitCode();
}
