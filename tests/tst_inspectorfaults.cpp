#include "editor/history/scenehistory.h"
#include "export/packageexport.h"
#include "inspector/infofloatedit.h"
#include "inspector/infopanel.h"
#include "inspector/infosection.h"
#include "panelinput.h"
#include "scene/joint.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/units.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// A scene with a parent and a child body and the joint between them, and a shown window for
// the panel of one of them.
struct Panels
{
    Panels()
    {
        parent = new RectShape(QPointF(0, 0), 80, 40, scene.worldId(), scene.takeNextId());
        scene.addObject(parent);
        child = new RectShape(QPointF(120, 0), 80, 40, scene.worldId(), scene.takeNextId());
        scene.addObject(child);
        joint = new Joint(QPointF(90, 0), child, parent, scene.takeNextId());
        scene.addObject(joint);
        scene.assignGeneratedNames({parent, child, joint});
        new QVBoxLayout(&window);
        window.resize(400, 900);
    }

    bool show(SceneObject *obj)
    {
        panel = obj->createInfoPanel();
        window.layout()->addWidget(panel);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    InfoFloatEdit *field(const QString &label) const { return panelinput::field(panel, label); }

    // Types text into the field beside label, as the user does, and presses Return.
    bool type(const QString &label, const QString &text)
    {
        return panelinput::type(field(label), text);
    }

    Scene scene;
    RectShape *parent = nullptr;
    RectShape *child = nullptr;
    Joint *joint = nullptr;
    QWidget window;
    InfoPanel *panel = nullptr;
};

// A row of the typing tables: on the body's or the joint's panel, optionally first set
// `setupProperty` to `setup`, then type into the field beside `label`; `property` must end at
// `expected`. A refused value stays in the field with `refusal` beside it, until Esc.
void addTypingColumns()
{
    QTest::addColumn<bool>("onJoint");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("setupProperty");
    QTest::addColumn<double>("setup");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("refusal"); // empty when the value is taken
}

// The reason shown beside field, or an empty string when none is shown.
QString shownRefusal(InfoFloatEdit *field)
{
    const auto *message = field->parentWidget()->findChild<QLabel *>("fieldRefusal");
    return message && message->isVisibleTo(field->parentWidget()) ? message->text() : QString();
}

void runTypingRow()
{
    QFETCH(bool, onJoint);
    QFETCH(QString, label);
    QFETCH(QString, property);
    QFETCH(QString, setupProperty);
    QFETCH(double, setup);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    QFETCH(QString, refusal);

    Panels p;
    SceneObject *obj = onJoint ? static_cast<SceneObject *>(p.joint) : p.parent;
    const QByteArray name = property.toUtf8();
    if (!setupProperty.isEmpty())
        QVERIFY(obj->setProperty(setupProperty.toUtf8().constData(), float(setup)));
    QVERIFY(p.show(obj));
    const int steps = p.scene.history().steps().size();
    QVERIFY(p.type(label, typed));
    QCOMPARE(obj->property(name.constData()).toFloat(), float(expected));
    InfoFloatEdit *field = p.field(label);
    QCOMPARE(shownRefusal(field), refusal);
    QCOMPARE(p.scene.history().steps().size(), steps + (refusal.isEmpty() ? 1 : 0));
    if (refusal.isEmpty()) {
        QCOMPARE(field->text().toFloat(), float(expected));
        return;
    }
    // The refused value stays to be corrected, also when the field is left and entered again;
    // Esc brings back what the object kept.
    QCOMPARE(field->text(), typed);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->hasFocus());
    QCOMPARE(field->text().toFloat(), float(expected));
    QCOMPARE(shownRefusal(field), QString());
    QCOMPARE(obj->property(name.constData()).toFloat(), float(expected));
}

} // namespace

class TestInspectorFaults : public QObject
{
    Q_OBJECT

private slots:
    void addingRowStopsFold();
    void boundPairsStayOrdered_data();
    void boundPairsStayOrdered();
    void exportRefusesCrossedBounds();
    void outOfRangeValueRefusedWhole_data();
    void outOfRangeValueRefusedWhole();
    void typingMovesNothingUntilFinished();
    void fieldsShowUnitsAndWholeValues_data();
    void fieldsShowUnitsAndWholeValues();
};

// A row added while the section folds must not be undone by the fold's next frame.
void TestInspectorFaults::addingRowStopsFold()
{
    InfoSection section("Body");
    section.addRow("density:", new QLineEdit);
    section.show();
    section.header()->click();
    auto *fold = section.findChild<QParallelAnimationGroup *>();
    QVERIFY(fold);
    QCOMPARE(fold->state(), QAbstractAnimation::Running);

    section.addRow("friction:", new QLineEdit);
    QVERIFY(section.isOpen());
    QCOMPARE(fold->state(), QAbstractAnimation::Stopped);
    QCOMPARE(section.body()->maximumHeight(), section.contentHeight());
    QCOMPARE(section.body()->minimumHeight(), section.contentHeight());
}

// Every min/max pair of the panels refuses to cross: a minimum above its maximum and a maximum
// below its minimum keep the previous value.
void TestInspectorFaults::boundPairsStayOrdered_data()
{
    addTypingColumns();
    const struct
    {
        bool onJoint;
        const char *min;
        const char *max;
        const char *minLabel;
        const char *maxLabel;
    } pairs[] = {
        {false, "actMinForceX", "actMaxForceX", "Min force x:", "Max force x:"},
        {false, "actMinForceY", "actMaxForceY", "Min force y:", "Max force y:"},
        {false, "actMinTorque", "actMaxTorque", "Min torque:", "Max torque:"},
        {true, "actMinMotorSpeed", "actMaxMotorSpeed", "Min motor speed:", "Max motor speed:"},
    };
    for (const auto &pair : pairs) {
        const QString min = pair.min;
        const QString max = pair.max;
        QTest::addRow("%s above max", pair.min)
            << pair.onJoint << pair.minLabel << min << QString() << 0.0 << "5" << -1.0
            << "must not exceed the max (1)";
        QTest::addRow("%s below min", pair.max)
            << pair.onJoint << pair.maxLabel << max << QString() << 0.0 << "-5" << 1.0
            << "must not be below the min (-1)";
        QTest::addRow("%s within", pair.min) << pair.onJoint << pair.minLabel << min << QString()
                                             << 0.0 << "-5" << -5.0 << QString();
        QTest::addRow("%s equal to min", pair.max) << pair.onJoint << pair.maxLabel << max
                                                   << QString() << 0.0 << "-1" << -1.0 << QString();
    }
    QTest::newRow("lower angle above upper")
        << true << "Lower angle:"
        << "lowerAngle"
        << "upperAngle" << 10.0 << "20" << -178.2 << "must not exceed the upper angle (10)";
    QTest::newRow("upper angle below lower")
        << true << "Upper angle:"
        << "upperAngle"
        << "lowerAngle" << -10.0 << "-20" << 178.2 << "must not be below the lower angle (-10)";
}

void TestInspectorFaults::boundPairsStayOrdered()
{
    runTypingRow();
}

// A scene file may still carry a crossed pair; the export names it instead of writing an
// environment that cannot build its action space.
void TestInspectorFaults::exportRefusesCrossedBounds()
{
    Panels p;
    p.joint->setProperty("actMaxMotorSpeed", 9.0f);
    // The bounds end a joint's record: min, then max, each a double.
    QByteArray record = p.joint->toBytes();
    QDataStream patch(&record, QIODevice::ReadWrite);
    patch.device()->seek(record.size() - 16);
    patch << double(9.5) << double(-2.0);
    QDataStream in(record);
    quint32 tag = 0;
    in >> tag;
    QVERIFY(p.joint->readRecord(in, false));
    QCOMPARE(p.joint->actMinMotorSpeed(), 9.5f);

    QTemporaryDir dir;
    QString error;
    QVERIFY(exportScenePackage(&p.scene, dir.path(), "env", "Env", &error).isEmpty());
    QVERIFY2(error.contains(p.joint->name()) && error.contains("Min motor speed"),
             qPrintable(error));
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // Once mended in the panel, the scene exports.
    p.joint->setProperty("actMinMotorSpeed", -2.5f);
    QCOMPARE(p.joint->actMinMotorSpeed(), -2.5f);
    QVERIFY2(!exportScenePackage(&p.scene, dir.path(), "env", "Env", &error).isEmpty(),
             qPrintable(error));
}

// A value that can be refused is applied whole when the edit is finished: no typed prefix of a
// refused number stays behind.
void TestInspectorFaults::outOfRangeValueRefusedWhole_data()
{
    addTypingColumns();
    const QString none;
    const QString negative = QStringLiteral("must not be negative");
    QTest::newRow("lower angle 500") << true << "Lower angle:"
                                     << "lowerAngle" << none << 0.0 << "500" << -178.2
                                     << "must not exceed the upper angle (178.2)";
    QTest::newRow("upper angle -500") << true << "Upper angle:"
                                      << "upperAngle" << none << 0.0 << "-500" << 178.2
                                      << "must not be below the lower angle (-178.2)";
    QTest::newRow("lower angle in range") << true << "Lower angle:"
                                          << "lowerAngle" << none << 0.0 << "-90" << -90.0 << none;
    QTest::newRow("max motor torque -100")
        << true << "Max motor torque:"
        << "maxMotorTorque" << none << 0.0 << "-100" << 100.0 << negative;
    QTest::newRow("density -5") << false << "Density:"
                                << "density" << none << 0.0 << "-5" << 1.0 << negative;
    QTest::newRow("friction -1") << false << "Friction:"
                                 << "friction" << none << 0.0 << "-1" << 0.3 << negative;
    QTest::newRow("restitution -0.5") << false << "Restitution:"
                                      << "restitution" << none << 0.0 << "-0.5" << 0.0 << negative;
    QTest::newRow("linear damping -1") << false << "Linear damping:"
                                       << "linDamp" << none << 0.0 << "-1" << 0.0 << negative;
    QTest::newRow("density 2.5") << false << "Density:"
                                 << "density" << none << 0.0 << "2.5" << 2.5 << none;
    QTest::newRow("density 0") << false << "Density:"
                               << "density" << none << 0.0 << "0" << 0.0 << none;
    QTest::newRow("width -2") << false << "w:"
                              << "pWidth" << none << 0.0 << "-2" << 1.0 << "must be greater than 0";
    QTest::newRow("height 0") << false << "h:"
                              << "pHeight" << none << 0.0 << "0" << 0.5 << "must be greater than 0";
}

void TestInspectorFaults::outOfRangeValueRefusedWhole()
{
    runTypingRow();
}

// Typing 500 into x must not carry the body and all below it through 5 and 50 on the way; the
// finished number moves them once, as one undo step, and Esc leaves everything where it was.
void TestInspectorFaults::typingMovesNothingUntilFinished()
{
    Panels p;
    QVERIFY(p.show(p.parent));
    InfoFloatEdit *x = p.field("x:");
    QVERIFY(x);
    const float startX = p.parent->posX();
    const QPointF childStart = p.child->scenePos();
    const QString shown = x->text();
    const int steps = p.scene.history().steps().size();

    x->setFocus();
    QTRY_VERIFY(x->hasFocus());
    x->selectAll();
    for (const char *key : {"5", "0", "0"}) {
        QTest::keyClicks(x, key);
        QCOMPARE(p.parent->posX(), startX);
        QCOMPARE(p.child->scenePos(), childStart);
    }
    QTest::keyClick(x, Qt::Key_Escape);
    QCOMPARE(x->text(), shown);
    QCOMPARE(p.parent->posX(), startX);
    QCOMPARE(p.scene.history().steps().size(), steps);

    QVERIFY(p.type("x:", "500"));
    QCOMPARE(p.parent->posX(), 500.0f);
    QCOMPARE(p.child->scenePos().x() - childStart.x(),
             p.parent->scenePos().x() - units::toPixels(startX));
    QCOMPARE(p.scene.history().steps().size(), steps + 1);
    p.scene.undoStep();
    QCOMPARE(p.parent->posX(), startX);
    QCOMPARE(p.child->scenePos(), childStart);
}

void TestInspectorFaults::fieldsShowUnitsAndWholeValues_data()
{
    QTest::addColumn<QString>("panelOf");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("unit");
    QTest::newRow("position") << "body"
                              << "x:"
                              << "m";
    QTest::newRow("angle") << "body"
                           << "Angle:"
                           << "°";
    QTest::newRow("density") << "body"
                             << "Density:"
                             << "kg/m²";
    QTest::newRow("friction has none") << "body"
                                       << "Friction:"
                                       << "";
    QTest::newRow("damping") << "body"
                             << "Linear damping:"
                             << "1/s";
    QTest::newRow("force") << "body"
                           << "Min force x:"
                           << "N";
    QTest::newRow("joint limit") << "joint"
                                 << "Lower angle:"
                                 << "°";
    QTest::newRow("torque") << "joint"
                            << "Max motor torque:"
                            << "N·m";
    QTest::newRow("motor speed") << "joint"
                                 << "Min motor speed:"
                                 << "rad/s";
    QTest::newRow("gravity") << "world"
                             << "Gravity y:"
                             << "m/s²";
    QTest::newRow("a count") << "world"
                             << "Velocity iterations:"
                             << "";
}

void TestInspectorFaults::fieldsShowUnitsAndWholeValues()
{
    QFETCH(QString, panelOf);
    QFETCH(QString, label);
    QFETCH(QString, unit);
    Panels p;
    SceneObject *shown = panelOf == "body"    ? static_cast<SceneObject *>(p.parent)
                         : panelOf == "joint" ? static_cast<SceneObject *>(p.joint)
                                              : static_cast<SceneObject *>(p.scene.proxy());
    QVERIFY(p.show(shown));
    InfoFloatEdit *field = p.field(label);
    QVERIFY(field);
    auto *suffix = field->parentWidget()->findChild<QLabel *>(QStringLiteral("FieldUnit"));
    QCOMPARE(suffix ? suffix->text() : QString(), unit);

    // A long value shows whole, its sign included, within the field; a count reads as one.
    const bool count = label == "Velocity iterations:";
    QVERIFY(panelinput::type(field, count ? "45" : "-1234.5"));
    const QString text = field->text();
    // (An angle comes back wrapped into a turn.)
    QVERIFY2(count ? text == QStringLiteral("45") : text.startsWith(u'-'), qPrintable(text));
    QVERIFY2(field->width() >= field->fontMetrics().horizontalAdvance(text) + 4,
             qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(field->width())));
}

QTEST_MAIN(TestInspectorFaults)
#include "tst_inspectorfaults.moc"
