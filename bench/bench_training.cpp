// Training side figures: record reader throughput against memcpy, training speed with the editor
// reading the stream against the stream off, replay tick and seek costs at 10^3 and 10^6 stored
// steps, and resident memory per stored step. Usage: bench_training [PYTHON] [TRAIN_STEPS]

#include "bench/benchscene.h"
#include "export/codegen.h"
#include "tests/recordbytes.h"
#include "training/recordlayout.h"
#include "training/trainer.h"
#include "training/trainingrecordreader.h"
#include "training/trainingwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QByteArray record(signed char type, int count, float seed)
{
    QList<float> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = seed + 0.001f * float(i);
    return recordbytes::record(type, values);
}

// Episodes of `length` steps, `steps` steps in all.
QByteArray stream(const RecordLayout &layout, qsizetype steps, int length)
{
    QByteArray bytes;
    // The reservation counts each record as one type byte plus 4 bytes per float: one step record
    // per step, one start record per episode, and 64 bytes of slack, so the buffer does not regrow
    // while it is built.
    bytes.reserve(steps * (1 + 4 * layout.stepLength())
                  + steps / length * (1 + 4 * layout.startLength()) + 64);
    for (qsizetype n = 0; n < steps; ++n) {
        // A start record (type 0) opens each episode at n = 0, length, 2·length and so on; 200000
        // steps with length 1000 give 200 episodes.
        if (n % length == 0)
            bytes += record(0, layout.startLength(), 0.0f);
        // Step values cycle with n % 97, so neighbouring records differ.
        bytes += record(1, layout.stepLength(), float(n % 97) * 0.01f);
    }
    return bytes;
}

// The second field of statm is the resident page count. It is multiplied by 4096, a 4 KiB page,
// and the result is 0 where /proc cannot be read.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 : 0.0;
}

void readerThroughput(const RecordLayout &layout)
{
    const QByteArray bytes = stream(layout, 200000, 1000);
    constexpr qsizetype chunk = 64 * 1024;
    double best = 1e9;
    double bestCopy = 1e9;
    // The sink is allocated once, outside the rounds, so the allocation is not inside the memcpy
    // timing.
    std::vector<char> sink(std::size_t(bytes.size()));
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        // A new reader each round, so every round parses from an empty state. Its construction
        // falls inside the timed span.
        TrainingRecordReader reader(layout.startLength(), layout.stepLength(),
                                    layout.rewardCount());
        // Feeding 64 KiB slices makes records straddle slice boundaries, as they would when read
        // from a pipe. The last slice is shorter: min(chunk, bytes left).
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            reader.feed(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)));
        best = std::min(best, clock.nsecsElapsed() / 1e9);
        clock.restart();
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            std::memcpy(sink.data() + at, bytes.constData() + at,
                        std::size_t(std::min(chunk, bytes.size() - at)));
        bestCopy = std::min(bestCopy, clock.nsecsElapsed() / 1e9);
    }
    const double mb = bytes.size() / 1e6;
    // The ratio bestCopy / best is the reader's speed as a fraction of memcpy's; 0.1 means the
    // reader runs at a tenth of copy speed.
    std::printf("reader: %.0f MB/s, memcpy: %.0f MB/s, ratio %.3f (target >= 0.1)\n", mb / best,
                mb / bestCopy, bestCopy / best);
}

struct ReplayCost
{
    double tickMs;    // the tick alone
    double paintedMs; // a tick and the window's repaint
    double seekMs;    // a seek and the repaint
};

ReplayCost replayCost(const RecordLayout &layout, qsizetype steps, double *bytesPerStep)
{
    // Measured before the Trainer is created, so its whole footprint is charged to the stored
    // steps.
    const double before = residentBytes();
    // The Trainer gets empty interpreter and module paths; it is not started here and receives
    // data only through acceptOutput.
    auto *run = new Trainer(QString(), QString(), layout, QStringLiteral("ppo"), QString());
    run->setOpensWindow(false);
    // Fed in pieces of a thousand steps, as the child would send them, so that no copy of the
    // whole stream counts as stored.
    for (qsizetype n = 0; n < steps; n += 1000)
        run->acceptOutput(stream(layout, std::min<qsizetype>(1000, steps - n), 1000));
    // The per-step figure is the growth in resident memory divided by the step count. Only the
    // large run asks for it, since 1000 steps grow memory too little to measure.
    if (bytesPerStep)
        *bytesPerStep = (residentBytes() - before) / double(steps);
    auto *window = new TrainingWindow(run);
    window->resize(1200, 700);
    window->show();
    QCoreApplication::processEvents();

    // Ticks near the newest steps and seeks all over: each followed by a repaint.
    window->seek(steps - 900);
    QElapsedTimer clock;
    clock.start();
    // Each figure is the mean over all the calls of its loop.
    constexpr int ticks = 300;
    for (int i = 0; i < ticks; ++i)
        window->tick();
    const double tickMs = clock.nsecsElapsed() / 1e6 / ticks;
    clock.restart();
    // repaint() paints at once rather than scheduling it, so each iteration carries the full paint
    // cost.
    for (int i = 0; i < ticks; ++i) {
        window->tick();
        window->repaint();
    }
    const double paintedMs = clock.nsecsElapsed() / 1e6 / ticks;
    // The fixed seed makes the seek positions repeat from one program run to the next.
    QRandomGenerator random(1);
    constexpr int seeks = 200;
    clock.restart();
    for (int i = 0; i < seeks; ++i) {
        // bounded(steps) yields positions from 0 to steps - 1.
        window->seek(random.bounded(qint64(steps)));
        window->repaint();
    }
    const double seekMs = clock.nsecsElapsed() / 1e6 / seeks;
    // The window is deleted first, because it was built on run.
    delete window;
    delete run;
    return {tickMs, paintedMs, seekMs};
}

// Seconds for one training run with the stream read by a Trainer, or with the stream off.
double trainingSeconds(const QString &python, const QString &module, const RecordLayout &layout,
                       const QString &trainFile, bool reading)
{
    QElapsedTimer clock;
    clock.start();
    // A local event loop runs until the trainer ends or fails, so a failed run also returns, and
    // its time still counts.
    if (reading) {
        Trainer run(python, module, layout, QStringLiteral("custom"), trainFile);
        run.setOpensWindow(false);
        QEventLoop loop;
        QObject::connect(&run, &Trainer::ended, &loop, &QEventLoop::quit);
        QObject::connect(&run, &Trainer::failed, &loop, &QEventLoop::quit);
        run.start();
        loop.exec();
    } else {
        QTemporaryDir dir;
        // If the module text does not contain "RECORD_STREAM = True", replace changes nothing and
        // the "off" run still streams.
        QString off = module;
        off.replace(QStringLiteral("RECORD_STREAM = True"),
                    QStringLiteral("RECORD_STREAM = False"));
        QFile train(trainFile);
        train.open(QIODevice::ReadOnly);
        QFile program(dir.filePath(QStringLiteral("off.py")));
        program.open(QIODevice::WriteOnly);
        // The program written here is the module, then the train file, then a call of train() on a
        // single-environment DummyVecEnv.
        program.write(
            (off + QStringLiteral("\n") + QString::fromUtf8(train.readAll())
             + QStringLiteral("\nfrom stable_baselines3.common.vec_env import DummyVecEnv\n"
                              "train(DummyVecEnv([lambda: DummyFlatEnv(render_mode=None)]))\n"))
                .toUtf8());
        program.close();
        QProcess process;
        // Output goes to the null device, so nothing is read back from the child.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(python, {program.fileName()});
        // Waits without a limit. If the process fails to start, this returns at once and the
        // measured time is near zero.
        process.waitForFinished(-1);
    }
    // In both paths the time includes process start and the interpreter's imports.
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The check on argv[1][0] lets an empty first argument keep the default interpreter while a
    // step count is still passed second.
    const QString python = argc > 1 && argv[1][0]
                               ? QString::fromLocal8Bit(argv[1])
                               : QStringLiteral(QORV_SOURCE_DIR "/.venv/bin/python");
    // Zero or a negative count skips the training part further down.
    const int trainSteps = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 8192;

    Scene scene;
    benchscene::buildScene(scene);
    RecordLayout layout = recordLayoutOf(&scene);
    std::printf("bench scene: %d bodies, %d joints, %lld actions; records of %d and %d values\n",
                layout.bodies, layout.joints, qlonglong(layout.actions.size()),
                layout.startLength(), layout.stepLength());

    readerThroughput(layout);

    double perStep = 0.0;
    const ReplayCost small = replayCost(layout, 1000, nullptr);
    const ReplayCost large = replayCost(layout, 1000000, &perStep);
    std::printf("replay tick: %.3f ms at 10^3 steps, %.3f ms at 10^6 (ratio %.2f, target <= 1.2; "
                "target < 4 ms)\n",
                small.tickMs, large.tickMs, large.tickMs / small.tickMs);
    std::printf("replay tick with repaint: %.3f ms at 10^3 steps, %.3f ms at 10^6 (ratio %.2f)\n",
                small.paintedMs, large.paintedMs, large.paintedMs / small.paintedMs);
    std::printf("replay seek: %.3f ms at 10^3 steps, %.3f ms at 10^6 (ratio %.2f, target <= 1.5)\n",
                small.seekMs, large.seekMs, large.seekMs / small.seekMs);
    std::printf("resident memory per stored step: %.0f bytes (payload %d bytes)\n", perStep,
                4 * (layout.stepLength() + layout.rewardCount()));

    if (trainSteps <= 0)
        return 0;
    // Training throughput: PPO on the bench scene, interleaved rounds, medians.
    QTemporaryDir dir;
    // The same generated module serves both paths: the Trainer runs it with trainFile in its
    // "custom" mode, and the "off" path pastes the two files together.
    const QString module =
        applyReplacements(buildTrainingModule(&scene), defaultScriptReplacements());
    const QString trainFile = dir.filePath(QStringLiteral("train.py"));
    QFile file(trainFile);
    file.open(QIODevice::WriteOnly);
    // The training script uses one torch thread and seed 0 so that runs compare. With the default
    // 8192 steps and n_steps 2048, PPO collects four rollouts.
    file.write(QStringLiteral(
                   "\nimport torch\ntorch.set_num_threads(1)\nfrom stable_baselines3 import PPO\n"
                   "def train(env):\n    PPO('MlpPolicy', env, n_steps=2048, seed=0).learn(%1)\n")
                   .arg(trainSteps)
                   .toUtf8());
    file.close();
    std::vector<double> on;
    std::vector<double> off;
    // On and off runs alternate, so any drift in machine load falls on both alike.
    for (int round = 0; round < 3; ++round) {
        on.push_back(trainingSeconds(python, module, layout, trainFile, true));
        off.push_back(trainingSeconds(python, module, layout, trainFile, false));
    }
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    // Index 1 of three sorted times is the median. Because throughput is the inverse of time, off
    // / on is the throughput with reading as a fraction of the throughput without it.
    std::printf("training %d PPO steps: %.2f s with the editor reading, %.2f s with the stream off "
                "(throughput ratio %.3f, target >= 0.9)\n",
                trainSteps, on[1], off[1], off[1] / on[1]);
    return 0;
}
