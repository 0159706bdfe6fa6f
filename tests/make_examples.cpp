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
// Its angle winds up as it turns over, so the script observes its sine and cosine instead.
void pendulum(Scene &scene)
{
    CircleShape *pivot = addCircle(scene, QStringLiteral("pivot"), 0.0, 0.0, 0.2, false);
    setFlags(pivot, kBodyObservations, false);
    RectShape *arm = addRect(scene, QStringLiteral("arm"), 0.0, -0.5, 0.1, 1.0);
    setFlags(arm, kBodyObservations, false);
    CircleShape *bob = addCircle(scene, QStringLiteral("bob"), 0.0, -1.0, 0.3);
    setFlags(bob, kBodyObservations, false);
    Joint *motor = addJoint(scene, QStringLiteral("motor"), 0.0, 0.0, arm, pivot);
    // Gravity pulls the arm and bob with up to 1.21 N·m (arm held horizontal): half of that
    // cannot lift them, only rocking can.
    motor->setMaxMotorTorque(0.6f);
    motor->setProperty("obsAngle", false);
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
    // Every episode starts at an angle of its own, swinging a little.
    RandomRanges ranges;
    ranges.set(RandomQuantity::Angle, {-180.0f, 180.0f, false});
    ranges.set(RandomQuantity::AngularVelocity, {-1.0f, 1.0f, false});
    arm->setRanges(ranges);
}

// A lander with a main engine along its own y axis and a torque to turn, above a landing pad.
void lander(Scene &scene)
{
    RectShape *ground = addRect(scene, QStringLiteral("ground"), 0.0, -0.25, 12.0, 0.5, false);
    setFlags(ground, kBodyObservations, false);
    RectShape *pad = addRect(scene, QStringLiteral("pad"), 1.5, 0.05, 1.5, 0.1, false);
    setFlags(pad, kBodyObservations, false);
    RectShape *craft = addRect(scene, QStringLiteral("craft"), 1.5, 4.0, 0.8, 0.5);
    craft->setProperty("actForceY", true);
    craft->setProperty("actMinForceY", 0.0f);
    craft->setProperty("actMaxForceY", 6.0f);
    craft->setProperty("actTorque", true);
    // A gentle turn, damped: a torque that spins the craft within a second makes early
    // exploration tip it over before it learns anything about landing.
    craft->setProperty("actMinTorque", -0.15f);
    craft->setProperty("actMaxTorque", 0.15f);
    craft->setAngDamp(1.0f);
    // A different approach every episode: where above the pad it starts, how it drifts and
    // leans.
    RandomRanges ranges;
    ranges.set(RandomQuantity::PositionX, {0.5f, 2.5f, false});
    ranges.set(RandomQuantity::Angle, {-10.0f, 10.0f, false});
    ranges.set(RandomQuantity::VelocityX, {-0.5f, 0.5f, false});
    ranges.set(RandomQuantity::VelocityY, {-0.5f, 0.0f, false});
    craft->setRanges(ranges);
}

// A pusher on the ground and a heavier crate: only by touching the crate can the pusher move it
// onto the target marked in the ground.
void pusher(Scene &scene)
{
    RectShape *ground = addRect(scene, QStringLiteral("ground"), 0.0, -0.25, 12.0, 0.5, false);
    setFlags(ground, kBodyObservations, false);
    ground->setFriction(0.5f);
    // Sunk into the ground, so that it only shows where the crate has to go.
    RectShape *target = addRect(scene, QStringLiteral("target"), 3.0, -0.2, 1.0, 0.2, false);
    setFlags(target, kBodyObservations, false);
    const QStringList unobserved = {QStringLiteral("obsPosY"), QStringLiteral("obsAngle"),
                                    QStringLiteral("obsLinVelY"), QStringLiteral("obsAngVel")};
    RectShape *pusher = addRect(scene, QStringLiteral("pusher"), -3.0, 0.2, 0.4, 0.4);
    setFlags(pusher, unobserved, false);
    pusher->setFriction(0.0f);
    pusher->setDensity(2.0f);
    pusher->setProperty("actForceX", true);
    pusher->setProperty("actMinForceX", -3.0f);
    pusher->setProperty("actMaxForceX", 3.0f);
    RectShape *crate = addRect(scene, QStringLiteral("crate"), -0.5, 0.3, 0.6, 0.6);
    setFlags(crate, unobserved, false);
    crate->setFriction(0.5f);
    RandomRanges pusherStart;
    pusherStart.set(RandomQuantity::PositionX, {-4.5f, -2.5f, false});
    pusher->setRanges(pusherStart);
    RandomRanges crateStart;
    crateStart.set(RandomQuantity::PositionX, {-1.5f, 0.5f, false});
    crate->setRanges(crateStart);
}

// A torso on two legs, the front one with a knee: three motored joints that have to work
// together to crawl forward.
void crawler(Scene &scene)
{
    RectShape *ground = addRect(scene, QStringLiteral("ground"), 0.0, -0.25, 20.0, 0.5, false);
    setFlags(ground, kBodyObservations, false);
    ground->setFriction(0.8f);
    RectShape *torso = addRect(scene, QStringLiteral("torso"), 0.0, 0.7, 1.0, 0.2);
    setFlags(torso, {QStringLiteral("obsPosX")}, false);
    RectShape *rear = addRect(scene, QStringLiteral("rear"), -0.45, 0.35, 0.1, 0.7);
    RectShape *thigh = addRect(scene, QStringLiteral("thigh"), 0.45, 0.525, 0.1, 0.35);
    RectShape *shin = addRect(scene, QStringLiteral("shin"), 0.45, 0.175, 0.1, 0.35);
    for (RectShape *limb : {rear, thigh, shin}) {
        setFlags(limb, kBodyObservations, false);
        limb->setFriction(0.8f);
    }
    Joint *hip = addJoint(scene, QStringLiteral("hip"), -0.45, 0.7, rear, torso);
    Joint *shoulder = addJoint(scene, QStringLiteral("shoulder"), 0.45, 0.7, thigh, torso);
    Joint *knee = addJoint(scene, QStringLiteral("knee"), 0.45, 0.35, shin, thigh);
    for (Joint *joint : {hip, shoulder, knee}) {
        joint->setLowerAngle(-60.0f);
        joint->setUpperAngle(60.0f);
        joint->setProperty("enableLimit", true);
        joint->setProperty("enableMotor", true);
        joint->setMaxMotorTorque(4.0f);
        joint->setProperty("actMotorSpeed", true);
        joint->setProperty("actMinMotorSpeed", -6.0f);
        joint->setProperty("actMaxMotorSpeed", 6.0f);
    }
    // The legs start swinging each their own way.
    for (RectShape *limb : {rear, thigh, shin}) {
        RandomRanges ranges;
        ranges.set(RandomQuantity::AngularVelocity, {-1.0f, 1.0f, false});
        limb->setRanges(ranges);
    }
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
    const bool ok =
        write(dir.filePath(QStringLiteral("cartpole.envscn")), QStringLiteral("cartpole.py"),
              cartPole)
        && write(dir.filePath(QStringLiteral("pendulum.envscn")), QStringLiteral("pendulum.py"),
                 pendulum)
        && write(dir.filePath(QStringLiteral("lander.envscn")), QStringLiteral("lander.py"), lander)
        && write(dir.filePath(QStringLiteral("pusher.envscn")), QStringLiteral("pusher.py"), pusher)
        && write(dir.filePath(QStringLiteral("crawler.envscn")), QStringLiteral("crawler.py"),
                 crawler);
    return ok ? 0 : 1;
}
