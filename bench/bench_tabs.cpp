// Times the explorer and the editor tabs at a large workspace.
// 1. A workspace folder of 20,000 files in 200 folders: the time from opening the folder to its
//    first rows in the tree, and the longest stall of the event loop while the model loads the
//    folder and then 40 of its sub-folders opened one after another (target: none above 50 ms;
//    the model lists files on its own thread).
// 2. Switching between 20 open scene tabs of 500 bodies each: the time per switch, the managers,
//    the mode reset and the inspector rebuild included, with and without the repaint that
//    follows (target: under one frame, 16 ms).
// Figures are wall-clock milliseconds: a stall is what the user sees.

#include "app/mainwindow.h"
#include "core/folders.h"
#include "editor/view.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "tests/answeringprompts.h"
#include "tests/scenebuilder.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/filteredtreeview.h"
#include "workspace/scenemanager.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray emptyScene()
{
    Scene scene;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    scene.writeToStream(out);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Runs the event loop until done() holds, measuring the longest gap between two turns of a
// 1 ms timer: the longest time the loop was kept from the user's input and painting.
double runUntil(const std::function<bool()> &done, double *longestStall, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double stall = 0.0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        stall = std::max(stall, double(now - last) / 1e6);
        last = now;
    });
    tick.start(1);
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        stall = std::max(stall, double(now - last) / 1e6);
    }
    *longestStall = std::max(*longestStall, stall);
    return double(clock.nsecsElapsed()) / 1e6;
}

void benchExplorer()
{
    QTemporaryDir dir;
    const QString ws = QDir(dir.path()).filePath(QStringLiteral("workspace"));
    const QByteArray scene = emptyScene();
    for (int f = 0; f < 200; ++f) {
        const QString folder =
            QDir(ws).filePath(QStringLiteral("folder%1").arg(f, 3, 10, QLatin1Char('0')));
        QDir().mkpath(folder);
        for (int i = 0; i < 100; ++i) {
            if (i % 2 == 0)
                writeFile(QDir(folder).filePath(QStringLiteral("scene%1.envscn").arg(i)), scene);
            else
                writeFile(QDir(folder).filePath(QStringLiteral("script%1.py").arg(i)), "x = 1\n");
        }
    }

    QWidget window;
    window.resize(320, 900);
    Explorer explorer(QStringLiteral("EXPLORER"), &window);
    explorer.resize(320, 900);
    window.show();
    QCoreApplication::processEvents();

    QSet<QString> loaded;
    QObject::connect(explorer.model(), &QFileSystemModel::directoryLoaded,
                     [&loaded](const QString &path) { loaded.insert(QDir::cleanPath(path)); });
    QFileSystemModel *model = explorer.model();
    double stall = 0.0;
    QElapsedTimer clock;
    clock.start();
    explorer.showFolder(ws);
    const double opened = double(clock.nsecsElapsed()) / 1e6;
    const double firstRows = opened
                             + runUntil(
                                 [&] {
                                     return model->rowCount(model->index(ws)) == 200
                                            && explorer.view()->isExpanded(model->index(ws));
                                 },
                                 &stall);
    std::printf("  open the folder (call)             %8.2f ms\n", opened);
    std::printf("  open the folder to its first rows  %8.2f ms\n", firstRows);
    std::printf("  longest stall until then           %8.2f ms (target: 50 ms)\n", stall);
    stall = 0.0;

    // The user opens folders one after another, each once the previous one is listed.
    const QModelIndex top = model->index(ws);
    QElapsedTimer all;
    all.start();
    for (int row = 0; row < 40; ++row) {
        const QModelIndex folder = model->index(row, 0, top);
        explorer.view()->expand(folder);
        const QString path = QDir::cleanPath(model->filePath(folder));
        runUntil([&] { return loaded.contains(path); }, &stall);
    }
    std::printf("  40 folders opened one by one       %8.2f ms\n",
                double(all.nsecsElapsed()) / 1e6);
    std::printf("  longest stall while they load      %8.2f ms (target: 50 ms)\n", stall);
}

void benchTabSwitch()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int t = 0; t < 20; ++t) {
        Scene scene;
        for (int b = 0; b < 500; ++b)
            scenebuilder::add<RectShape>(scene, QPointF((b % 25) * 60.0, (b / 25) * 60.0), 40.0,
                                         40.0);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        scene.writeToStream(out);
        paths.append(QDir(dir.path()).filePath(QStringLiteral("scene%1.envscn").arg(t)));
        writeFile(paths.last(), bytes);
    }

    AnsweringPrompts prompts;
    MainWindow window;
    window.setPrompts(&prompts);
    auto *scenes = window.findChild<SceneManager *>();
    auto *tabs = window.findChild<EditorTab *>();
    for (const QString &path : std::as_const(paths))
        scenes->openWorkspaceFromPath(path);
    window.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    std::vector<double> sync;
    std::vector<double> painted;
    for (int round = 0; round < 5; ++round) {
        for (int t = 1; t < tabs->count(); ++t) {
            QElapsedTimer clock;
            clock.start();
            tabs->setCurrentIndex(t);
            sync.push_back(double(clock.nsecsElapsed()) / 1e6);
            window.repaint();
            QCoreApplication::processEvents();
            painted.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    const auto report = [](const char *what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("  %-34s median %6.2f ms, worst %6.2f ms (target: 16 ms)\n", what,
                    v[v.size() / 2], v.back());
    };
    std::printf("  %lld scene tabs of 500 bodies, %zu switches\n", tabs->count() - 1LL,
                sync.size());
    report("switch (managers, inspector)", sync);
    report("switch and repaint", painted);
    prompts.saveAnswers = {DocumentPrompts::SaveAnswer::Discard};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("Explorer on 20,000 files in 200 folders\n");
    benchExplorer();
    std::printf("Editor tabs\n");
    benchTabSwitch();
    return 0;
}
