// The world settings panel: values the physics cannot run with are refused, and every edit is
// an undo step like the edits of bodies and joints.

#include "inspector/infocheckbox.h"
#include "inspector/infopanel.h"
#include "panelinput.h"
#include "scene/proxyobject.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "tests/scenebuilder.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Holds a scene, a window with a vertical layout, and the info panel the scene's proxy creates;
// show() must run before panel is used, since panel stays null until then.
struct SettingsPanel
{
    SettingsPanel()
    {
        // Parented to the window, the layout becomes the window's own, so show() can add the panel
        // through window.layout(), which would otherwise return null.
        new QVBoxLayout(&window);
        window.resize(400, 600);
    }

    // Builds the panel from the scene's proxy object, places it in the window and waits for the
    // window to become active, returning false if it never does; the key presses in the tests need
    // an active window to reach a focused field.
    bool show()
    {
        panel = scene.proxy()->createInfoPanel();
        window.layout()->addWidget(panel);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    QVariant value(const QString &property) const
    {
        // Reads a property of the proxy by name, so test rows can name settings as strings such as
        // "timeStep".
        return scene.proxy()->property(property.toUtf8().constData());
    }

    // Declared before window so it is destroyed after it: the panel, a child of the window, goes
    // first while the scene it was made from still exists.
    Scene scene;
    QWidget window;
    // Owned by the window once added to its layout; null until show().
    InfoPanel *panel = nullptr;
};

} // namespace

class TestWorldSettings : public QObject
{
    Q_OBJECT

private slots:
    void typedValues_data();
    void typedValues();
    void checkBoxEditsUndo();
    void bodyDampingRefusesNegative();
};

// Each row types text into one labelled field: before is the property's starting value and
// expected what it reads afterwards, so a row where the two are equal is a refused entry.
void TestWorldSettings::typedValues_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("expected");

    // shown: the field's text once the value is taken, or once Esc brought the old one back.
    // Counts read as whole numbers, and so does a whole rate of steps.
    QTest::addColumn<QString>("shown");

    QTest::newRow("steps per second 120") << "Steps per second:"
                                          << "timeStep"
                                          << "120" << 60.0 << 120.0 << "120";
    // Zero and negative rates are refused, so the value stays 60 and the field shows "60" again
    // after Esc.
    QTest::newRow("steps per second 0") << "Steps per second:"
                                        << "timeStep"
                                        << "0" << 60.0 << 60.0 << "60";
    QTest::newRow("steps per second -30") << "Steps per second:"
                                          << "timeStep"
                                          << "-30" << 60.0 << 60.0 << "60";
    // A fractional rate is kept as typed, so the field shows "59.94" rather than a whole number.
    QTest::newRow("steps per second 59.94") << "Steps per second:"
                                            << "timeStep"
                                            << "59.94" << 60.0 << 59.94 << "59.94";
    QTest::newRow("velocity iterations 8") << "Velocity iterations:"
                                           << "velIters"
                                           << "8" << 30.0 << 8.0 << "8";
    QTest::newRow("velocity iterations 0") << "Velocity iterations:"
                                           << "velIters"
                                           << "0" << 30.0 << 30.0 << "30";
    QTest::newRow("position iterations -1") << "Position iterations:"
                                            << "posIters"
                                            << "-1" << 20.0 << 20.0 << "20";
    QTest::newRow("linear damping 0.5") << "Linear damping:"
                                        << "gloLinDamp"
                                        << "0.5" << 0.0 << 0.5 << "0.5";
    // Damping is not a count, so the kept zero comes back as "0.0", whereas refused counts come
    // back as "30" or "20".
    QTest::newRow("angular damping -2") << "Angular damping:"
                                        << "gloAngDamp"
                                        << "-2" << 0.0 << 0.0 << "0.0";
    QTest::newRow("gravity y -3.5") << "Gravity y:"
                                    << "gravityY"
                                    << "-3.5" << -10.0 << -3.5 << "-3.5";
}

// Each row gets a fresh scene and panel. Values are compared as floats, so 59.94, which a float
// cannot hold exactly, still matches.
void TestWorldSettings::typedValues()
{
    QFETCH(QString, label);
    QFETCH(QString, property);
    QFETCH(QString, typed);
    QFETCH(double, before);
    QFETCH(double, expected);
    QFETCH(QString, shown);

    SettingsPanel p;
    QVERIFY(p.show());
    InfoFloatEdit *field = panelinput::field(p.panel, label);
    // The row fails here if panelinput::type reports that the text could not be typed.
    QVERIFY(panelinput::type(field, typed));
    QCOMPARE(p.value(property).toFloat(), float(expected));

    // An accepted value is one undo step; a refused one is none, and stays in the field with its
    // reason beside it until Esc brings back the kept value.
    QCOMPARE(p.scene.canUndo(), expected != before);
    if (expected == before) {
        const auto *reason = p.panel->findChild<QLabel *>(QStringLiteral("fieldRefusal"));
        QVERIFY(reason && reason->isVisibleTo(p.panel) && !reason->text().isEmpty());
        QCOMPARE(field->text(), typed);
        // Focus is set and waited for so that the Esc key press reaches the field.
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->text(), shown);
        return;
    }
    // Accepted row: undo must restore the exact starting value and leave nothing more to undo,
    // showing the edit was a single step; redo then reapplies it.
    QCOMPARE(field->text(), shown);
    p.scene.undoStep();
    QCOMPARE(p.value(property).toDouble(), before);
    QVERIFY(!p.scene.canUndo());
    p.scene.redoStep();
    QCOMPARE(p.value(property).toFloat(), float(expected));
}

void TestWorldSettings::checkBoxEditsUndo()
{
    SettingsPanel p;
    // A body is added so the test can check that undoing a settings edit leaves it unselected.
    RectShape *body = scenebuilder::add<RectShape>(p.scene, QPointF(0, 0), 40.0, 40.0);
    QVERIFY(p.show());
    // Records each inspectObject emission; the last one tells which object's panel the scene asked
    // to show.
    QSignalSpy inspected(&p.scene, &Scene::inspectObject);
    const QList<InfoCheckBox *> boxes = p.panel->findChildren<InfoCheckBox *>();
    QCOMPARE(boxes.size(), 2); // sleep, then sub-stepping
    // Sleep starts on and sub-stepping off, as the undo checks below show: the first undo leaves
    // sleep off and sub-stepping at 0, and the second turns sleep back on.
    QTest::mouseClick(boxes.at(0), Qt::LeftButton);
    QTest::mouseClick(boxes.at(1), Qt::LeftButton);
    QCOMPARE(p.scene.proxy()->doSleep(), false);
    QCOMPARE(p.scene.proxy()->subStep(), 1);

    p.scene.undoStep();
    QCOMPARE(p.scene.proxy()->subStep(), 0);
    QCOMPARE(p.scene.proxy()->doSleep(), false);
    // The panel shown after the step is the settings', with nothing selected.
    QCOMPARE(inspected.constLast().at(0).value<SceneObject *>(), p.scene.proxy());
    QVERIFY(!body->isSelected());
    // The second undo reverts the sleep click, after which the history is empty.
    p.scene.undoStep();
    QCOMPARE(p.scene.proxy()->doSleep(), true);
    QVERIFY(!p.scene.canUndo());
    // Two redos replay both clicks in their original order.
    p.scene.redoStep();
    p.scene.redoStep();
    QCOMPARE(p.scene.proxy()->doSleep(), false);
    QCOMPARE(p.scene.proxy()->subStep(), 1);
}

// Sets body damping through the property system: a negative angular value reads 0 afterwards, and
// a NaN linear value leaves the earlier 0.75 in place.
void TestWorldSettings::bodyDampingRefusesNegative()
{
    Scene scene;
    RectShape *body = scenebuilder::add<RectShape>(scene, QPointF(0, 0), 40.0, 40.0);
    body->setProperty("linDamp", 0.75f);
    body->setProperty("angDamp", -1.0f);
    body->setProperty("linDamp", qQNaN());
    QCOMPARE(body->linDamp(), 0.75f);
    QCOMPARE(body->angDamp(), 0.0f);
}

// Creates the QApplication the widgets need and runs each private slot, with typedValues once per
// data row.
QTEST_MAIN(TestWorldSettings)
#include "tst_worldsettings.moc"
