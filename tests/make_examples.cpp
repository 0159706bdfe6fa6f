// Writes the example workspace (examples/ in the repository): each scene is built as the editor
// builds it and saved by the scene writer, beside its reward script. The scene files name their
// scripts by file name alone, relative to the scene's folder. Run: make_examples <directory>.

#include "scene/proxyobject.h"
#include "scene/randomranges.h"
#include "tests/tst_exportscenes.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <functional>

using namespace exportscenes;

namespace {

bool write(const QString &path, const QString &script, const std::function<void(Scene &)> &build)
{
    Scene scene;
    build(scene);
    scene.setScriptPath(script);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    scene.writeToStream(out);
    return file.flush();
}

// A cart on frictionless ground, pushed along x, balancing a free pole on a hinge; the pole's mass
// and starting angle are randomised.
void cartPole(Scene &scene)
{
    RectShape *ground = addRect(scene, QStringLiteral("ground"), 0.0, -0.1, 10.0, 0.2, false);
    setFlags(ground, kBodyObservations, false);
    ground->setFriction(0.0f);
    RectShape *cart = addRect(scene, QStringLiteral("cart"), 0.0, 0.15, 0.8, 0.3);
    setFlags(cart,
             {QStringLiteral("obsPosY"), QStringLiteral("obsAngle"), QStringLiteral("obsLinVelY"),
              QStringLiteral("obsAngVel")},
             false);
    cart->setFriction(0.0f);
    cart->setDensity(4.0f);
    cart->setProperty("actForceX", true);
    cart->setProperty("actMinForceX", -10.0f);
    cart->setProperty("actMaxForceX", 10.0f);
    RectShape *pole = addRect(scene, QStringLiteral("pole"), 0.0, 0.9, 0.1, 1.2);
    setFlags(pole, kBodyObservations, false);
    Joint *hinge = addJoint(scene, QStringLiteral("hinge"), 0.0, 0.3, pole, cart);
    hinge->setProperty("enableMotor", false);
    hinge->setProperty("actMotorSpeed", false);
    // A policy that balances one exact pole learns that pole: its mass (through its density)
    // and its starting lean are drawn anew at every reset.
    RandomRanges ranges;
    ranges.set(RandomQuantity::Density, {0.75f, 1.25f, false});
    ranges.set(RandomQuantity::Angle, {-5.0f, 5.0f, false});
    pole->setRanges(ranges);
}

// A pendulum on a fixed pivot whose motor is too weak to lift it straight up: it has to swing.
void pendulum(Scene &scene)
{
    CircleShape *pivot = addCircle(scene, QStringLiteral("pivot"), 0.0, 0.0, 0.2, false);
    setFlags(pivot, kBodyObservations, false);
    RectShape *arm = addRect(scene, QStringLiteral("arm"), 0.0, -0.5, 0.1, 1.0);
    setFlags(arm, kBodyObservations, false);
    CircleShape *bob = addCircle(scene, QStringLiteral("bob"), 0.0, -1.0, 0.3);
    setFlags(bob, kBodyObservations, false);
    Joint *motor = addJoint(scene, QStringLiteral("motor"), 0.0, 0.0, arm, pivot);
    motor->setMaxMotorTorque(2.0f);
    motor->setProperty("actMotorSpeed", true);
    motor->setProperty("actMinMotorSpeed", -8.0f);
    motor->setProperty("actMaxMotorSpeed", 8.0f);
    Joint *weld = addJoint(scene, QStringLiteral("weld"), 0.0, -1.0, bob, arm);
    weld->setProperty("enableMotor", true);
    weld->setProperty("enableLimit", true);
    weld->setLowerAngle(0.0f);
    weld->setUpperAngle(0.0f);
    weld->setProperty("obsAngle", false);
    weld->setProperty("obsSpeed", false);
    weld->setProperty("actMotorSpeed", false);
}

// A lander with a main engine along its own y axis and a torque to turn, above a landing pad.
void lander(Scene &scene)
{
    RectShape *ground = addRect(scene, QStringLiteral("ground"), 0.0, -0.25, 12.0, 0.5, false);
    setFlags(ground, kBodyObservations, false);
    RectShape *pad = addRect(scene, QStringLiteral("pad"), 1.5, 0.05, 1.5, 0.1, false);
    setFlags(pad, kBodyObservations, false);
    RectShape *craft = addRect(scene, QStringLiteral("craft"), -1.5, 4.0, 0.8, 0.5);
    craft->setProperty("actForceY", true);
    craft->setProperty("actMinForceY", 0.0f);
    craft->setProperty("actMaxForceY", 6.0f);
    craft->setProperty("actTorque", true);
    craft->setProperty("actMinTorque", -0.5f);
    craft->setProperty("actMaxTorque", 0.5f);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: make_examples <directory>");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const bool ok = write(dir.filePath(QStringLiteral("cartpole.envscn")),
                          QStringLiteral("cartpole.py"), cartPole)
                    && write(dir.filePath(QStringLiteral("pendulum.envscn")),
                             QStringLiteral("pendulum.py"), pendulum)
                    && write(dir.filePath(QStringLiteral("lander.envscn")),
                             QStringLiteral("lander.py"), lander);
    return ok ? 0 : 1;
}
