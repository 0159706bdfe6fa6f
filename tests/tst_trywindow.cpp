// The try window driven as a user drives it: keys, modes, recording, closing.

#include "commandrun.h"
#include "exampleexport.h"
#include "scene/scene.h"
#include "training/savedrun.h"
#include "training/trainer.h"
#include "training/tryactionpanel.h"
#include "training/trywindow.h"

#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

// These tests show real widgets and wait for a try child, so they need a display and the venv
// interpreter.
class TestTryWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keysPushToTheBounds();
    void keyReachesTheChild();
    void modesGiveTheirActions_data();
    void modesGiveTheirActions();
    void recordingReplays();
    void closingEndsTheChild();

private:
    // A shown window on the example cart-pole whose child is ready.
    TryWindow *open(const QString &runsFolder = QString());

    // The scene is read once in initTestCase and shared by every window. Each TryWindow gets its
    // address, so the scene must outlive them all.
    Scene m_scene;
};

void TestTryWindow::initTestCase()
{
    QVERIFY(exampleexport::readExample(m_scene, QStringLiteral("cartpole")));
}

TryWindow *TestTryWindow::open(const QString &runsFolder)
{
    // The caller owns the window. The result is nullptr if the first resetDone does not come
    // within 60 s.
    auto *window = new TryWindow(&m_scene, QStringLiteral(QORV_VENV_PYTHON),
                                 QStringLiteral("cartpole.envscn"), runsFolder);
    // The window is paused before it is shown, so steps come only from singleStep and the step
    // counts stay exact. closingEndsTheChild calls play() when it wants steps.
    window->pause();
    window->show();
    QSignalSpy reset(window->session(), &TrySession::resetDone);
    if (!reset.wait(60000)) {
        delete window;
        return nullptr;
    }
    return window;
}

void TestTryWindow::keysPushToTheBounds()
{
    TryActionPanel panel;
    // a and b span -1..1 and the script action spans 0..4. The test expects each value to start at
    // the middle of its range, so the third starts at (0 + 4) / 2 = 2.
    panel.setActions({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("script 0")},
                     {-1, -1, 0}, {1, 1, 4}, {{-10, 10}, {0, 5}});
    QCOMPARE(panel.values(), (QList<double>{0, 0, 2}));
    QCOMPARE(panel.keysOf(0), (QPair<int, int>(Qt::Key_Left, Qt::Key_Right)));
    QCOMPARE(panel.keysOf(2), (QPair<int, int>(Qt::Key_A, Qt::Key_D)));
    // Each press drives its action to a bound: Right takes a to 1, Down takes b to -1 and D takes
    // the third action to 4. press returns true only for a bound key, and P is not bound.
    QVERIFY(panel.press(Qt::Key_Right));
    QVERIFY(panel.press(Qt::Key_Down));
    QVERIFY(panel.press(Qt::Key_D));
    QCOMPARE(panel.values(), (QList<double>{1, -1, 4}));
    // The other key of a pair is let go while its partner holds the value.
    QVERIFY(panel.release(Qt::Key_Up));
    QCOMPARE(panel.values()[1], -1.0);
    QVERIFY(panel.release(Qt::Key_Down));
    QCOMPARE(panel.values()[1], 0.0);
    // A slider moved by hand is what a released key returns to.
    panel.slider(0)->setValue(TryActionPanel::kSteps / 4);
    QVERIFY(panel.release(Qt::Key_Right));
    QCOMPARE(panel.values()[0], 0.5);
    QVERIFY(!panel.press(Qt::Key_P));
    // releaseAll leaves the hand-set 0.5 in a, b at 0 and the third action at 2.
    panel.releaseAll();
    QCOMPARE(panel.values(), (QList<double>{0.5, 0, 2}));
}

void TestTryWindow::keyReachesTheChild()
{
    std::unique_ptr<TryWindow> window(open());
    QVERIFY(window);
    QTest::keyPress(window.get(), Qt::Key_Right);
    QCOMPARE(window->nextAction(), QList<double>{1.0});
    window->singleStep();
    const TrainingRecordReader &records = window->session()->records();
    const int action = window->session()->layout().actionOffset();
    // Records arrive after the step, so the count is polled.
    QTRY_COMPARE(records.stepCount(), qsizetype(1));
    QCOMPARE(records.step(0)[action], 1.0f);
    QTest::keyRelease(window.get(), Qt::Key_Right);
    QTest::keyPress(window.get(), Qt::Key_Left);
    // The next singleStep is given only after the session stops waiting on the previous step.
    QTRY_VERIFY(!window->session()->waiting());
    window->singleStep();
    QTRY_COMPARE(records.stepCount(), qsizetype(2));
    QCOMPARE(records.step(1)[action], -1.0f);
    // The window losing the keyboard lets every key go: its release would never come here.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(window->nextAction(), QList<double>{0.0});
}

void TestTryWindow::modesGiveTheirActions_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("zero") << int(TryWindow::Mode::Zero);
    QTest::newRow("random") << int(TryWindow::Mode::Random);
}

void TestTryWindow::modesGiveTheirActions()
{
    QFETCH(int, mode);
    std::unique_ptr<TryWindow> window(open());
    QVERIFY(window);
    QTest::keyPress(window.get(), Qt::Key_Right);
    window->setMode(TryWindow::Mode(mode));
    QSet<double> seen;
    for (int i = 0; i < 20; ++i) {
        const double value = window->nextAction().value(0);
        QVERIFY(value >= -1.0 && value <= 1.0);
        seen.insert(value);
    }
    // Zero mode ignores the held Right key and gives 0 every time. Random mode must spread over
    // more than 10 distinct values in 20 draws, each within -1..1.
    if (TryWindow::Mode(mode) == TryWindow::Mode::Zero)
        QCOMPARE(seen, QSet<double>{0.0});
    else
        QVERIFY(seen.size() > 10);
}

void TestTryWindow::recordingReplays()
{
    QTemporaryDir dir;
    std::unique_ptr<TryWindow> window(open(dir.path()));
    QVERIFY(window);
    // One step is taken before recording, so the session's records hold a step that the recording
    // must not contain.
    window->singleStep();
    QTRY_VERIFY(!window->session()->waiting());
    window->setRecording(true);
    QVERIFY(window->session()->isRecording());
    const QString path = window->session()->recordingPath();
    QTRY_VERIFY(!window->session()->waiting());
    QTest::keyPress(window.get(), Qt::Key_Left);
    for (int i = 0; i < 3; ++i) {
        window->singleStep();
        QTRY_VERIFY(!window->session()->waiting());
    }
    // The session holds four steps: one from before recording and three from during it.
    QTRY_COMPARE(window->session()->records().stepCount(), qsizetype(4));
    window->setRecording(false);

    // The file holds the episode begun for it, from its start, with the actions.
    QString error;
    std::unique_ptr<Trainer> run(openSavedRun(path, &error));
    QVERIFY2(run, qPrintable(error));
    run->setOpensWindow(false);
    QCOMPARE(run->records().episodeCount(), 1);
    // The saved run has one episode of three steps, begun when recording began, and step 2 carries
    // the Left key's -1.
    QCOMPARE(run->records().stepCount(), qsizetype(3));
    QCOMPARE(run->records().step(2)[run->layout().actionOffset()], -1.0f);
}

void TestTryWindow::closingEndsTheChild()
{
    // A QPointer is used because close is expected to delete the window, and QTRY waits until it
    // is null.
    QPointer<TryWindow> window = open();
    QVERIFY(window);
    window->play();
    QTRY_VERIFY(window->session()->records().stepCount() > 2);
    const qint64 pid = window->session()->processId();
    const QString folder = window->session()->programFolder();
    QVERIFY(pid > 0);
    window->close();
    QTRY_VERIFY(!window);
    QVERIFY(!commandrun::isRunning(pid));
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_MAIN(TestTryWindow)
#include "tst_trywindow.moc"
