/*
 * Tests that random ranges set on bodies, a joint and the world reach the exported Python
 * environment. buildCartPole sets up one scene with a range on every kind of quantity.
 * drawsAtEveryReset writes the generated module into a temporary folder and lets a Python driver
 * reset it many times. The driver reports its findings as one JSON line on stderr.
 * scriptReadsAndOverridesDraws saves the scene with a user script and exports a whole package
 * through the executable's export command. It then checks that the script's reset sees the draws
 * and can replace one.
 */
#include "export/codegen.h"
#include "scene/randomranges.h"
#include "tests/scenebuilder.h"
#include "tst_exportpython.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <numbers>

using namespace scenebuilder;

namespace {

// Reads the object's current ranges, replaces the entry for quantity with {min, max, observe} and
// stores the whole set back, so ranges set earlier on the same object are kept. With observe true,
// the drawn value also joins the observations, as cart.x, pole.angle and world.gravity_y do below.
void randomise(SceneObject *obj, RandomQuantity quantity, float min, float max,
               bool observe = false)
{
    RandomRanges ranges = obj->ranges();
    ranges.set(quantity, {min, max, observe});
    obj->setRanges(ranges);
}

// A cart on the ground with a pole on a motor hinge, every kind of quantity randomised once.
void buildCartPole(Scene &scene)
{
    // The final false makes the ground static; sizes are metres, matching the half-extents 5 x
    // 0.25 in the driver's layout.
    addRect(scene, QStringLiteral("ground"), 0.0, -1.0, 10.0, 0.5, false);
    RectShape *cart = addRect(scene, QStringLiteral("cart"), 0.0, 0.0, 1.0, 0.5);
    RectShape *pole = addRect(scene, QStringLiteral("pole"), 0.0, 1.0, 0.2, 1.5);
    Joint *hinge = addJoint(scene, QStringLiteral("hinge"), 0.0, 0.25, pole, cart);
    // Makes the hinge motor speed an action, the quantity whose limit MaxMotorSpeed randomises
    // below.
    hinge->setProperty("actMotorSpeed", true);
    randomise(cart, RandomQuantity::Density, 0.5f, 2.0f);
    randomise(cart, RandomQuantity::Friction, 0.1f, 0.9f);
    randomise(cart, RandomQuantity::PositionX, -1.0f, 1.0f, true);
    randomise(cart, RandomQuantity::VelocityX, -0.5f, 0.5f);
    // Degrees clockwise in the editor.
    randomise(pole, RandomQuantity::Angle, -10.0f, 20.0f, true);
    randomise(pole, RandomQuantity::AngularVelocity, -0.2f, 0.2f);
    randomise(hinge, RandomQuantity::MaxMotorTorque, 1.0f, 3.0f);
    // The action spans ±5 rad/s while the drawn limit lies in [0.5, 1], so a full action is always
    // held back by the draw, which the "limited" check relies on.
    hinge->setProperty("actMinMotorSpeed", -5.0f);
    hinge->setProperty("actMaxMotorSpeed", 5.0f);
    randomise(hinge, RandomQuantity::MaxMotorSpeed, 0.5f, 1.0f);
    // World quantities go through the scene's proxy object and appear under the "world." prefix in
    // the drawn names.
    randomise(scene.proxy(), RandomQuantity::GravityY, -11.0f, -9.0f, true);
}

// Applies the default script replacements to the generated module and writes it as env.py in dir.
// The path is returned whether or not the file could be opened.
QString writeTrainingModule(Scene &scene, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("env.py"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(
            applyReplacements(buildTrainingModule(&scene), defaultScriptReplacements()).toUtf8());
    return path;
}

} // namespace

class TestExportRandom : public QObject
{
    Q_OBJECT

private slots:
    void drawsAtEveryReset();
    void scriptReadsAndOverridesDraws();
};

void TestExportRandom::drawsAtEveryReset()
{
    Scene scene;
    buildCartPole(scene);
    QTemporaryDir dir;
    // Tells the driver each body's centre and half-extents in metres, the hinge anchor, 30 steps
    // per episode and 300 resets to perform.
    const QJsonObject layout{
        {QStringLiteral("ground"), QJsonObject{{QStringLiteral("position"), QJsonArray{0.0, -1.0}},
                                               {QStringLiteral("box"), QJsonArray{5.0, 0.25}}}},
        {QStringLiteral("cart"), QJsonObject{{QStringLiteral("position"), QJsonArray{0.0, 0.0}},
                                             {QStringLiteral("box"), QJsonArray{0.5, 0.25}}}},
        {QStringLiteral("pole"), QJsonObject{{QStringLiteral("position"), QJsonArray{0.0, 1.0}},
                                             {QStringLiteral("box"), QJsonArray{0.1, 0.75}}}},
        {QStringLiteral("anchor"), QJsonArray{0.0, 0.25}},
        {QStringLiteral("steps"), 30},
        {QStringLiteral("resets"), 300},
    };
    const exportpython::Run run = exportpython::run(
        {exportpython::driver(QStringLiteral("randomised_env.py")), writeTrainingModule(scene, dir),
         QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact))});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QJsonObject result;
    // Keeps the last stderr line that starts with the result object, skipping anything else the
    // driver or its libraries print there.
    for (const QByteArray &line : run.err.split('\n')) {
        if (line.startsWith("{\"first\""))
            result = QJsonDocument::fromJson(line).object();
    }
    QVERIFY2(!result.isEmpty(), run.err.constData());

    // info["randomised"]: a flat dict of readable names, each drawn anew from the seed.
    const QJsonObject first = result.value(QStringLiteral("first")).toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical, not in drawing order.
    QCOMPARE(first.keys(), QStringList({"cart.density", "cart.friction", "cart.velocity_x",
                                        "cart.x", "hinge.max_motor_speed", "hinge.max_motor_torque",
                                        "pole.angle", "pole.angular_velocity", "world.gravity_y"}));
    // "again" must repeat the first draws exactly, while "other" must differ from them.
    QCOMPARE(result.value(QStringLiteral("again")).toObject(), first);
    QVERIFY(result.value(QStringLiteral("other")).toObject() != first);
    // These three fields are the driver's own checks, only read back here.
    QVERIFY(result.value(QStringLiteral("same_observations")).toBool());
    QCOMPARE(result.value(QStringLiteral("outside")).toArray(), QJsonArray());
    const double largest = result.value(QStringLiteral("largest_difference")).toDouble();
    QVERIFY2(largest < 1e-5, QByteArray::number(largest).constData());

    // The drawn speed limit holds the motor below what a full action asks (5 rad/s).
    const QJsonArray limited = result.value(QStringLiteral("limited")).toArray();
    QCOMPARE(float(limited.at(0).toDouble()),
             float(limited.at(1).toDouble())); // Box2D keeps floats
    // The second value cannot exceed 1.0, the top of the MaxMotorSpeed range.
    QVERIFY(limited.at(1).toDouble() <= 1.0);

    // Observed quantities follow the scene's observations in drawing order (the world's first),
    // bounded by their ranges, the angle turned into radians counter-clockwise.
    QCOMPARE(result.value(QStringLiteral("observed_names")).toArray(),
             QJsonArray({"world.gravity_y", "cart.x", "pole.angle"}));
    const QJsonArray low = result.value(QStringLiteral("observed_low")).toArray();
    const QJsonArray high = result.value(QStringLiteral("observed_high")).toArray();
    // The pole's range of [-10, 20] degrees clockwise becomes [-20, 10] counter-clockwise, negated
    // and swapped, then times pi/180: about -0.349 and 0.175 radians.
    const QList<double> expectedLow{-11.0, -1.0, -20.0 * std::numbers::pi / 180.0};
    const QList<double> expectedHigh{-9.0, 1.0, 10.0 * std::numbers::pi / 180.0};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(float(low.at(i).toDouble()), float(expectedLow.at(i)));
        QCOMPARE(float(high.at(i).toDouble()), float(expectedHigh.at(i)));
        // Each observed value must equal the value drawn for it, compared in single precision.
        QCOMPARE(float(result.value(QStringLiteral("observed_values")).toArray().at(i).toDouble()),
                 float(result.value(QStringLiteral("observed_drawn")).toArray().at(i).toDouble()));
    }
}

void TestExportRandom::scriptReadsAndOverridesDraws()
{
    QTemporaryDir dir;
    Scene scene;
    buildCartPole(scene);
    // The script is named by a bare file name and written beside cart.envscn below, so the export
    // finds it next to the scene file.
    scene.setScriptPath(QStringLiteral("cart.py"));
    QFile sceneFile(dir.filePath(QStringLiteral("cart.envscn")));
    QVERIFY(sceneFile.open(QIODevice::WriteOnly));
    QDataStream out(&sceneFile);
    scene.writeToStream(out);
    sceneFile.close();
    // The script's reset runs after the draws: it sees them and may set another value.
    QFile script(dir.filePath(QStringLiteral("cart.py")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script copies the draws before changing anything. It then sets the first fixture's
    // density to 3.0, recomputes the mass with ResetMassData and records 3.0 under cart.density,
    // so info reports the override.
    script.write("class Cart(BaseEnv):\n"
                 "    def reset(self):\n"
                 "        self.seen = dict(self.randomised)\n"
                 "        self.cart.fixtures[0].density = 3.0\n"
                 "        self.cart.ResetMassData()\n"
                 "        self.randomised['cart.density'] = 3.0\n"
                 "    def step(self, action, step_num):\n"
                 "        reward(1)\n");
    script.close();

    QProcess qorv;
    qorv.setProcessEnvironment(commandrun::headless());
    // Exports the saved scene into dir/pkg with module name cart, which provides the CartEnv class
    // imported below.
    qorv.start(QStringLiteral(QORV_EXECUTABLE),
               {QStringLiteral("export"), dir.filePath(QStringLiteral("cart.envscn")),
                QStringLiteral("--out"), dir.filePath(QStringLiteral("pkg")),
                QStringLiteral("--name"), QStringLiteral("cart")});
    const commandrun::Output exported = commandrun::finishBytes(qorv, 120000);
    QVERIFY2(exported.exitCode == 0, exported.err.constData());

    // With -c, the first argument after the program text is sys.argv[1], here dir.path(). It is
    // put first on sys.path so pkg.cart is imported from this export.
    const exportpython::Run run = exportpython::run(
        {QStringLiteral("-c"),
         QStringLiteral("import sys; sys.path.insert(0, sys.argv[1])\n"
                        "from pkg.cart import CartEnv\n"
                        "env = CartEnv(); info = env.reset(seed=5)[1]['randomised']\n"
                        "seen = env.unwrapped.ue.seen['cart.density']\n"
                        "print(0.5 <= seen <= 2.0, info['cart.density'],\n"
                        "      round(env.unwrapped.ue.cart.mass, 4))"),
         dir.path()});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The script saw a draw inside [0.5, 2.0], info carries 3.0, and the 1 x 0.5 m cart's mass is
    // 3.0 × 0.5 = 1.5.
    QCOMPARE(run.out.trimmed(), QByteArray("True 3.0 1.5"));
}

QTEST_MAIN(TestExportRandom)
#include "tst_exportrandom.moc"
