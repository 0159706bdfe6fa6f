// Times the document managers against the bare scene reader and writer, and the script editor on
// a long script. Opening and saving a 2,000-body scene through the scene manager should cost no
// more than the reader or writer alone plus 10%: the manager must neither copy nor re-read the
// scene. Typing one character at the end of a 20,000-line script must stay within a frame (16 ms).
// Figures are processor time of the GUI thread, the best of several runs.

#include "editor/view.h"
#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scripteditor/scripteditor.h"
#include "tests/scenebuilder.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Runs per figure; best keeps the least of them.
constexpr int kRuns = 15;

// Processor time of this thread in milliseconds. The machine is shared, and waiting for a core
// would otherwise count as work.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The least processor time of kRuns, each run prepared by setup outside the timing and cleaned
// by teardown.
double best(const std::function<void()> &setup, const std::function<void()> &work,
            const std::function<void()> &teardown)
{
    // Starts above any real time, so the first run always becomes the result.
    double result = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        // setup and teardown run outside the clock. teardown follows every run, the last one
        // included.
        setup();
        const double start = cpuMs();
        work();
        result = std::min(result, cpuMs() - start);
        teardown();
    }
    return result;
}

// Bodies on a grid, half of them in limbs of ten joined bodies.
void buildScene(Scene &scene, int bodies)
{
    // The first half of the bodies, in creation order, to be joined into limbs.
    std::vector<Shape *> chain;
    for (int i = 0; i < bodies; ++i) {
        // Forty bodies per row on a 60-unit pitch: body 85 sits in column 5, row 2, at (300, 120).
        const QPointF at(double(i % 40) * 60.0, double(i / 40) * 60.0);
        // Odd indices give circles and even ones rectangles.
        Shape *body =
            i % 2 ? static_cast<Shape *>(scenebuilder::add<CircleShape>(scene, at, 30.0, 30.0))
                  : scenebuilder::add<RectShape>(scene, at, 40.0, 30.0);
        if (i < bodies / 2)
            chain.push_back(body);
    }
    // Each body is joined to the one before it, except where i is a multiple of ten, which starts
    // a new limb. With 1,000 chained bodies this gives 100 limbs of ten and 900 joints.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (i % 10 == 0)
            continue;
        // The joint sits midway between the two bodies it joins.
        const QPointF at = (chain[i - 1]->scenePos() + chain[i]->scenePos()) / 2.0;
        auto *joint = new Joint(at, chain[i], chain[i - 1], scene.takeNextId());
        scene.addObject(joint);
        scene.assignGeneratedNames({joint});
    }
}

void benchScene(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("big.envscn"));
    const QString plain = dir.filePath(QStringLiteral("plain.envscn"));
    {
        // The scene is written once by the bare writer, and every open below reads this same file.
        Scene scene;
        buildScene(scene, 2000);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QDataStream out(&file);
        scene.writeToStream(out);
    }

    View *view = nullptr;
    // Baseline: a fresh View reads the file directly. Deleting it in teardown keeps the deletion
    // out of the figure and stops views piling up across runs.
    const double readAlone = best([] {},
                                  [&] {
                                      view = new View;
                                      QFile file(path);
                                      file.open(QIODevice::ReadOnly);
                                      QDataStream in(&file);
                                      view->readFromStream(in);
                                  },
                                  [&] { delete view; });

    SceneManager manager(nullptr);
    // The same file is opened through the scene manager. The view it makes is deleted after each
    // run, out of the timing.
    const double openManaged = best([] {}, [&] { manager.openWorkspaceFromPath(path); },
                                    [&] { delete dynamic_cast<View *>(manager.current()); });

    // One managed open is kept, so the writer and the manager save the same loaded scene.
    manager.openWorkspaceFromPath(path);
    auto *open = dynamic_cast<View *>(manager.current());
    // The baseline writes to a second file and never touches the one the manager saves.
    const double writeAlone = best([] {},
                                   [&] {
                                       QFile file(plain);
                                       file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                                       QDataStream out(&file);
                                       open->writeToStream(out);
                                       file.close();
                                   },
                                   [] {});
    // saveWorkspace writes back to the file the manager opened.
    const double saveManaged = best([] {}, [&] { manager.saveWorkspace(); }, [] {});
    delete open;

    std::printf("2,000-body scene (%lld bytes)\n", static_cast<long long>(QFile(path).size()));
    std::printf("  open: reader alone %8.1f ms  through the manager %8.1f ms  (%+.1f%%)\n",
                readAlone, openManaged, (openManaged / readAlone - 1.0) * 100.0);
    std::printf("  save: writer alone %8.1f ms  through the manager %8.1f ms  (%+.1f%%)\n",
                writeAlone, saveManaged, (saveManaged / writeAlone - 1.0) * 100.0);
}

// Sends a key press and release carrying text, then forces a synchronous repaint and runs pending
// events, so the timed work is one whole frame.
void press(QWidget *widget, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &up);
    // A frame: the key, the restyling it causes and the repaint.
    widget->repaint();
    QCoreApplication::processEvents();
}

void benchScript(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("long.py"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray text = "class CustomEnv(BaseEnv):\n    def step(self, action, step_num):\n";
        for (int line = 2; line < 20000; ++line)
            text += "        reward(\"r" + QByteArray::number(line) + "\", body_1.x * "
                    + QByteArray::number(line) + ")  # é 😀\n";
        file.write(text);
    }
    ScriptManager manager(nullptr);
    // The figure covers loading, sizing, showing and one paint. teardown deletes the editor, so
    // each run opens afresh.
    const double open = best([] {},
                             [&] {
                                 manager.openWorkspaceFromPath(path);
                                 auto *editor = dynamic_cast<ScriptEditor *>(manager.current());
                                 editor->resize(1200, 800);
                                 editor->show();
                                 editor->repaint();
                             },
                             [&] { delete dynamic_cast<ScriptEditor *>(manager.current()); });

    manager.openWorkspaceFromPath(path);
    auto *editor = dynamic_cast<ScriptEditor *>(manager.current());
    editor->resize(1200, 800);
    editor->show();
    QCoreApplication::processEvents();
    // Before each timed key, moves the cursor to the start of the last line, scrolls it into view
    // and paints. This keeps the scrolling out of the timing. Since lines() is read again each
    // time, the cursor follows the lines that Enter adds.
    const auto atEnd = [editor] {
        editor->setCursorPosition(editor->lines() - 1, 0);
        editor->ensureCursorVisible();
        editor->repaint();
        QCoreApplication::processEvents();
    };
    const double letter = best(
        atEnd, [&] { press(editor, Qt::Key_X, QStringLiteral("x")); }, [] {});
    const double bracket = best(
        atEnd, [&] { press(editor, Qt::Key_ParenLeft, QStringLiteral("(")); }, [] {});
    const double enter = best(
        atEnd, [&] { press(editor, Qt::Key_Return, QStringLiteral("\r")); }, [] {});
    const double save = best([] {}, [&] { manager.saveWorkspace(); }, [] {});
    // A repaint with no edit, as the floor the key figures are set against.
    const double paint = best(
        atEnd,
        [&] {
            editor->repaint();
            QCoreApplication::processEvents();
        },
        [] {});
    // Completion is limited to the fixed entries and then turned off, to split its cost from the
    // rest of a keystroke. It stays off from here on.
    editor->setAutoCompletionSource(QsciScintilla::AcsAPIs);
    const double apisOnly = best(
        atEnd, [&] { press(editor, Qt::Key_X, QStringLiteral("x")); }, [] {});
    editor->setAutoCompletionSource(QsciScintilla::AcsNone);
    const double none = best(
        atEnd, [&] { press(editor, Qt::Key_X, QStringLiteral("x")); }, [] {});
    delete editor;

    std::printf("20,000-line script (%lld bytes)\n", static_cast<long long>(QFile(path).size()));
    std::printf("  open and show %8.1f ms   save %8.1f ms\n", open, save);
    std::printf(
        "  one key at the end: letter %6.2f ms  bracket %6.2f ms  Enter %6.2f ms  (frame: 16 ms)\n",
        letter, bracket, enter);
    std::printf(
        "  for comparison: a repaint alone %6.2f ms; a letter completed from the fixed entries only"
        " %6.2f ms, without completion %6.2f ms\n",
        paint, apisOnly, none);
}

} // namespace

int main(int argc, char **argv)
{
    // Set unconditionally, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Both parts write their files in this directory, which is removed when dir goes out of scope.
    QTemporaryDir dir;
    // "scene" or "script" runs one part alone, e.g. under a profiler.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QLatin1String("scene"))
        benchScene(dir);
    if (only.isEmpty() || only == QLatin1String("script"))
        benchScript(dir);
    return 0;
}
