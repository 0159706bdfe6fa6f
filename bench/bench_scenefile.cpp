// Times building, saving and loading scenes of 250 to 2000 bodies, half of which are
// chained by joints, and prints how each time grows when the scene doubles. Linear work doubles;
// anything near 4x is quadratic. The chains are limbs of ten bodies; a second table hangs the
// whole half in one chain, the deepest object tree a scene can have.

#include "tests/scenebuilder.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

struct Times
{
    double build = 0;
    double save = 0;
    double load = 0;
    double close = 0;
    qsizetype bytes = 0;
};

// CPU time of this thread: the machine is shared, and other processes' work must not count.
class CpuTimer
{
public:
    void start() { m_start = now(); }
    double ms() const { return now() - m_start; }

private:
    static double now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1.0e3 + double(ts.tv_nsec) / 1.0e6;
    }

    double m_start = 0.0;
};

Times measureOnce(int bodies, int chainLength)
{
    Times t;
    CpuTimer timer;
    QByteArray bytes;
    {
        Scene scene;
        timer.start();
        scenebuilder::addChainedBodies(scene, bodies, chainLength);
        // The editor returns to the event loop after every gesture; the scene's index of items is
        // brought up to date there, so that turn belongs to the work.
        QCoreApplication::processEvents();
        t.build = timer.ms();

        timer.start();
        QDataStream out(&bytes, QIODevice::WriteOnly);
        scene.writeToStream(out);
        t.save = timer.ms();
        t.bytes = bytes.size();
    }
    auto *copy = new Scene;
    timer.start();
    QDataStream in(bytes);
    if (!copy->readFromStream(in) || copy->objectsById().size() < bodies)
        std::fprintf(stderr, "load of %d bodies failed\n", bodies);
    QCoreApplication::processEvents();
    t.load = timer.ms();

    timer.start();
    delete copy;
    t.close = timer.ms();
    return t;
}

// Other work on the machine still disturbs the caches, so each figure is the best of seven runs.
Times measure(int bodies, int chainLength)
{
    Times best = measureOnce(bodies, chainLength);
    for (int run = 1; run < 7; ++run) {
        const Times t = measureOnce(bodies, chainLength);
        best.build = std::min(best.build, t.build);
        best.save = std::min(best.save, t.save);
        best.load = std::min(best.load, t.load);
        best.close = std::min(best.close, t.close);
    }
    return best;
}

int g_onlySize = 0; // 0: all sizes

void table(const char *title, int chainLength)
{
    if (g_onlySize > 0) {
        const Times t = measure(g_onlySize, chainLength);
        std::printf("%s, %d bodies: build %.1f  save %.1f  load %.1f  close %.1f ms\n", title,
                    g_onlySize, t.build, t.save, t.load, t.close);
        return;
    }
    const int sizes[] = {250, 500, 1000, 2000};
    constexpr int kSizes = 4;
    Times results[kSizes];
    std::printf("%s\n%7s %10s %10s %10s %10s %10s\n", title, "bodies", "build ms", "save ms",
                "load ms", "close ms", "bytes");
    for (int i = 0; i < kSizes; ++i) {
        results[i] = measure(sizes[i], chainLength);
        std::printf("%7d %10.1f %10.1f %10.1f %10.1f %10lld\n", sizes[i], results[i].build,
                    results[i].save, results[i].load, results[i].close,
                    static_cast<long long>(results[i].bytes));
    }
    for (int i = 1; i < kSizes; ++i) {
        std::printf("x2 ratio %d->%d: build %.2f  save %.2f  load %.2f  close %.2f\n", sizes[i - 1],
                    sizes[i], results[i].build / results[i - 1].build,
                    results[i].save / results[i - 1].save, results[i].load / results[i - 1].load,
                    results[i].close / results[i - 1].close);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument "limbs" or "chain" runs one table alone, e.g. under a profiler; a second one
    // runs a single size.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    g_onlySize = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    if (only.isEmpty() || only == QLatin1String("limbs"))
        table("Half of the bodies in limbs of ten", 10);
    if (only.isEmpty() || only == QLatin1String("chain"))
        table("Half of the bodies in one chain", 1 << 30);
    return 0;
}
