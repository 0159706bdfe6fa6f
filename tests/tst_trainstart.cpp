// What the Train button trains and when it refuses: the scene behind a script tab, a script with
// unsaved changes, "Custom" without its file; and closing the window while a run trains.
#include "app/mainwindow.h"
#include "app/trainingstrip.h"
#include "app/trainingtarget.h"
#include "editor/view.h"
#include "scripteditor/scripteditor.h"
#include "tests/answeringprompts.h"
#include "tests/commandrun.h"
#include "tests/windowdesk.h"
#include "training/trainer.h"
#include "workspace/editortab.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Desk adds helpers on top of WindowDesk's window, dir, scenes, scripts, tabs and prompts. strip
// is taken from the window once, at construction.
struct Desk : WindowDesk
{
    TrainingStrip *strip = window.trainingStrip();

    // The example's file, copied to name in the temporary folder.
    QString copy(const QString &example, const QString &name)
    {
        const QString to = dir.filePath(name);
        QDir().mkpath(QFileInfo(to).absolutePath());
        const QDir examples(QStringLiteral(QORV_SOURCE_DIR "/examples"));
        // Returns an empty string when the copy fails, for example when the target already exists.
        // The mkpath above first makes subfolders such as "sub".
        return QFile::copy(examples.filePath(example), to) ? to : QString();
    }
    QToolButton *trainButton() const
    {
        // The button is matched by the end of its text, so anything before "Train" is allowed.
        for (QToolButton *button : strip->findChildren<QToolButton *>()) {
            if (button->text().endsWith(QLatin1String("Train")))
                return button;
        }
        return nullptr;
    }
    bool toolsEnabled() const
    {
        // The first action of the first toolbar found stands for the drawing tools, and an empty
        // toolbar counts as disabled.
        const QList<QAction *> tools = window.findChild<QToolBar *>()->actions();
        return !tools.isEmpty() && tools.constFirst()->isEnabled();
    }
    // The scene the Train button would train, or null when there is none.
    View *target() const { return window.findChild<TrainingTarget *>()->scene(); }
    void choose(const char *algorithm)
    {
        auto *box = strip->findChild<QComboBox *>(QStringLiteral("ComboBox"));
        // Algorithms are picked by their item data, such as "custom", not by the shown text.
        box->setCurrentIndex(box->findData(QLatin1String(algorithm)));
    }
    void useVenv()
    {
        strip->setInterpreter({QStringLiteral(QORV_VENV_PYTHON), QStringLiteral("3"), true});
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTrainStart : public QObject
{
    Q_OBJECT

private slots:
    void trainFollowsTheShownDocument();
    void customNeedsItsFile_data();
    void customNeedsItsFile();
    void unsavedScriptIsSavedFirst_data();
    void unsavedScriptIsSavedFirst();
    void closeAsksWhileTraining();
    void failingCheckRefusesTheStart();
};

void TestTrainStart::trainFollowsTheShownDocument()
{
    Desk d;
    const QString scene =
        d.copy(QStringLiteral("cartpole.envscn"), QStringLiteral("cartpole.envscn"));
    const QString script = d.copy(QStringLiteral("cartpole.py"), QStringLiteral("cartpole.py"));
    // Without the script beside it, this copy opens with none.
    const QString other =
        d.copy(QStringLiteral("cartpole.envscn"), QStringLiteral("sub/other.envscn"));
    // lone.py has no scene of its name beside it, so it belongs to no open scene.
    const QString lone = d.copy(QStringLiteral("pendulum.py"), QStringLiteral("lone.py"));

    // The welcome page: nothing to train or draw on.
    QVERIFY(!d.trainButton()->isEnabled());
    QVERIFY(!d.toolsEnabled());

    d.scenes->openWorkspaceFromPath(scene);
    auto *cartpole = dynamic_cast<View *>(d.scenes->current());
    QVERIFY(cartpole);
    QVERIFY(d.trainButton()->isEnabled());
    QVERIFY(d.toolsEnabled());
    d.scenes->openWorkspaceFromPath(other);
    auto *otherView = dynamic_cast<View *>(d.scenes->current());
    // Opening a second scene makes a new view and leaves cartpole open.
    QVERIFY(otherView && otherView != cartpole);

    // A script tab trains the scene the script belongs to, though another was shown last.
    d.scripts->openWorkspaceFromPath(script);
    QVERIFY(d.scripts->current());
    QVERIFY(d.trainButton()->isEnabled());
    QCOMPARE(d.target(), cartpole);
    QCOMPARE(d.trainButton()->toolTip(), QStringLiteral("Train cartpole.envscn"));
    // Drawing tools follow the current tab rather than the training target: they are off on a
    // script tab even though a scene is still targeted.
    QVERIFY(!d.toolsEnabled());

    // A script of no open scene trains the scene shown last.
    d.scripts->openWorkspaceFromPath(lone);
    // Because lone.py belongs to no scene, the target falls back to other.envscn, the scene shown
    // last, rather than cartpole.
    QCOMPARE(d.target(), otherView);
    QCOMPARE(d.trainButton()->toolTip(), QStringLiteral("Train other.envscn"));

    // With no scene open there is nothing to train.
    d.tabs->setCurrentWidget(cartpole);
    d.tabs->closeCurrentTab();
    d.tabs->setCurrentWidget(otherView);
    d.tabs->closeCurrentTab();
    // Closing both scene tabs leaves the script tabs open, which shows that a script alone gives
    // nothing to train.
    QVERIFY(d.scripts->current());
    QVERIFY(!d.target());
    QVERIFY(!d.trainButton()->isEnabled());
}

// Custom lacks its file in two ways: no file is chosen, or the chosen path (gone.py, never
// created) does not exist.
void TestTrainStart::customNeedsItsFile_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("says");
    QTest::newRow("none chosen") << false << "none is chosen";
    QTest::newRow("file gone") << true << "does not exist";
}

void TestTrainStart::customNeedsItsFile()
{
    QFETCH(bool, chosen);
    QFETCH(QString, says);
    Desk d;
    d.scenes->openWorkspaceFromPath(
        d.copy(QStringLiteral("cartpole.envscn"), QStringLiteral("cartpole.envscn")));
    d.useVenv();
    d.choose("custom");
    if (chosen)
        d.strip->setTrainingFile(d.dir.filePath(QStringLiteral("gone.py")));

    // The refusal is immediate. No start is in progress, no loading window or Trainer exists, and
    // exactly one warning is shown, naming the reason.
    d.strip->startTraining();
    QVERIFY(!d.strip->isStarting());
    QVERIFY(!d.window.currentLoadingWindow());
    QVERIFY(!d.window.findChild<Trainer *>());
    QCOMPARE(d.prompts.warnings.size(), 1);
    QVERIFY2(d.prompts.warnings.constFirst().contains(says),
             qPrintable(d.prompts.warnings.constFirst()));
}

void TestTrainStart::unsavedScriptIsSavedFirst_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("keeps the edit unsaved") << false;
    QTest::newRow("saves and trains") << true;
}

void TestTrainStart::unsavedScriptIsSavedFirst()
{
    QFETCH(bool, save);
    Desk d;
    const QString scene =
        d.copy(QStringLiteral("cartpole.envscn"), QStringLiteral("cartpole.envscn"));
    const QString script = d.copy(QStringLiteral("cartpole.py"), QStringLiteral("cartpole.py"));
    const QByteArray saved = readAll(script);
    d.scenes->openWorkspaceFromPath(scene);
    auto *view = dynamic_cast<View *>(d.scenes->current());
    d.scripts->openWorkspaceFromPath(script);
    auto *editor = dynamic_cast<ScriptEditor *>(d.scripts->current());
    QVERIFY(view && editor);
    editor->insertAt(QStringLiteral("# tuned\n"), 0, 0);
    QVERIFY(d.tabs->currentTabInfo().modified);
    d.tabs->setCurrentWidget(view);
    d.useVenv();

    // The one confirm answer decides the outcome. False leaves the edit unsaved and the start
    // refused. True writes "# tuned\n" before the old contents and lets the start proceed.
    d.prompts.confirmAnswers = {save};
    d.strip->startTraining();
    QCOMPARE(d.prompts.asked.size(), 1);
    QVERIFY2(d.prompts.asked.constFirst().contains(QLatin1String("\"cartpole.py\"")),
             qPrintable(d.prompts.asked.constFirst()));
    QCOMPARE(d.strip->isStarting(), save);
    QCOMPARE(d.tabs->tabInfo(d.tabs->indexOf(editor)).modified, !save);
    QCOMPARE(readAll(script), save ? QByteArray("# tuned\n") + saved : saved);
    // Ends the start begun in the saving row before the desk is destroyed.
    d.strip->cancelStart();
}

void TestTrainStart::closeAsksWhileTraining()
{
    // The test needs a real training process, so it is skipped when the venv interpreter is
    // absent.
    if (!QFileInfo::exists(QStringLiteral(QORV_VENV_PYTHON)))
        QSKIP("no .venv");
    Desk d;
    d.scenes->openWorkspaceFromPath(
        d.copy(QStringLiteral("cartpole.envscn"), QStringLiteral("cartpole.envscn")));
    d.useVenv();
    d.strip->startTraining();
    // The check before training comes first; the run starts once it passes.
    QTRY_VERIFY_WITH_TIMEOUT(d.window.findChild<Trainer *>(), 60000);
    // QPointer turns null once the Trainer is destroyed, which the last checks rely on.
    QPointer<Trainer> run = d.window.findChild<Trainer *>();
    QVERIFY(run && run->isRunning());
    // The process id is kept because run is gone by the time the process itself is checked.
    const qint64 pid = run->processId();

    // Cancel keeps the window and the run.
    d.prompts.confirmAnswers = {false};
    QVERIFY(!d.window.close());
    QVERIFY(d.window.isVisible());
    QVERIFY(run && run->isRunning());
    QCOMPARE(d.prompts.asked.size(), 1);
    const QString asked = d.prompts.asked.constFirst();
    // The question names the run by its save file's base name followed by ": ", and mentions steps
    // and saving.
    QVERIFY2(asked.contains(QFileInfo(run->savePath()).completeBaseName() + QStringLiteral(": "))
                 && asked.contains(QLatin1String(" steps"))
                 && asked.contains(QLatin1String("saved")),
             qPrintable(asked));

    d.prompts.confirmAnswers = {true};
    // Confirming closes the window, destroys the Trainer and ends its process.
    QVERIFY(d.window.close());
    QVERIFY(!run);
    QVERIFY(!commandrun::isRunning(pid));
}

void TestTrainStart::failingCheckRefusesTheStart()
{
    Desk d;
    const QString scene =
        d.copy(QStringLiteral("cartpole.envscn"), QStringLiteral("cartpole.envscn"));
    // The example's script is replaced by one whose step reports an infinite reward, which the
    // check before training catches.
    QFile script(d.dir.filePath(QStringLiteral("cartpole.py")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("class CartPole(BaseEnv):\n    def step(self, action, step_num):\n"
                 "        reward(float('inf'))\n");
    script.close();
    d.scenes->openWorkspaceFromPath(scene);
    d.useVenv();
    // The failure's box is modal: it is read and closed as it comes.
    QTimer boxes;
    connect(&boxes, &QTimer::timeout, this, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    boxes.start(100);
    // The spy exists before startTraining so the signal cannot be missed. The signal's first
    // argument is the failure message.
    QSignalSpy failed(d.strip, &TrainingStrip::startFailed);
    d.strip->startTraining();
    QVERIFY(failed.wait(60000));
    const QString message = failed.first().first().toString();
    QVERIFY2(message.contains(QLatin1String("the first step's reward is inf")),
             qPrintable(message));
    QVERIFY(!d.strip->isStarting());
    QVERIFY(!d.window.findChild<Trainer *>());
    // A failed check leaves nothing behind: no start in progress, no Trainer, and no runs folder.
    QVERIFY(!QDir(d.dir.filePath(QStringLiteral("runs"))).exists());
}

QTEST_MAIN(TestTrainStart)
#include "tst_trainstart.moc"
