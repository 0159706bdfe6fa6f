/*
 * Tests the inspector's editors, which read and write a QObject property named by a string. These
 * are the float field, the name field, the check box and the dropdown, along with number
 * formatting, the panel that inspect swaps, the collapsible side panel and the folding sections.
 * Fixture counts each setter call, so tests can tell exactly when an editor writes. FloatObject
 * lives in a Scene, so Scene::modified and name clashes can be observed. An editor given a change
 * signal at construction follows it without writing back. The field editors commit only when focus
 * leaves, so those tests show an active window holding a second widget to take the focus.
 */
#include "inspector/expandablewidget.h"
#include "inspector/infocheckbox.h"
#include "inspector/infodropdown.h"
#include "inspector/infofloatedit.h"
#include "inspector/infonameedit.h"
#include "inspector/infopanel.h"
#include "inspector/infosection.h"
#include "inspector/inspector.h"
#include "inspector/numberformat.h"
#include "scene/proxyobject.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "tests/panelinput.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// Minimal bound object: one float, one bool and one identifier property, each with a change
// signal, counting the writes that reach it.
class Fixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool flag READ flag WRITE setFlag NOTIFY flagChanged)
    Q_PROPERTY(int body READ body WRITE setBody)

public:
    // Each setter stores the value and counts the write, with no check for an unchanged value, so
    // every call an editor makes shows up in writes.
    float value() const { return m_value; }
    void setValue(float v)
    {
        m_value = v;
        ++writes;
    }
    bool flag() const { return m_flag; }
    void setFlag(bool f)
    {
        m_flag = f;
        ++writes;
    }
    int body() const { return m_body; }
    void setBody(int b)
    {
        m_body = b;
        ++writes;
    }

    // This also counts setter calls made by the tests themselves, so tests take a snapshot and
    // compare differences rather than absolute counts.
    int writes = 0;

signals:
    void valueChanged(float v);
    void flagChanged(bool f);
    // Emitted only by the tests. It is passed to InfoDropdown as the signal carrying a new item
    // list, not as the value of a property.
    void bodiesChanged(QList<std::pair<int, QString>> items);

private:
    float m_value = 0.0f;
    bool m_flag = false;
    // Starts at -1. The tests set an identifier before building a dropdown, so this start value is
    // never read.
    int m_body = -1;
};

// A scene object with one float property, standing in for a body inside a real scene.
class FloatObject : public SceneObject
{
    Q_OBJECT
    Q_PROPERTY(float density READ density WRITE setDensity)

public:
    // Takes the world id and the next free id from the scene and registers itself there, so that
    // name checks and Scene::modified cover the new object.
    FloatObject(Scene &scene, const QString &name)
        : SceneObject(scene.worldId(), scene.takeNextId())
    {
        setName(name);
        scene.addObject(this);
    }
    float density() const { return m_density; }
    void setDensity(float d) { m_density = d; }

private:
    float m_density = 1.0f;
};

class TestInspector : public QObject
{
    Q_OBJECT

private slots:
    void formatNumber_data();
    void formatNumber();
    void floatEditShowsFormattedValue_data();
    void floatEditShowsFormattedValue();
    void floatEditWritesOnceWhenFinished();
    void floatEditFollowsChangeSignalWithoutWriting();
    void floatEditMarksSceneModifiedOnlyWhenFinished();
    void floatEditTypingOverRefusedIntermediateValue();
    void nameEditKeepsNamesUnique();
    void nameEditRejectsNonIdentifiers();
    void checkBoxAndDropdownMarkSceneModified();
    void inspectReplacesPanel();
    void focusInSelectsAllAndRemembersText();
    void checkBoxWritesClicksAndFollowsObject();
    void dropdownKeepsSelectionAcrossUpdate();
    void dropdownWritesChosenIdentifier();
    void sidePanelRemembersWidth();
    void sidePanelCollapsedBeforeShow();
    void sectionFoldsToZeroAndBack();
    void sectionContentHeightCountsRows();

private:
    // Shows `w` as an active top-level window so that focus changes really happen.
    static bool showActive(QWidget *w);
};

// Activating the window alone may not be enough, so the application's active window is also set
// and then waited for. Returns false if the window never becomes active, and callers QVERIFY the
// result.
bool TestInspector::showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Taken together, the rows show the rules. At least one decimal is always shown, values are
// rounded to five decimals, and there is no group separator. A tiny negative value shows as 0.0,
// not -0.0. Text that is not a number, including a lone minus, empty text and a comma decimal,
// comes back unchanged, and inf is kept.
void TestInspector::formatNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << "0"
                          << "0.0";
    QTest::newRow("hundred") << "100"
                             << "100.0";
    QTest::newRow("thousands, no separator") << "1500"
                                             << "1500.0";
    QTest::newRow("one decimal") << "1.5"
                                 << "1.5";
    QTest::newRow("negative") << "-0.25"
                              << "-0.25";
    QTest::newRow("rounded to 5 decimals") << "0.1234567"
                                           << "0.12346";
    // 2.999999 rounds at five decimals to 3, which is then shown as 3.0.
    QTest::newRow("rounds up across the point") << "2.999999"
                                                << "3.0";
    QTest::newRow("one millionth") << "1e-06"
                                   << "0.0";
    QTest::newRow("tiny negative is not -0.0") << "-0.000001"
                                               << "0.0";
    QTest::newRow("integer") << "3"
                             << "3.0";
    QTest::newRow("large") << "1e+09"
                           << "1000000000.0";
    QTest::newRow("trailing point typed") << "12."
                                          << "12.0";
    QTest::newRow("lone minus") << "-"
                                << "-";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("word") << "abc"
                          << "abc";
    QTest::newRow("comma decimal is not a number") << "1,5"
                                                   << "1,5";
    QTest::newRow("infinity kept") << "inf"
                                   << "inf";
}

void TestInspector::formatNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(inspector::formatNumber(text), shown);
}

void TestInspector::floatEditShowsFormattedValue_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("3") << 3.0f << "3.0";
    QTest::newRow("one millionth") << 1e-6f << "0.0";
    QTest::newRow("0.1") << 0.1f << "0.1";
    QTest::newRow("-2.5") << -2.5f << "-2.5";
}

// The field reads the property when it is built. The cursor is left at position 0 and the width is
// capped at 88 pixels.
void TestInspector::floatEditShowsFormattedValue()
{
    QFETCH(float, value);
    QFETCH(QString, shown);
    Fixture object;
    object.setValue(value);
    InfoFloatEdit edit(&object, "value");
    QCOMPARE(edit.text(), shown);
    QCOMPARE(edit.cursorPosition(), 0);
    QCOMPARE(edit.maximumWidth(), 88);
}

// The second line edit gives the focus somewhere to go, since leaving the field is what commits.
// Esc restores the field and writes nothing, so the count stays at two: one for 12.5 and one for
// 7. The last block shows 0.123456789 as 0.12346; focusing in and out without typing must not
// write that rounded text back.
void TestInspector::floatEditWritesOnceWhenFinished()
{
    Fixture object;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new InfoFloatEdit(&object, "value");
    auto *other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    QVERIFY(showActive(&window));

    // Typing writes nothing; Return leaves the field and writes the whole number once.
    const int writesBefore = object.writes;
    QVERIFY(panelinput::retype(edit, "12.5"));
    QCOMPARE(object.writes, writesBefore);
    QCOMPARE(object.value(), 0.0f);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(object.writes, writesBefore + 1);
    QCOMPARE(object.value(), 12.5f);
    QCOMPARE(edit->text(), "12.5");

    // Text that is no number writes nothing and gives the value back when the field is left.
    QVERIFY(panelinput::retype(edit, "-"));
    QVERIFY(panelinput::focus(other));
    QCOMPARE(object.writes, writesBefore + 1);
    QCOMPARE(edit->text(), "12.5");

    // Whole numbers gain their ".0" when the field is left.
    QVERIFY(panelinput::retype(edit, "7"));
    QTest::keyClick(edit, Qt::Key_Enter);
    QCOMPARE(edit->text(), "7.0");
    QCOMPARE(object.value(), 7.0f);

    // Esc gives back the value from before the edit and writes nothing.
    QVERIFY(panelinput::retype(edit, "99"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), "7.0");
    QCOMPARE(object.value(), 7.0f);
    QCOMPARE(object.writes, writesBefore + 2);

    // Leaving the field untouched keeps digits the field does not show.
    object.setValue(0.123456789f);
    const int writes = object.writes;
    edit->showValue(object.value());
    QVERIFY(panelinput::focus(edit));
    QVERIFY(panelinput::focus(other));
    QCOMPARE(object.writes, writes);
    QCOMPARE(object.value(), 0.123456789f);
}

// The third constructor argument is the change signal to follow. Each emission reformats the text,
// so 0.123456789 shows as 0.12346, and no setter is called.
void TestInspector::floatEditFollowsChangeSignalWithoutWriting()
{
    Fixture object;
    InfoFloatEdit edit(&object, "value", &Fixture::valueChanged);
    const int writes = object.writes;
    emit object.valueChanged(2.0f);
    QCOMPARE(edit.text(), "2.0");
    emit object.valueChanged(0.123456789f);
    QCOMPARE(edit.text(), "0.12346");
    QCOMPARE(object.writes, writes);
}

// Typing changes neither the property nor the scene. Return writes once and emits Scene::modified
// once, not once per keystroke.
void TestInspector::floatEditMarksSceneModifiedOnlyWhenFinished()
{
    Scene scene;
    auto *body = new FloatObject(scene, "body");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new InfoFloatEdit(body, "density");
    layout->addWidget(edit);
    QCOMPARE(edit->text(), "1.0");
    QVERIFY(showActive(&window));

    QSignalSpy modified(&scene, &Scene::modified);
    QVERIFY(panelinput::retype(edit, "12.5"));
    QCOMPARE(body->density(), 1.0f);
    QCOMPARE(modified.count(), 0);

    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(modified.count(), 1);
    QCOMPARE(edit->text(), "12.5");
}

// The rect is built 80 by 40, yet its pWidth starts at 1.0, as the field shows. While 0.5 is
// typed, the intermediate "0" is refused but the text must keep building to "0.5".
// panelinput::type finishes the edit, so a final "0" is tried, refused and left in the field with
// its reason, and no modified signal is sent.
void TestInspector::floatEditTypingOverRefusedIntermediateValue()
{
    Scene scene;
    auto *body = new RectShape(QPointF(0, 0), 80, 40, scene.worldId(), scene.takeNextId());
    scene.addObject(body);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new InfoFloatEdit(body, "pWidth", &Shape::pWidthChanged);
    auto *other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    QVERIFY(showActive(&window));
    QSignalSpy modified(&scene, &Scene::modified);

    // Entering and leaving the field without typing changes nothing.
    QVERIFY(panelinput::focus(edit));
    QVERIFY(panelinput::focus(other));
    QCOMPARE(modified.count(), 0);
    QCOMPARE(edit->text(), "1.0");

    // The "0" of "0.5" is no width and is refused on the way; the typing must not be garbled.
    QVERIFY(panelinput::retype(edit, "0.5"));
    QCOMPARE(edit->text(), "0.5");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(body->pWidth(), 0.5f);
    QCOMPARE(edit->text(), "0.5");
    QCOMPARE(modified.count(), 1);

    // A refused final value is not written; the field keeps it and says why.
    QVERIFY(panelinput::type(edit, "0"));
    QCOMPARE(body->pWidth(), 0.5f);
    QCOMPARE(edit->text(), "0");
    QCOMPARE(edit->refusal(), "must be greater than 0");
    QCOMPARE(modified.count(), 1);
}

// A refused name stays in the field with its reason even after focus leaves. Esc is what restores
// the object's name and clears the refusal. A rename may emit modified more than once, hence the
// >= check.
void TestInspector::nameEditKeepsNamesUnique()
{
    Scene scene;
    auto *first = new FloatObject(scene, "first");
    new FloatObject(scene, "second");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new InfoNameEdit(first, "name");
    auto *other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    QCOMPARE(edit->text(), "first");
    QCOMPARE(edit->maximumWidth(), 150);
    QVERIFY(showActive(&window));
    QSignalSpy modified(&scene, &Scene::modified);

    // The name of another object is not written; it stays, saying why, until Esc.
    QVERIFY(panelinput::type(edit, "second"));
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), "second");
    QCOMPARE(edit->refusal(), "another object has this name");
    QCOMPARE(first->name(), "first");
    QVERIFY(panelinput::focus(edit));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), "first");
    QCOMPARE(edit->refusal(), "");

    // A free name is written and marks the scene modified.
    QVERIFY(panelinput::retype(edit, "wheel_2"));
    QVERIFY(panelinput::focus(other));
    QCOMPARE(first->name(), "wheel_2");
    QCOMPARE(edit->text(), "wheel_2");
    QVERIFY(modified.count() >= 1);

    // The settings object's name is no name of the scene's objects: it does not block a name.
    scene.proxy()->setName("settings");
    QVERIFY(panelinput::type(edit, "settings"));
    QCOMPARE(first->name(), "settings");

    // Names the generated Python cannot carry as attributes are refused like taken ones.
    for (const char *reserved : {"class", "world", "step"}) {
        QVERIFY(panelinput::type(edit, reserved));
        QCOMPARE(first->name(), "settings");
        QCOMPARE(edit->refusal(), "is reserved in the script");
    }
}

// Characters that cannot form an identifier are dropped as they are typed, including the leading
// digit, so "9 a-b" becomes "ab". Leaving an emptied field writes nothing and sends no modified
// signal.
void TestInspector::nameEditRejectsNonIdentifiers()
{
    Scene scene;
    auto *body = new FloatObject(scene, "body");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new InfoNameEdit(body, "name");
    auto *other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    QVERIFY(showActive(&window));
    QSignalSpy modified(&scene, &Scene::modified);

    QVERIFY(panelinput::retype(edit, "9 a-b"));
    QCOMPARE(edit->text(), "ab");

    // An empty name is never acceptable: nothing is written and the field says so.
    edit->clear();
    QVERIFY(panelinput::focus(other));
    QCOMPARE(body->name(), "body");
    QCOMPARE(edit->text(), "");
    QCOMPARE(edit->refusal(), "needs a name");
    QCOMPARE(modified.count(), 0);
}

// locked and parentBody are dynamic properties added with setProperty, since FloatObject declares
// neither. Building the dropdown selects the item whose identifier is 2, at index 1, without
// counting as a change; only the later choice marks the scene modified.
void TestInspector::checkBoxAndDropdownMarkSceneModified()
{
    Scene scene;
    auto *body = new FloatObject(scene, "body");
    body->setProperty("locked", false);
    body->setProperty("parentBody", 2);
    QSignalSpy modified(&scene, &Scene::modified);

    InfoCheckBox box(body, "locked");
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(body->property("locked").toBool(), true);
    QCOMPARE(modified.count(), 1);

    InfoDropdown dropdown(body, "parentBody", {{1, "a"}, {2, "b"}});
    QCOMPARE(dropdown.currentIndex(), 1);
    QCOMPARE(modified.count(), 1);
    dropdown.setCurrentIndex(0);
    QCOMPARE(body->property("parentBody").toInt(), 1);
    QCOMPARE(modified.count(), 2);
}

// A fresh inspector's content starts at kNarrowestRows wide and its side() is 0. Each inspect puts
// a new InfoPanel in place. The old panel stays alive until deferred deletions are processed, so
// QPointer is used to watch it go. inspect(nullptr) and clear() both leave no child widget.
void TestInspector::inspectReplacesPanel()
{
    Scene scene;
    auto *a = new FloatObject(scene, "a");
    auto *b = new FloatObject(scene, "b");
    Inspector inspector("PROPERTIES");
    QCOMPARE(inspector.content()->minimumWidth(), Inspector::kNarrowestRows);
    QCOMPARE(inspector.side(), 0);

    inspector.inspect(a);
    QPointer<QWidget> first = inspector.childWidget();
    QVERIFY(qobject_cast<InfoPanel *>(first));

    inspector.inspect(b);
    QPointer<QWidget> second = inspector.childWidget();
    QVERIFY(qobject_cast<InfoPanel *>(second));
    QVERIFY(second != first);
    // The old panel goes only once the event loop turns: its editor may be mid-signal.
    QVERIFY(first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(second);

    inspector.inspect(nullptr);
    QCOMPARE(inspector.childWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);

    inspector.inspect(a);
    QPointer<QWidget> third = inspector.childWidget();
    inspector.clear();
    QCOMPARE(inspector.childWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!third);
}

// other takes the focus first, so the click produces a real focus-in. The click at x = 5 places
// the cursor. The select-all comes later, which is why QTRY is needed. focusText records the text
// as it was at focus-in.
void TestInspector::focusInSelectsAllAndRemembersText()
{
    Fixture object;
    object.setValue(42.0f);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit;
    auto *edit = new InfoFloatEdit(&object, "value");
    layout->addWidget(other);
    layout->addWidget(edit);
    QVERIFY(showActive(&window));
    QVERIFY(panelinput::focus(other));

    QSignalSpy focusIn(edit, &BaseLineEdit::focusIn);
    // A click gives the focus and places the cursor; the deferred select-all wins afterwards.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(focusIn.count(), 1);
    QCOMPARE(edit->focusText(), "42.0");
    QTRY_COMPARE(edit->selectedText(), "42.0");
}

// The box is fixed at 18 by 18 pixels. A click toggles it and writes the property, and an
// unchecked box has no icon. Emitting flagChanged checks the box again without calling the setter.
void TestInspector::checkBoxWritesClicksAndFollowsObject()
{
    Fixture object;
    object.setFlag(true);
    InfoCheckBox box(&object, "flag", &Fixture::flagChanged);
    QVERIFY(box.isChecked());
    QCOMPARE(box.size(), QSize(18, 18));

    box.show();
    QTest::mouseClick(&box, Qt::LeftButton);
    QVERIFY(!box.isChecked());
    QCOMPARE(object.flag(), false);
    QVERIFY(box.icon().isNull());

    const int writes = object.writes;
    emit object.flagChanged(true);
    QVERIFY(box.isChecked());
    QCOMPARE(object.writes, writes);
}

// Items are matched by identifier, not by position. After a reorder, the selection follows
// identifier 7 to its new index and takes its new label. When 7 disappears, nothing is selected
// and the property keeps 7. A later list holding identifier -1 must not be taken as matching an
// index of -1, which means nothing selected.
void TestInspector::dropdownKeepsSelectionAcrossUpdate()
{
    Fixture object;
    object.setBody(7);
    const InfoDropdown::Items bodies{{3, "a"}, {7, "b"}, {9, "c"}};
    InfoDropdown dropdown(&object, "body", bodies, &Fixture::bodiesChanged);
    QCOMPARE(dropdown.currentText(), "b");
    QCOMPARE(dropdown.width(), 150);
    QCOMPARE(dropdown.maxVisibleItems(), 10);

    const int writes = object.writes;
    // The selected body moves to another place in the list and a new one appears.
    emit object.bodiesChanged({{1, "z"}, {9, "c"}, {7, "b renamed"}});
    QCOMPARE(dropdown.count(), 3);
    QCOMPARE(dropdown.currentData().toInt(), 7);
    QCOMPARE(dropdown.currentText(), "b renamed");

    // The selected body is gone: nothing is current and the property keeps its value.
    dropdown.updateItems({{1, "z"}, {9, "c"}});
    QCOMPARE(dropdown.currentIndex(), -1);
    QCOMPARE(object.writes, writes);
    QCOMPARE(object.body(), 7);

    // With nothing current, a later list offering an identifier -1 must not pick it up.
    dropdown.updateItems({{-1, "none"}, {9, "c"}});
    QCOMPARE(dropdown.currentIndex(), -1);
}

// The fourth argument sets the width, 120 here; the default is 150. A value not among the items
// leaves nothing selected and is not overwritten. Choosing an item writes its identifier, while
// moving to index -1 writes nothing.
void TestInspector::dropdownWritesChosenIdentifier()
{
    Fixture object;
    object.setBody(42); // not among the items
    InfoDropdown dropdown(&object, "body", {{3, "a"}, {7, "b"}}, 120);
    QCOMPARE(dropdown.currentIndex(), -1);
    QCOMPARE(dropdown.width(), 120);
    QCOMPARE(object.body(), 42);

    dropdown.setCurrentIndex(1);
    QCOMPARE(object.body(), 7);
    dropdown.setCurrentIndex(-1);
    QCOMPARE(object.body(), 7);
}

// The stretch lets the panel keep only the width it needs. Collapsing hides the border, turns the
// arrow to the right and shrinks the content to 0. That change is not immediate, so the width is
// polled. Expanding restores the border, the left arrow and the width from before the collapse.
void TestInspector::sidePanelRemembersWidth()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->addStretch();
    auto *panel = new ExpandableWidget("FILES", &window, ExpandableWidget::Left);
    panel->content()->setMinimumWidth(200);
    layout->addWidget(panel);
    window.resize(600, 400);
    QVERIFY(showActive(&window));
    QTRY_VERIFY(panel->content()->width() >= 200);
    const int width = panel->content()->width();

    panel->toggleButton()->click();
    QVERIFY(!panel->isExpanded());
    QCOMPARE(panel->property("borderVisible").toBool(), false);
    QCOMPARE(panel->toggleButton()->arrowType(), Qt::RightArrow);
    QTRY_COMPARE(panel->content()->width(), 0);

    panel->toggleButton()->click();
    QVERIFY(panel->isExpanded());
    QVERIFY(panel->toggleButton()->isChecked());
    QCOMPARE(panel->property("borderVisible").toBool(), true);
    QCOMPARE(panel->toggleButton()->arrowType(), Qt::LeftArrow);
    QTRY_COMPARE(panel->content()->width(), width);
    QCOMPARE(panel->rememberedWidth(), width);

    // Collapsing twice must not lose the width to come back to.
    panel->setExpanded(false);
    panel->setExpanded(false);
    panel->setExpanded(true);
    QTRY_COMPARE(panel->content()->width(), width);
}

// When the inspector is folded before it is ever shown, its arrow points left and its content is 0
// wide at the first show. Since no wider width was ever remembered, expanding gives the narrowest
// row width.
void TestInspector::sidePanelCollapsedBeforeShow()
{
    // The main window folds the inspector right after building it, before anything is shown.
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->addStretch();
    auto *inspector = new Inspector("PROPERTIES", &window);
    layout->addWidget(inspector);
    inspector->setExpanded(false);
    QCOMPARE(inspector->toggleButton()->arrowType(), Qt::LeftArrow);
    window.resize(800, 400);
    QVERIFY(showActive(&window));
    QCOMPARE(inspector->content()->width(), 0);

    inspector->setExpanded(true);
    QTRY_COMPARE(inspector->content()->width(), Inspector::kNarrowestRows);
}

// The body's minimum and maximum heights are both pinned to contentHeight. Folding brings both to
// 0, and reopening brings them back; the maximum is polled because it does not change at once.
// Adding a row to a closed section opens it at once, with no polling, to the new content height.
void TestInspector::sectionFoldsToZeroAndBack()
{
    InfoSection section("Body");
    section.addRow("density:", new QLineEdit);
    section.addRowGroup({"x:", "y:"}, {new QLineEdit, new QLineEdit});
    section.show();
    const int open = section.contentHeight();
    QVERIFY(open > 0);
    QCOMPARE(section.body()->maximumHeight(), open);
    QCOMPARE(section.body()->minimumHeight(), open);

    section.header()->click();
    QVERIFY(!section.isOpen());
    QTRY_COMPARE(section.body()->maximumHeight(), 0);
    QCOMPARE(section.body()->minimumHeight(), 0);

    section.header()->click();
    QVERIFY(section.isOpen());
    QTRY_COMPARE(section.body()->maximumHeight(), open);
    QCOMPARE(section.body()->minimumHeight(), open);

    // Adding to a closed section opens it again at once.
    section.header()->click();
    QTRY_COMPARE(section.body()->maximumHeight(), 0);
    section.addRow("", new QLineEdit);
    QVERIFY(section.isOpen());
    QCOMPARE(section.body()->maximumHeight(), section.contentHeight());
}

// The body has margins of 6 at top and bottom, so an empty section is 12 high and one 20-pixel row
// gives 32. A nested section counts as its header plus its own content height, 6 + 30 + 6 = 42.
// With 6 of spacing between the two rows, the outer total is 6 + 20 + 6 + header + 42 + 6.
void TestInspector::sectionContentHeightCountsRows()
{
    InfoSection empty("Empty");
    QCOMPARE(empty.contentHeight(), 12); // just the body margins

    InfoSection outer("Outer");
    auto *row = new QLabel("row");
    row->setFixedHeight(20);
    outer.addWidget(row);
    QCOMPARE(outer.contentHeight(), 6 + 20 + 6);

    auto *inner = new InfoSection("Inner");
    auto *innerRow = new QLabel("inner row");
    innerRow->setFixedHeight(30);
    inner->addWidget(innerRow);
    QCOMPARE(inner->contentHeight(), 6 + 30 + 6);
    outer.addWidget(inner);
    const int innerHeader = inner->header()->sizeHint().height();
    QCOMPARE(outer.contentHeight(), 6 + 20 + 6 + innerHeader + 42 + 6);
    QCOMPARE(outer.body()->maximumHeight(), outer.contentHeight());
}

// Needs a full QApplication, since these tests create and show widgets.
QTEST_MAIN(TestInspector)
#include "tst_inspector.moc"
