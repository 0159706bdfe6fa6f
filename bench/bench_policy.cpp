// Speed of an exported policy against the model it came from: the example cart-pole is trained
// briefly, exported with its policy by "qorv export --policy", and bench_policy.py times
// make_policy() and model.predict side by side. Usage: bench_policy [PYTHON]

#include "export/packageexport.h"
#include "scene/scene.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Returns true only when the program starts, finishes and exits normally with code 0; it waits
// without a time limit and its output goes straight to this process's channels.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        std::fprintf(stderr, "could not run %s\n", qPrintable(program));
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QDir source(QStringLiteral(QORV_SOURCE_DIR));
    const QString python = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : source.filePath(QStringLiteral(".venv/bin/python"));
    const QString scenePath = source.filePath(QStringLiteral("examples/cartpole.envscn"));
    Scene scene;
    QFile file(scenePath);
    QDataStream in(&file);
    // The file is opened before the scene reads from the stream, so a missing file fails here
    // instead of in the read.
    if (!file.open(QIODevice::ReadOnly) || !scene.readFromStream(in)) {
        std::fprintf(stderr, "cannot read examples/cartpole.envscn\n");
        return 1;
    }
    // Clearing the script path keeps any script out of both the training package and the copy
    // written below.
    scene.setScriptPath(QString());
    QTemporaryDir root;
    const QString trainRoot = root.filePath(QStringLiteral("train"));
    QDir().mkdir(trainRoot);
    if (exportScenePackage(&scene, trainRoot, QStringLiteral("cartpole"),
                           QStringLiteral("CartPoleEnv"))
            .isEmpty()) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    const QString bench = source.filePath(QStringLiteral("bench/bench_policy.py"));
    const QString model = root.filePath(QStringLiteral("model.zip"));
    // The training step writes model.zip into the temporary folder that the export and measure
    // steps use as well.
    if (!run(python, {bench, QStringLiteral("train"), root.path(), model}))
        return 1;
    // The same scene file the model was trained on, without its script: a temporary copy.
    const QString bare = root.filePath(QStringLiteral("cartpole.envscn"));
    QFile out(bare);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    QDataStream stream(&out);
    scene.writeToStream(stream);
    out.close();
    // The program's own command line exports the bare scene together with the trained policy into
    // the cart folder, using the same interpreter.
    if (!run(QStringLiteral(QORV_EXECUTABLE),
             {QStringLiteral("export"), bare, QStringLiteral("--out"),
              root.filePath(QStringLiteral("cart")), QStringLiteral("--name"),
              QStringLiteral("cartpole"), QStringLiteral("--policy"), model,
              QStringLiteral("--python"), python}))
        return 1;
    // The exit code is 0 only when the measure step succeeds.
    return run(python, {bench, QStringLiteral("measure"), root.path(), model}) ? 0 : 1;
}
