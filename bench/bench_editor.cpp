// Editor costs against scene size: one pointer move while dragging a body, "Select All",
// "Delete Recursively" of everything and its undo, and a paste of all of it copied recursively,
// in scenes of 500, 1000 and 2000 bodies. In
// the first table every second body hangs from its neighbour by a joint; in the second, half of
// the bodies hang in one chain, the deepest object tree a scene can have. Doubling the scene
// should at most about double each cost.

#include "editor/view.h"
#include "tests/scenebuilder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr double kSpacing = 100.0;
constexpr int kRounds = 5;

struct Figures
{
    double move = 0;      // ms per pointer move while dragging, event handling only
    double movePaint = 0; // the same with the repaint that follows
    double selectAll = 0;
    double deleteAll = 0;
    double undoDelete = 0;
    double paste = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU time of this thread: other processes on the machine do not count.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1.0e3 + ts.tv_nsec / 1.0e6;
}

double timeMs(const std::function<void()> &work)
{
    const double start = cpuMs();
    work();
    return cpuMs() - start;
}

enum class Layout
{
    Free,
    Pairs,
    Chain
};

// Bodies on a square grid around the origin; with Pairs every second body hangs from its left
// neighbour, with Chain the first half hang one from the next.
void populate(Scene *scene, int bodies, Layout layout)
{
    if (layout == Layout::Chain) {
        scenebuilder::addChainedBodies(*scene, bodies, bodies, kSpacing, true);
        return;
    }
    const int columns = int(std::ceil(std::sqrt(double(bodies))));
    Shape *previous = nullptr;
    for (int i = 0; i < bodies; ++i) {
        const QPointF centre((i % columns - columns / 2) * kSpacing,
                             (i / columns - columns / 2) * kSpacing);
        auto *body = scenebuilder::add<RectShape>(*scene, centre, 60.0, 30.0);
        if (layout == Layout::Pairs && i % 2 == 1 && previous)
            scenebuilder::join(*scene, centre - QPointF(kSpacing / 2, 0), body, previous);
        previous = body;
    }
}

void sendMouse(View &view, QEvent::Type type, QPointF scenePos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint pos = view.mapFromScene(scenePos);
    QMouseEvent event(type, QPointF(pos), QPointF(view.viewport()->mapToGlobal(pos)), button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

Figures measure(int bodies, Layout layout)
{
    Figures f;
    View view;
    view.resize(1200, 900);
    view.show();
    QApplication::processEvents();
    Scene *scene = view.sceneDocument();
    populate(scene, bodies, layout);
    QApplication::processEvents();

    // Drag the first body, a parent body, so that its child and their joint move along.
    const QPointF start = scene->findObject(0)->scenePos();
    view.centerOn(start);
    QApplication::processEvents();
    sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> moves;
    std::vector<double> paints;
    for (int i = 1; i <= 60; ++i) {
        const QPointF at = start + QPointF(i, i % 7);
        moves.push_back(
            timeMs([&] { sendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }));
        paints.push_back(moves.back() + timeMs([&] { QApplication::processEvents(); }));
    }
    sendMouse(view, QEvent::MouseButtonRelease, start + QPointF(60, 4), Qt::LeftButton,
              Qt::NoButton);
    QApplication::processEvents();
    f.move = median(moves);
    f.movePaint = median(paints);
    // The first undo restores what the drag moved, so the rounds below see the same scene.
    scene->undoStep();

    // Other work on the machine only ever adds time, so the best of a few rounds is the figure.
    const qsizetype objects = scene->sceneObjects().size();
    f.selectAll = f.deleteAll = f.undoDelete = f.paste = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        scene->clearObjectSelection();
        QApplication::processEvents();
        f.selectAll = std::min(f.selectAll, timeMs([&] {
                                   scene->selectAllObjects();
                                   QApplication::processEvents(); // the highlights follow the
                                                                  // selection from the event loop
                               }));
        f.deleteAll = std::min(f.deleteAll, timeMs([&] {
                                   scene->deleteSelection(true);
                                   QApplication::processEvents();
                               }));
        if (!scene->sceneObjects().isEmpty())
            std::fprintf(stderr, "delete left %lld objects\n",
                         static_cast<long long>(scene->sceneObjects().size()));
        f.undoDelete = std::min(f.undoDelete, timeMs([&] {
                                    scene->undoStep();
                                    QApplication::processEvents();
                                }));
        if (scene->sceneObjects().size() != objects)
            std::fprintf(stderr, "undo restored %lld of %lld objects\n",
                         static_cast<long long>(scene->sceneObjects().size()),
                         static_cast<long long>(objects));
    }
    // Rounds of their own: the copies' allocations between the others' would change what those
    // measure.
    scene->selectAllObjects();
    scene->copySelection(true);
    for (int round = 0; round < kRounds; ++round) {
        f.paste = std::min(f.paste, timeMs([&] {
                               scene->pasteClipboard();
                               QApplication::processEvents();
                           }));
        if (scene->sceneObjects().size() != 2 * objects)
            std::fprintf(stderr, "paste made %lld of %lld objects\n",
                         static_cast<long long>(scene->sceneObjects().size() - objects),
                         static_cast<long long>(objects));
        scene->undoStep();
        QApplication::processEvents();
    }
    return f;
}

void report(const char *title, const std::vector<int> &sizes, const std::vector<Figures> &results)
{
    std::printf("%s\n%-8s %12s %14s %12s %12s %12s %12s\n", title, "bodies", "move ms",
                "move+paint ms", "select ms", "delete ms", "undo ms", "paste ms");
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Figures &f = results[i];
        std::printf("%-8d %12.3f %14.3f %12.2f %12.2f %12.2f %12.2f\n", sizes[i], f.move,
                    f.movePaint, f.selectAll, f.deleteAll, f.undoDelete, f.paste);
    }
    std::printf("ratio per doubling (should stay at or below about 2.3):\n");
    for (std::size_t i = 1; i < results.size(); ++i) {
        const Figures &a = results[i - 1];
        const Figures &b = results[i];
        std::printf("%d -> %d   %12.2f %14.2f %12.2f %12.2f %12.2f %12.2f\n", sizes[i - 1],
                    sizes[i], b.move / a.move, b.movePaint / a.movePaint, b.selectAll / a.selectAll,
                    b.deleteAll / a.deleteAll, b.undoDelete / a.undoDelete, b.paste / a.paste);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Optional arguments: other scene sizes; --no-joints for scenes of free bodies only, --chain
    // for the chained scenes only.
    std::vector<int> sizes;
    std::vector<std::pair<const char *, Layout>> layouts = {
        {"every second body hangs from its neighbour", Layout::Pairs},
        {"half of the bodies in one chain", Layout::Chain}};
    const QStringList args = app.arguments().mid(1);
    for (const QString &arg : args) {
        if (arg == QLatin1String("--no-joints"))
            layouts = {{"free bodies", Layout::Free}};
        else if (arg == QLatin1String("--chain"))
            layouts = {{"half of the bodies in one chain", Layout::Chain}};
        else if (arg.toInt() > 0)
            sizes.push_back(arg.toInt());
    }
    if (sizes.empty())
        sizes = {500, 1000, 2000};
    for (const auto &[title, layout] : layouts) {
        std::vector<Figures> results;
        for (int n : sizes)
            results.push_back(measure(n, layout));
        report(title, sizes, results);
    }
    return 0;
}
