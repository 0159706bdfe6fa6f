// Playback over a long run: the replay window shows 100,000 steps of a player, one episode of
// 1,000 steps after the other as they arrive, and prints the time per shown frame (a tick and the
// repaint of the window) and the resident memory every 10,000 steps: both should stay flat.
// Usage: bench_playback [STEPS]

#include "bench/benchscene.h"
#include "editor/canvas.h"
#include "tests/recordbytes.h"
#include "training/recordlayout.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEpisode = 1000;
constexpr int kReport = 10000;

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / 1e6 : 0.0;
}

QByteArray episode(const RecordLayout &layout, int first)
{
    QByteArray bytes;
    QList<float> start(layout.startLength(), 0.0f);
    for (int b = 0; b < layout.bodies; ++b) {
        float *d = start.data() + layout.startBodyOffset(b);
        d[0] = -6.0f + 1.3f * float(b);
        d[3] = 1.0f;
        d[4] = 0.6f;
    }
    bytes += recordbytes::record(recordbytes::kStart, start);
    for (int n = first; n < first + kEpisode; ++n) {
        QList<float> step(layout.stepLength(), 0.0f);
        for (int d = 0; d < layout.dynamicBodies; ++d) {
            float *v = step.data() + layout.stepBodyOffset(d);
            v[0] = -6.0f + 1.3f * float(d) + 0.5f * std::sin(0.01f * float(n + d));
            v[1] = 1.0f;
            v[2] = 0.01f * float(n);
        }
        step[layout.rewardOffset()] = 1.0f;
        bytes += recordbytes::record(recordbytes::kStep, step);
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(kReport, std::atoi(argv[1])) : 100000;
    Scene scene;
    benchscene::buildScene(scene);
    const RecordLayout layout = recordLayoutOf(&scene);
    // A run with a program (never started) plays as a live player does, following its episodes.
    Trainer run(QStringLiteral("python3"), QString(), layout, QStringLiteral("play"), QString());
    run.setOpensWindow(false);
    TrainingWindow window(&run);
    window.resize(1280, 800);
    window.show();

    std::printf("%d steps of a player, episodes of %d steps, %d bodies\n", steps, kEpisode,
                layout.bodies);
    // The run keeps its records for seeking (up to the reader's budget): the resident memory less
    // the records is what playing costs.
    std::printf("%10s %14s %14s %10s %12s %16s\n", "steps", "mean frame ms", "worst frame ms",
                "RSS MB", "records MB", "RSS - records MB");
    std::vector<double> times;
    for (int shown = 0; shown < steps;) {
        if (shown % kEpisode == 0)
            run.acceptOutput(episode(layout, shown));
        QElapsedTimer clock;
        clock.start();
        window.tick();
        window.view()->viewport()->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
        shown = int(window.currentStep()) + 1;
        if (shown % kReport == 0 && !times.empty()) {
            double sum = 0;
            for (double t : times)
                sum += t;
            const double records = double(run.records().storedBytes()) / 1e6;
            std::printf("%10d %14.3f %14.3f %10.1f %12.1f %16.1f\n", shown,
                        sum / double(times.size()), *std::max_element(times.begin(), times.end()),
                        residentMegabytes(), records, residentMegabytes() - records);
            times.clear();
        }
    }
    return 0;
}
