// Trying a scene by hand: how soon a sent action comes back as a record, beside the bare step of
// the same environment in the child, and what a frame of the try window costs with 500 bodies,
// over a long run.
//
// Usage: bench_try [PYTHON] [ROUND_TRIPS] [LONG_STEPS]
// Needs a platform: run with QT_QPA_PLATFORM=offscreen where there is no display.

#include "editor/canvas.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/units.h"
#include "training/trysession.h"
#include "training/trywindow.h"

#include <QApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Nearest rank by flooring p·n, clamped to the last index. For 2000 values, p 0.99 picks index
// 1980; for 4 values, p 0.5 picks index 2. An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    return values[at];
}

// Resident memory of a process in MiB.
double residentMiB(qint64 pid)
{
    // Reads the resident page count, the second field of statm, at 4 KiB a page. It returns 0 if
    // the file cannot be opened, for example after the process has ended.
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // value(1) returns an empty array when a field is missing, which converts to 0.
    return fields.value(1).toDouble() * 4096.0 / (1024.0 * 1024.0);
}

// Handles events in slices of up to 50 ms until the condition holds or the deadline passes. It
// returns a final done(), so a condition met at the last moment still counts.
bool waitFor(const std::function<bool()> &done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

bool readExample(Scene &scene, const QString &name)
{
    const QDir examples(QStringLiteral(QORV_SOURCE_DIR "/examples"));
    QFile file(examples.filePath(name + QStringLiteral(".envscn")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    if (!scene.readFromStream(in))
        return false;
    // The script path stored in the scene is resolved against the examples folder.
    scene.setScriptPath(examples.filePath(scene.scriptPath()));
    return true;
}

// A ground slab and 499 boxes in a loose grid above it; the first one is pushed.
void buildCrowd(Scene &scene)
{
    // The helper takes sizes and positions in metres and converts them to scene units; each body
    // is named after the item count once it has been added.
    auto box = [&scene](double x, double y, double w, double h) {
        auto *body = new RectShape(units::toScene({x, y}), units::toPixels(w), units::toPixels(h),
                                   scene.worldId(), scene.takeNextId());
        scene.addObject(body);
        body->setName(QStringLiteral("b%1").arg(scene.items().size()));
        return body;
    };
    // The ground slab is 40 by 0.5 at height -6, and static.
    box(0, -6, 40, 0.5)->setEnableDynamic(false);
    for (int i = 0; i < 499; ++i) {
        // Rows of 30 boxes, 1.0 apart across and 0.8 apart upward, starting at (-15, -4). The last
        // box, i = 498, sits in column 18, row 16, at (3, 8.8).
        RectShape *body = box(-15 + (i % 30) * 1.0, -4 + (i / 30) * 0.8, 0.4, 0.4);
        // Only the first box gets an action: a force along x between -20 and 20.
        if (i == 0) {
            body->setProperty("actForceX", true);
            body->setProperty("actMinForceX", -20.0f);
            body->setProperty("actMaxForceX", 20.0f);
        }
    }
}

// Times each paint event of the watched widget: the event is handed on from here, inside the
// timer, and not handed on again.
class PaintTimer final : public QObject
{
public:
    explicit PaintTimer(std::vector<double> *times)
        : m_times(times)
    {}

protected:
    // Events other than paints, and the paint re-sent from inside, pass through with false.
    // m_inside keeps that nested delivery from being timed again. Returning true stops the
    // original delivery, so each paint happens once.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendEvent(watched, event);
        m_times->push_back(clock.nsecsElapsed() / 1e6);
        m_inside = false;
        return true;
    }

private:
    std::vector<double> *m_times;
    bool m_inside = false;
};

void roundTrips(const QString &python, int count, QTextStream &out)
{
    Scene scene;
    if (!readExample(scene, QStringLiteral("cartpole"))) {
        out << "cannot read the example cart-pole\n";
        return;
    }
    TrySession session;
    session.setAnalysisInterpreter(python);
    session.launch(&scene, python);
    // The wait for the child to be ready is capped at the default 60 s.
    if (!waitFor([&] { return session.isReady(); })) {
        out << "the try child did not start\n";
        return;
    }
    std::vector<double> trips;
    std::vector<double> bare;
    int episodes = 0;
    QElapsedTimer clock;
    bool needReset = true;
    for (int i = 0; i < count; ++i) {
        // Resets before the first step and after every episode end, and waits until the session is
        // no longer waiting; episodes counts the resets.
        if (needReset) {
            session.reset(episodes++);
            waitFor([&] { return !session.waiting(); });
            needReset = false;
        }
        // The record count before sending: the round trip ends when it grows.
        const qsizetype steps = session.records().stepCount();
        TryStep answer;
        // The lambda writes into this iteration's local answer, so it is disconnected after each
        // step; otherwise old connections would pile up and write to variables that no longer
        // exist.
        QMetaObject::Connection got =
            QObject::connect(&session, &TrySession::stepped, [&](const TryStep &s) { answer = s; });
        clock.start();
        // Actions alternate: -1 for even i, 1 for odd i.
        session.step({i % 2 ? 1.0 : -1.0});
        waitFor([&] { return session.records().stepCount() > steps; });
        trips.push_back(clock.nsecsElapsed() / 1e6);
        // The next step is not sent while the session is still waiting.
        waitFor([&] { return !session.waiting(); });
        QObject::disconnect(got);
        bare.push_back(answer.stepSeconds * 1000.0);
        // Either a terminal or a truncated step triggers a reset before the next action.
        needReset = answer.terminated || answer.truncated;
    }
    const double median = percentile(trips, 0.5);
    out << "Round trip, action sent to its record read back (cart-pole, " << count << " steps, "
        << episodes << " episodes):\n"
        << "  round trip: median " << QString::number(median, 'f', 3) << " ms, 99th percentile "
        << QString::number(percentile(trips, 0.99), 'f', 3) << " ms (goal: median <= 2 ms)\n"
        << "  bare step in the child: median " << QString::number(percentile(bare, 0.5), 'f', 3)
        << " ms, 99th percentile " << QString::number(percentile(bare, 0.99), 'f', 3) << " ms\n"
        << "  round trip / bare step (medians): "
        << QString::number(median / std::max(1e-9, percentile(bare, 0.5)), 'f', 1) << "\n";
    out.flush();
}

void frames(const QString &python, int longSteps, QTextStream &out)
{
    Scene scene;
    buildCrowd(scene);
    TryWindow window(&scene, python, QStringLiteral("crowd"), QDir::tempPath());
    window.session()->setAnalysisInterpreter(python);
    window.resize(1280, 800);
    window.show();
    // The first episode gets up to 120 s to appear, as the 500-body child can be slow to start.
    if (!waitFor([&] { return window.session()->records().episodeCount() > 0; }, 120000)) {
        out << "the 500-body scene did not start: " << window.messageText() << "\n";
        return;
    }
    TrySession *session = window.session();
    // A frame: the canvas painted as the window asks for it (at most once every 16 ms), the
    // paint event timed as the view handles it.
    std::vector<double> frameMs;
    PaintTimer paints(&frameMs);
    // The filter sits on the viewport, because that is the widget the view's paint events go to.
    window.view()->viewport()->installEventFilter(&paints);
    std::vector<double> stepMs;
    QObject::connect(session, &TrySession::stepped,
                     [&stepMs](const TryStep &step) { stepMs.push_back(step.stepSeconds * 1000); });

    // At real time for ten seconds.
    window.setSpeed(int(TryWindow::speeds().indexOf(1.0)));
    window.setMode(TryWindow::Mode::Random);
    window.play();
    QElapsedTimer wall;
    wall.start();
    const qsizetype startSteps = session->records().stepCount();
    // The condition is never true, so this just runs the event loop for ten seconds.
    waitFor([] { return false; }, 10000);
    const double realTimeRate =
        (session->records().stepCount() - startSteps) / (wall.elapsed() / 1000.0);
    out << "Try window, 500 bodies at real time (" << session->info().stepsPerSecond
        << " steps/s wanted, " << QString::number(realTimeRate, 'f', 1) << " reached):\n"
        << "  frame: median " << QString::number(percentile(frameMs, 0.5), 'f', 2)
        << " ms, 99th percentile " << QString::number(percentile(frameMs, 0.99), 'f', 2)
        << " ms over " << frameMs.size() << " frames (goal: <= 16 ms)\n"
        << "  the environment's own step in the child: median "
        << QString::number(percentile(stepMs, 0.5), 'f', 2) << " ms\n";
    out.flush();

    // As fast as it goes for the long run; episodes never end here, so it is one episode.
    frameMs.clear();
    // Speed 0.0 is the setting for running as fast as it goes.
    window.setSpeed(int(TryWindow::speeds().indexOf(0.0)));
    const double editorBefore = residentMiB(QCoreApplication::applicationPid());
    const double childBefore = residentMiB(session->processId());
    std::vector<double> firstFrames;
    // Counted as answered: the window's reader starts again past its memory budget.
    qint64 done = 0;
    // Counts stepped signals rather than stored records, since the stored records start again past
    // the memory budget.
    QObject::connect(session, &TrySession::stepped, [&done] { ++done; });
    wall.start();
    waitFor(
        [&] {
            // Copies the first 200 frames once there are that many. If the whole run paints fewer,
            // firstFrames stays empty and its median prints as 0.
            if (firstFrames.empty() && frameMs.size() >= 200)
                firstFrames = frameMs;
            return done >= longSteps;
        },
        3600 * 1000);
    // With the filter removed, frameMs stops growing while its last 200 entries are copied.
    window.view()->viewport()->removeEventFilter(&paints);
    // The last 200 frames, or all of them if there are fewer.
    std::vector<double> lastFrames(frameMs.end() - std::min<std::size_t>(200, frameMs.size()),
                                   frameMs.end());
    out << "  long run: " << done << " steps in "
        << QString::number(wall.elapsed() / 1000.0, 'f', 1) << " s; frame median, first 200 frames "
        << QString::number(percentile(firstFrames, 0.5), 'f', 2) << " ms, last 200 "
        << QString::number(percentile(lastFrames, 0.5), 'f', 2) << " ms\n"
        << "  resident memory, editor: " << QString::number(editorBefore, 'f', 1) << " -> "
        << QString::number(residentMiB(QCoreApplication::applicationPid()), 'f', 1)
        << " MiB; child: " << QString::number(childBefore, 'f', 1) << " -> "
        << QString::number(residentMiB(session->processId()), 'f', 1) << " MiB\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Missing arguments take the defaults: the checkout's .venv interpreter, 2000 round trips and
    // 100000 long-run steps.
    const QString python = args.value(1, QStringLiteral(QORV_SOURCE_DIR "/.venv/bin/python"));
    const int trips = args.value(2, QStringLiteral("2000")).toInt();
    const int longSteps = args.value(3, QStringLiteral("100000")).toInt();
    QTextStream out(stdout);
    roundTrips(python, trips, out);
    frames(python, longSteps, out);
    return 0;
}
