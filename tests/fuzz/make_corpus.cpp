// Writes the seed scenes of the fuzz corpus: a few small saved scenes covering every record
// class and every joint state. Run: fuzz_make_corpus <directory>.

#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/proxyobject.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "tests/scenebuilder.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <functional>

namespace {

using scenebuilder::add;
using scenebuilder::join;

// Builds a fresh scene with the given callback and saves it to path through the scene's own
// writer, so the seeds have the same bytes as a saved file; false only when the file cannot be
// opened.
bool write(const QString &path, const std::function<void(Scene &)> &build)
{
    Scene scene;
    build(scene);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    scene.writeToStream(out);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, because the platform is chosen then; this lets the
    // program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A missing directory argument exits with 2, apart from 1, which means a seed could not be
    // written.
    if (argc < 2)
        return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // The &= keeps writing the remaining seeds after a failure; the exit code still reports that
    // one failed.
    bool ok = true;
    ok &= write(dir.filePath("empty.envscn"), [](Scene &) {});
    // One body of each shape class; the rotated rectangle and the five-point polygon, with its
    // notch at (50, 40), give the reader angles and a concave outline to read.
    ok &= write(dir.filePath("shapes.envscn"), [](Scene &s) {
        s.setScriptPath(QStringLiteral("env.py"));
        add<RectShape>(s, QPointF(100, 60), 80.0, 40.0)->setAngle(30.0);
        add<CircleShape>(s, QPointF(-60, 20), 40.0, 40.0);
        add<PolygonShape>(s, QPointF(50, 50), 100.0, 100.0,
                          QPolygonF{{0, 0}, {100, 0}, {100, 100}, {50, 40}, {0, 100}});
    });
    ok &= write(dir.filePath("chain.envscn"), [](Scene &s) {
        auto *a = add<RectShape>(s, QPointF(0, 0), 80.0, 40.0);
        auto *b = add<RectShape>(s, QPointF(100, 0), 80.0, 40.0);
        auto *c = add<CircleShape>(s, QPointF(200, 0), 40.0, 40.0);
        // join takes child then parent, so b hangs from a and c from b, making a chain; b is
        // turned about its joint only after both joints exist.
        join(s, {40, 0}, b, a);
        join(s, {160, 0}, c, b)->setProperty("enableLimit", true);
        b->rotateAboutJoint(45.0);
        a->setProperty("pWidth", 2.0f);
    });
    ok &= write(dir.filePath("joint_states.envscn"), [](Scene &s) {
        auto *a = add<RectShape>(s, QPointF(0, 0), 80.0, 40.0);
        auto *b = add<RectShape>(s, QPointF(100, 0), 80.0, 40.0);
        auto *c = add<RectShape>(s, QPointF(200, 0), 80.0, 40.0);
        auto *d = add<RectShape>(s, QPointF(300, 0), 80.0, 40.0);
        // Four rectangles and three joints: one with only its B id set to -1, one with only its A
        // id, and one with both.
        join(s, {140, 0}, c, b)->setBodyBId(-1);
        join(s, {240, 0}, d, c)->setBodyAId(-1);
        Joint *none = join(s, {40, 0}, b, a);
        none->setBodyAId(-1);
        none->setBodyBId(-1);
    });
    ok &= write(dir.filePath("settings.envscn"), [](Scene &s) {
        add<RectShape>(s, QPointF(0, 0), 80.0, 40.0)->setLinDamp(0.5f);
        add<CircleShape>(s, QPointF(100, 0), 40.0, 40.0)->setAngDamp(2.0f);
        // World settings are written through the scene's proxy object, beside the per-body damping
        // set above.
        ProxyObject *world = s.proxy();
        world->setGloLinDamp(0.1f);
        world->setDoSleep(false);
        world->setTimeStep(120.0f);
        world->setVelIters(8);
        world->setPosIters(3);
        world->setSubStep(1);
    });
    return ok ? 0 : 1;
}
