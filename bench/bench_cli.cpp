// Headless training throughput: "qorv train" (the editor's training program streaming its
// records to Qorv, which reads and saves them) against the same training in a plain Python
// script on the package "qorv export" writes, with no Qorv in between. Both train PPO with the
// same settings and seed on the example cart-pole, timed from process start to exit, in
// interleaved rounds. Usage: bench_cli [PYTHON] [STEPS] [ROUNDS] [QORV]

#include "training/trainingprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Timed
{
    double seconds = 0;
    qint64 steps = 0;
};

bool runTimed(const QString &program, const QStringList &arguments, Timed *timed, QByteArray *out)
{
    QProcess process;
    process.setProcessEnvironment([] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    timed->seconds = clock.nsecsElapsed() / 1e9;
    *out = process.readAllStandardOutput();
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString python = args.value(1).isEmpty()
                               ? QStringLiteral(QORV_SOURCE_DIR "/.venv/bin/python")
                               : args.value(1);
    const qint64 steps = args.value(2, QStringLiteral("4096")).toLongLong();
    const int rounds = std::max(1, args.value(3, QStringLiteral("3")).toInt());
    // Another build's program may be timed against this one's plain script.
    const QString qorv = args.value(4).isEmpty() ? QStringLiteral(QORV_EXECUTABLE) : args.value(4);
    const QString scene = QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn");

    QTemporaryDir dir;
    QByteArray out;
    Timed timed;
    if (!runTimed(qorv,
                  {QStringLiteral("export"), scene, QStringLiteral("--out"),
                   dir.filePath(QStringLiteral("pkg"))},
                  &timed, &out))
        return 1;

    trainingprogram::Options options;
    options.steps = steps;
    options.seed = 0;
    QFile script(dir.filePath(QStringLiteral("plain.py")));
    if (!script.open(QIODevice::WriteOnly))
        return 1;
    // As many environments side by side as "qorv train" gives PPO, and its one torch thread.
    const int environments = trainingprogram::defaultEnvironments(QStringLiteral("ppo"));
    script.write(
        QStringLiteral("import sys\nsys.path.insert(0, sys.argv[1])\n"
                       "import torch\ntorch.set_num_threads(1)\n"
                       "from pkg.cartpole import CartpoleEnv\n"
                       "from stable_baselines3.common.vec_env import DummyVecEnv\n%1\n"
                       "train(DummyVecEnv([lambda: CartpoleEnv(render_mode=None)] * %2))\n")
            .arg(trainingprogram::builtInCode(QStringLiteral("ppo"), options))
            .arg(environments)
            .toUtf8());
    script.close();

    std::printf("PPO on the example cart-pole, %lld steps, %d interleaved rounds, %s\n", steps,
                rounds, qPrintable(python));
    std::vector<double> viaQorv;
    std::vector<double> plain;
    for (int round = 0; round < rounds; ++round) {
        const QString runs = dir.filePath(QStringLiteral("runs%1").arg(round));
        if (!runTimed(qorv,
                      {QStringLiteral("train"), scene, QStringLiteral("--algo"),
                       QStringLiteral("ppo"), QStringLiteral("--steps"), QString::number(steps),
                       QStringLiteral("--seed"), QStringLiteral("0"), QStringLiteral("--python"),
                       python, QStringLiteral("--out"), runs},
                      &timed, &out))
            return 1;
        // The steps of all environments: "(4096 steps in 8 environments)" when there are several.
        const QRegularExpressionMatch done =
            QRegularExpression(
                QStringLiteral("finished: (\\d+) steps[^(\\n]*(?:\\((\\d+) steps in)?"))
                .match(QString::fromUtf8(out));
        const qint64 trained = !done.hasMatch()             ? steps
                               : done.captured(2).isEmpty() ? done.captured(1).toLongLong()
                                                            : done.captured(2).toLongLong();
        viaQorv.push_back(double(trained) / timed.seconds);
        if (!runTimed(python, {script.fileName(), dir.path()}, &timed, &out))
            return 1;
        // The plain script trains as many steps (PPO rounds the budget up to whole rollouts).
        plain.push_back(double(trained) / timed.seconds);
        std::printf("  round %d: qorv train %.0f steps/s, plain script %.0f steps/s\n", round + 1,
                    viaQorv.back(), plain.back());
        std::fflush(stdout);
    }
    const double a = median(viaQorv);
    const double b = median(plain);
    std::printf(
        "median: qorv train %.0f steps/s, plain script %.0f steps/s, ratio %.3f (target >= 0.95)\n",
        a, b, a / b);
    return 0;
}
