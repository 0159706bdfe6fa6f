// View commands on large scenes, as the user feels them: zoom to fit and the selection outline
// of 2,000 selected bodies, and one pointer move of a drag of 500 selected bodies with the
// repaint that follows (target for each: one frame, 16 ms). Figures are the median processor
// time of this thread over a few rounds, in milliseconds.

#include "editor/view.h"
#include "tests/scenebuilder.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Rounds for the zoom and selection figures; the drag uses 60 moves instead. With 15 rounds the
// median is the eighth smallest.
constexpr int kRounds = 15;

// Processor time this thread has used so far, in milliseconds. It is read from the thread CPU
// clock, so time spent waiting or sleeping does not count.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1.0e3 + ts.tv_nsec / 1.0e6;
}

// Calls work once per round with the round index, sorts the times and returns the middle one. For
// an even count it takes the upper of the two middle values: with 4 rounds, the third smallest.
// rounds must be at least 1, as an empty list would be indexed.
double medianMs(int rounds, const std::function<void(int)> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = cpuMs();
        work(i);
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Lays the bodies row by row on 100-unit cells. For 2,000 bodies, columns is ceil(sqrt(2000)) =
// 45, so body 46 lands at (100, 100).
void populate(Scene &scene, int bodies)
{
    const int columns = int(std::ceil(std::sqrt(double(bodies))));
    for (int i = 0; i < bodies; ++i)
        scenebuilder::add<RectShape>(scene, QPointF((i % columns) * 100.0, (i / columns) * 100.0),
                                     60.0, 30.0);
}

// Maps scenePos through the current transform, so the event follows the zoom. button is the one
// that changed and buttons the set held afterwards.
void sendMouse(View &view, QEvent::Type type, QPointF scenePos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint pos = view.mapFromScene(scenePos);
    QMouseEvent event(type, QPointF(pos), QPointF(view.viewport()->mapToGlobal(pos)), button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::printf("View commands (median processor time, ms; target 16 each)\n");
    {
        View view;
        view.resize(1200, 900);
        view.show();
        Scene &scene = *view.sceneDocument();
        populate(scene, 2000);
        QApplication::processEvents();
        // Alternating actual size and zoom to fit changes the transform every round; two fits in a
        // row would leave the second nothing to do. processEvents keeps the repaint inside the
        // timing.
        const double fit = medianMs(kRounds, [&](int i) {
            if (i % 2)
                view.actualSize();
            else
                view.zoomToFit();
            QApplication::processEvents();
        });
        std::printf("  zoom to fit / actual size, 2,000 bodies, with the repaint  %7.2f\n", fit);
        // Clearing and rebuilding the selection each round makes the outline of all 2,000 bodies
        // draw anew, and both repaints are timed.
        const double outline = medianMs(kRounds, [&](int) {
            scene.clearObjectSelection();
            QApplication::processEvents();
            scene.selectAllObjects();
            QApplication::processEvents();
        });
        std::printf("  deselect and select all 2,000, outline and repaint         %7.2f\n",
                    outline);
    }
    {
        View view;
        view.resize(1200, 900);
        view.show();
        Scene &scene = *view.sceneDocument();
        populate(scene, 500);
        view.zoomToFit();
        scene.selectAllObjects();
        QApplication::processEvents();
        // The press lands on body 0, which is selected with every other body, so the moves drag
        // all 500.
        const QPointF start = scene.findObject(0)->scenePos();
        sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        const double move = medianMs(60, [&](int i) {
            // Each move goes one unit further right and 0 to 6 units down, so no position repeats
            // the one before.
            sendMouse(view, QEvent::MouseMove, start + QPointF(i + 1, (i + 1) % 7), Qt::NoButton,
                      Qt::LeftButton);
            QApplication::processEvents();
        });
        // The release ends the drag outside the timing.
        sendMouse(view, QEvent::MouseButtonRelease, start + QPointF(61, 5), Qt::LeftButton,
                  Qt::NoButton);
        std::printf("  one move of a drag of 500 selected bodies, with the repaint %7.2f\n", move);
    }
    return 0;
}
