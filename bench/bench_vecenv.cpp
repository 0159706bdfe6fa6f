// Training speed with parallel environments on the example cart-pole, run as the program runs
// it (the training export of the scene with its script, the built-in code composed around it,
// one torch thread, the records discarded): PPO with 1, 4, 8 and 16 environments in one process
// and with 2 and 4 in worker processes, SAC with 1 and 4 in one process, in interleaved rounds.
// Usage: bench_vecenv [PYTHON] [PPO_STEPS] [SAC_STEPS] [ROUNDS]

#include "cli/commandinput.h"
#include "python/pythonrunner.h"
#include "scene/scene.h"
#include "training/trainingprogram.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Setup
{
    const char *label;
    QString algorithm;
    int environments;
    bool subprocesses;
};

// Times the learning alone: building the environments (worker processes included) and the
// model stays out of the figure, as it does not grow with the budget. The figure goes to a file
// beside the program, apart from the streams the run writes.
const QString kTiming = QStringLiteral(R"(
_qorv_bench_learn = _qorv_learn


def _qorv_learn(model):
    import time
    started = time.perf_counter()
    model = _qorv_bench_learn(model)
    rate = model.num_timesteps / (time.perf_counter() - started)
    with open(__file__ + ".rate", "w") as out:
        out.write("%.3f\n" % rate)
    return model
)");

// Steps per second of the learning, or a negative number with the error printed.
double learningRate(const QString &python, const QString &module, const Setup &setup, qint64 steps)
{
    trainingprogram::Options options;
    options.steps = steps;
    options.seed = 0;
    options.environments = setup.environments;
    options.subprocesses = setup.subprocesses;
    options.threads = 1;
    const QString program = trainingprogram::compose(
        module, trainingprogram::builtInCode(setup.algorithm, options) + kTiming, options,
        setup.algorithm);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("qorv_training.py")));
    if (!file.open(QIODevice::WriteOnly) || file.write(program.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "cannot write the training program\n");
        return -1;
    }
    file.close();

    PythonJob job;
    job.interpreter = python;
    job.arguments = {file.fileName()};
    // The record stream is read and dropped, as a reader that keeps up with it would.
    job.streamOutput = true;
    job.ownProcessGroup = true;
    PythonRunner runner;
    QEventLoop loop;
    double rate = -1;
    QObject::connect(&runner, &PythonRunner::finished, &loop,
                     [&](const QByteArray &, const QByteArray &tail) {
                         QFile figure(file.fileName() + QStringLiteral(".rate"));
                         if (figure.open(QIODevice::ReadOnly))
                             rate = figure.readAll().trimmed().toDouble();
                         if (rate <= 0)
                             std::fprintf(stderr, "%s: no rate reported\n%s\n", setup.label,
                                          tail.right(2000).constData());
                         loop.quit();
                     });
    QObject::connect(&runner, &PythonRunner::failed, &loop,
                     [&](const QString &message, int, bool, const QByteArray &tail) {
                         std::fprintf(stderr, "%s: %s\n%s\n", setup.label, qPrintable(message),
                                      tail.right(2000).constData());
                         rate = -1;
                         loop.quit();
                     });
    runner.start(job);
    loop.exec();
    return rate;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString python = argc > 1 && argv[1][0]
                               ? QString::fromLocal8Bit(argv[1])
                               : QStringLiteral(QORV_SOURCE_DIR "/.venv/bin/python");
    const qint64 ppoSteps = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : 16384;
    const qint64 sacSteps = argc > 3 ? QString::fromLocal8Bit(argv[3]).toLongLong() : 2048;
    const int rounds = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 3;

    QString error;
    const std::unique_ptr<Scene> scene =
        readSceneFile(QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn"), &error);
    SceneExport exported;
    if (!scene || !exportSceneNow(scene.get(), &exported, &error)) {
        std::fprintf(stderr, "cannot export the example cart-pole: %s\n", qPrintable(error));
        return 1;
    }

    const std::vector<Setup> setups = {
        {"PPO, 1 env", QStringLiteral("ppo"), 1, false},
        {"PPO, 4 envs, one process", QStringLiteral("ppo"), 4, false},
        {"PPO, 8 envs, one process", QStringLiteral("ppo"), 8, false},
        {"PPO, 16 envs, one process", QStringLiteral("ppo"), 16, false},
        {"PPO, 2 envs, worker processes", QStringLiteral("ppo"), 2, true},
        {"PPO, 4 envs, worker processes", QStringLiteral("ppo"), 4, true},
        {"SAC, 1 env", QStringLiteral("sac"), 1, false},
        {"SAC, 4 envs, one process", QStringLiteral("sac"), 4, false},
    };
    // The setup each one is compared with: one environment of the same algorithm.
    const auto baseOf = [&](std::size_t i) {
        return setups[i].algorithm == QLatin1String("ppo") ? 0 : 6;
    };

    std::printf("Example cart-pole, one torch thread per process, PPO %lld steps, SAC %lld "
                "steps, %d interleaved rounds (%s)\n",
                qlonglong(ppoSteps), qlonglong(sacSteps), rounds, qPrintable(python));
    std::vector<std::vector<double>> rates(setups.size());
    std::vector<std::vector<double>> ratios(setups.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> rate(setups.size());
        std::printf("round %d:", round + 1);
        for (std::size_t i = 0; i < setups.size(); ++i) {
            rate[i] =
                learningRate(python, exported.module, setups[i],
                             setups[i].algorithm == QLatin1String("ppo") ? ppoSteps : sacSteps);
            if (rate[i] <= 0)
                return 1;
            rates[i].push_back(rate[i]);
            std::printf(" %.0f", rate[i]);
            std::fflush(stdout);
        }
        std::printf(" steps/s\n");
        for (std::size_t i = 0; i < setups.size(); ++i)
            ratios[i].push_back(rate[i] / rate[std::size_t(baseOf(i))]);
    }

    std::printf("\n%-32s %10s %12s %s\n", "", "steps/s", "x 1 env", "(ratio per round)");
    for (std::size_t i = 0; i < setups.size(); ++i) {
        std::printf("%-32s %10.0f %12.2f  (", setups[i].label, median(rates[i]), median(ratios[i]));
        for (std::size_t r = 0; r < ratios[i].size(); ++r)
            std::printf(r ? " %.2f" : "%.2f", ratios[i][r]);
        std::printf(")\n");
    }
    return 0;
}
