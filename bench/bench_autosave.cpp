// Times an autosave of a 2,000-body scene as the user feels it: the stall of the GUI thread,
// which serialises the document and hands the bytes to the writer thread, and apart from it the
// writer thread's own time (checksum, atomic write). The scene is open in a real view, edited
// between rounds by one moved body, as a drag would leave it (target for the stall: one frame,
// 16 ms). Figures are milliseconds over 30 rounds: wall-clock, what the user sees, and the GUI
// thread's own processor time, what it would be on a machine with nothing else to do.

#include "editor/view.h"
#include "scene/editsnapshot.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "tests/answeringprompts.h"
#include "tests/scenebuilder.h"
#include "workspace/autosaver.h"
#include "workspace/scenemanager.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QByteArray bigScene(int bodies)
{
    Scene scene;
    for (int i = 0; i < bodies; ++i) {
        scenebuilder::addRect(scene, QStringLiteral("box_%1").arg(i), (i % 50) * 0.4,
                              (i / 50) * 0.4, 0.3, 0.3);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    scene.writeToStream(out);
    return bytes;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void report(const char *what, std::vector<double> times, const char *target)
{
    std::sort(times.begin(), times.end());
    std::printf("  %-36s median %7.2f ms  max %7.2f ms%s\n", what, times[times.size() / 2],
                times.back(), target);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    constexpr int kBodies = 2000;
    constexpr int kRounds = 30;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("big.envscn"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bigScene(kBodies)) < 0)
            return 1;
    }
    QWidget window;
    AnsweringPrompts prompts;
    SceneManager scenes(&window);
    scenes.setPrompts(&prompts);
    scenes.openWorkspaceFromPath(path);
    View *view = scenes.currentView();
    if (!view)
        return 1;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("session"));
    QDir().mkpath(folder);
    Autosaver saver(folder);
    saver.follow(&scenes);

    QList<SceneObject *> objects = view->sceneDocument()->sceneObjects();
    std::vector<double> stalls;
    std::vector<double> stallsCpu;
    std::vector<double> writes;
    qint64 copySize = 0;
    for (int round = 0; round < kRounds; ++round) {
        // An edit, as the history records a drag: a body moved by a few pixels.
        Scene *scene = view->sceneDocument();
        SceneObject *moved = objects.at(round * 37 % objects.size());
        const EditSnapshot before = scene->beginPropertyEdit(moved);
        moved->setPos(moved->pos() + QPointF(3, 0));
        scene->commitPropertyEdit(before);

        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        saver.saveNow();
        stalls.push_back(double(clock.nsecsElapsed()) / 1e6);
        stallsCpu.push_back(threadCpuMs() - cpu);
        clock.restart();
        saver.waitForWrites();
        writes.push_back(double(clock.nsecsElapsed()) / 1e6);
        copySize = QFileInfo(saver.copyPath(view)).size();
    }
    std::printf("Autosave of a scene of %d bodies (copy of %lld bytes)\n", kBodies,
                static_cast<long long>(copySize));
    report("GUI thread stall (serialise)", stalls, " (target: 16 ms)");
    report("  its processor time", stallsCpu, "");
    report("writer thread (checksum, write)", writes, "");
    return 0;
}
