// Start of the program to its shown main window, with interpreter discovery of this machine
// (PATH, conda and the checkout's .venv), and to the end of that discovery.
//
//     build/bench/bench_startup [RUNS]
//
// Each run is a fresh process built like the program's main(); it is timed from its start by
// the parent. Uses $DISPLAY (Xvfb) when set, else the offscreen platform.

#include "app/appsetup.h"
#include "app/mainwindow.h"
#include "app/trainingstrip.h"
#include "python/itpselector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

// Runs in the spawned process: it builds the application as the program's main() does, then
// reports two milestones as lines on stdout, and the parent times each line by when it arrives.
int child(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication(app);

    MainWindow window;
    window.show();
    bool discovered = false;
    // The lambda prints "discovered " and the number of interpreters found, then sets the flag
    // that the second wait loop checks.
    QObject::connect(
        window.trainingStrip()->interpreterSelector(), &ItpSelector::discoveryFinished, [&] {
            std::printf(
                "discovered %lld\n",
                qint64(window.trainingStrip()->interpreterSelector()->interpreters().size()));
            std::fflush(stdout);
            discovered = true;
        });
    // The loop waits until the native window exists and is exposed, not merely until show() has
    // returned. WaitForMoreEvents blocks between events instead of spinning, so the wait does not
    // burn CPU the startup itself needs.
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("shown\n");
    // The flush is needed because stdout into a pipe is fully buffered; without it the parent
    // would see the line only when the child exits and would time it late.
    std::fflush(stdout);
    // If discovery already finished before the window was exposed, the flag is set and this loop
    // is skipped.
    while (!discovered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

// The argument is taken by value, so sorting leaves the caller's list alone. For an even count
// this picks the upper middle: with 4 values it returns index 2, the third smallest. An empty
// list, when every run failed, gives 0.
double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : double(values.at(values.size() / 2));
}

} // namespace

int main(int argc, char *argv[])
{
    // "--child" is checked before argv[1] is read as a run count, because the parent starts this
    // same executable with that flag.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    // A non-numeric argument converts to 0, which qMax raises to one run.
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QList<qint64> shown;
    QList<qint64> discovered;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        // The clock starts before start(), so both figures include process creation and library
        // loading.
        clock.start();
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        qint64 shownMs = -1;
        qint64 discoveredMs = -1;
        QByteArray found;
        // The loop ends once the discovery line is read, or when 10 s pass without output (or the
        // child exits), which leaves the missing figure at -1.
        while (discoveredMs < 0 && process.waitForReadyRead(10000)) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line == "shown") {
                    shownMs = clock.elapsed();
                } else if (line.startsWith("discovered")) {
                    discoveredMs = clock.elapsed();
                    // mid(11) skips "discovered " (ten letters and a space), leaving the count.
                    found = line.mid(11);
                }
            }
        }
        // The child returns on its own after discovery; it is killed only if it does not exit
        // within 10 s.
        if (!process.waitForFinished(10000))
            process.kill();
        // A failed run is left out of the medians and its stderr is shown instead.
        if (shownMs < 0 || discoveredMs < 0) {
            std::printf("run %d failed: %s\n", run + 1, process.readAllStandardError().constData());
            continue;
        }
        shown.append(shownMs);
        discovered.append(discoveredMs);
        std::printf("run %d: shown %lld ms, discovery done %lld ms (%s interpreters)\n", run + 1,
                    shownMs, discoveredMs, found.constData());
    }
    std::printf("median: shown %.0f ms (target < 1000 ms), discovery done %.0f ms\n", median(shown),
                median(discovered));
    return 0;
}
