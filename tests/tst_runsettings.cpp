// The run settings: the dialog's checks, and runs of the Train button that follow them (the
// example cart-pole trained for a few hundred steps by the venv's Python).
#include "app/mainwindow.h"
#include "app/runsettingsdialog.h"
#include "app/trainingstrip.h"
#include "tests/answeringprompts.h"
#include "training/evaluationchart.h"
#include "training/runfile.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Writes "model" unless other bytes are given. Returns an empty string when the file cannot be
// written in full.
QString writeFile(const QString &path, const QByteArray &bytes = "model")
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// The dialog tests build RunSettingsDialog directly. Only trainFollowsTheSettings runs real
// training, through the main window's training strip.
class TestRunSettings : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreChecked_data();
    void fieldsAreChecked();
    void environmentsFollowTheAlgorithm();
    void customAlgorithmClearsResume();
    void trainFollowsTheSettings();
};

void TestRunSettings::fieldsAreChecked_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("seed");
    // "existing", "missing" or empty.
    QTest::addColumn<QString>("resume");
    // Empty when the settings are taken.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<qint64>("takenSeed");

    // A seed must fit an unsigned 32-bit value: 0 to 4294967295.
    const QString seedProblem = QStringLiteral("Seed: a whole number from 0 to 4294967295");
    // A takenSeed of -1 stands for no seed, that is, a random seed.
    QTest::newRow("no seed: random") << "ppo"
                                     << ""
                                     << ""
                                     << "" << qint64(-1);
    QTest::newRow("seed 0") << "ppo"
                            << "0"
                            << ""
                            << "" << qint64(0);
    QTest::newRow("largest seed") << "sac"
                                  << "4294967295"
                                  << ""
                                  << "" << qint64(4294967295LL);
    // Spaces around the digits are ignored.
    QTest::newRow("seed among spaces") << "ppo"
                                       << " 7 "
                                       << ""
                                       << "" << qint64(7);
    QTest::newRow("negative seed") << "ppo"
                                   << "-1"
                                   << "" << seedProblem << qint64(-1);
    QTest::newRow("seed too large") << "ppo"
                                    << "4294967296"
                                    << "" << seedProblem << qint64(-1);
    QTest::newRow("seed with a fraction") << "ppo"
                                          << "3.5"
                                          << "" << seedProblem << qint64(-1);
    QTest::newRow("seed not a number") << "custom"
                                       << "abc"
                                       << "" << seedProblem << qint64(-1);
    // "existing" writes model.zip before the dialog opens; "missing" names the same path without
    // creating it.
    QTest::newRow("resume ppo") << "ppo"
                                << ""
                                << "existing"
                                << "" << qint64(-1);
    QTest::newRow("resume sac, seeded") << "sac"
                                        << "12"
                                        << "existing"
                                        << "" << qint64(12);
    QTest::newRow("resume a missing model") << "ppo"
                                            << ""
                                            << "missing"
                                            << "does not exist" << qint64(-1);
    // Resuming is refused for the custom algorithm even when the model file exists.
    QTest::newRow("resume with a training file")
        << "custom"
        << ""
        << "existing"
        << "only PPO and SAC continue a saved model" << qint64(-1);
}

void TestRunSettings::fieldsAreChecked()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, seed);
    QFETCH(QString, resume);
    QFETCH(QString, problem);
    QFETCH(qint64, takenSeed);

    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("model.zip"));
    if (resume == QLatin1String("existing"))
        QVERIFY(!writeFile(model).isEmpty());
    trainingprogram::Options given = trainingprogram::defaults();
    // The given seed must show in the edit before the test replaces it.
    given.seed = 99;
    RunSettingsDialog dialog(given, algorithm);
    QCOMPARE(dialog.seedEdit()->text(), QStringLiteral("99"));
    dialog.seedEdit()->setText(seed);
    dialog.resumeEdit()->setText(resume.isEmpty() ? QString() : model);
    // accept() on bad input leaves the dialog unaccepted and shows the problem label; good input
    // accepts and hides it.
    dialog.accept();

    QCOMPARE(dialog.result() == QDialog::Accepted, problem.isEmpty());
    QCOMPARE(dialog.problemLabel()->isVisibleTo(&dialog), !problem.isEmpty());
    if (!problem.isEmpty()) {
        QVERIFY2(dialog.problemLabel()->text().contains(problem),
                 qPrintable(dialog.problemLabel()->text()));
        return;
    }
    const trainingprogram::Options taken = dialog.options();
    QCOMPARE(taken.seed, takenSeed);
    QCOMPARE(taken.resumeFrom, resume.isEmpty() ? QString() : model);
    // Fields the dialog was not asked to change must come back as they were given.
    QCOMPARE(taken.evaluationInterval, given.evaluationInterval);
    QCOMPARE(taken.checkpointInterval, given.checkpointInterval);
}

void TestRunSettings::environmentsFollowTheAlgorithm()
{
    const trainingprogram::Options defaults = trainingprogram::defaults();
    // The box shows the algorithm's own default, 8 for PPO and 1 otherwise. options().environments
    // stays 0, which stands for following that default.
    for (const auto &[algorithm, count] : {std::pair{"ppo", 8}, {"sac", 1}, {"custom", 1}}) {
        RunSettingsDialog dialog(defaults, QString::fromLatin1(algorithm));
        QCOMPARE(dialog.environmentsBox()->value(), count);
        QCOMPARE(dialog.options().environments, 0);
    }

    RunSettingsDialog dialog(defaults, QStringLiteral("ppo"));
    // A number typed by the user is kept, even the default's own.
    dialog.environmentsBox()->setValue(4);
    QCOMPARE(dialog.options().environments, 4);
    // Stepping from 4 by 4 reaches 8, PPO's default, yet 8 is kept as a chosen number rather than
    // turning back to 0.
    dialog.environmentsBox()->stepBy(4);
    QCOMPARE(dialog.options().environments, 8);
    QToolButton *followDefault = dialog.environmentsDefaultButton();
    QVERIFY(followDefault->isEnabled());
    // The follow-default button resets the count to 0 and disables itself until a number is chosen
    // again.
    followDefault->click();
    QCOMPARE(dialog.options().environments, 0);
    QVERIFY(!followDefault->isEnabled());

    // A chosen number comes back as chosen.
    trainingprogram::Options chosen = defaults;
    chosen.environments = 3;
    chosen.subprocesses = true;
    RunSettingsDialog again(chosen, QStringLiteral("sac"));
    QCOMPARE(again.environmentsBox()->value(), 3);
    QCOMPARE(again.options().environments, 3);
    QVERIFY(again.subprocessBox()->isChecked());
}

void TestRunSettings::customAlgorithmClearsResume()
{
    QTemporaryDir dir;
    MainWindow window;
    trainingprogram::Options options = window.trainingStrip()->options();
    options.resumeFrom = writeFile(dir.filePath(QStringLiteral("model.zip")));
    window.trainingStrip()->setOptions(options);
    auto *algorithms = window.findChild<QComboBox *>(QStringLiteral("ComboBox"));
    QVERIFY(algorithms);
    // Algorithms are picked by their item data. Switching to SAC keeps the model to resume from.
    algorithms->setCurrentIndex(algorithms->findData(QStringLiteral("sac")));
    QCOMPARE(window.trainingStrip()->options().resumeFrom, options.resumeFrom);
    algorithms->setCurrentIndex(algorithms->findData(QStringLiteral("custom")));
    QCOMPARE(window.trainingStrip()->algorithm(), QStringLiteral("custom"));
    // The custom algorithm cannot continue a saved model, so the strip drops the path.
    QVERIFY(window.trainingStrip()->options().resumeFrom.isEmpty());
}

void TestRunSettings::trainFollowsTheSettings()
{
    QTemporaryDir dir;
    const QDir examples(QStringLiteral(QORV_SOURCE_DIR "/examples"));
    // The example scene and script are copied so that the run folder and records are written
    // inside the temporary folder.
    for (const char *name : {"cartpole.envscn", "cartpole.py"})
        QVERIFY(
            QFile::copy(examples.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name))));

    AnsweringPrompts prompts;
    MainWindow window;
    window.setPrompts(&prompts);
    // The prompt answers the folder question asked by openDir with the temporary folder.
    prompts.paths.append(dir.path());
    window.findChild<Explorer *>()->openDir();
    auto *scenes = window.findChild<SceneManager *>();
    scenes->openWorkspaceFromPath(dir.filePath(QStringLiteral("cartpole.envscn")));
    QVERIFY(scenes->currentView());
    window.trainingStrip()->setInterpreter(
        {QStringLiteral(QORV_VENV_PYTHON), QStringLiteral("3"), true});

    // The settings go through the dialog as a user gives them.
    QString seen;
    // editRunSettings blocks in the dialog's own event loop. This zero-delay timer fires inside
    // that loop, fills the dialog, and accepts it.
    QTimer::singleShot(0, this, [&seen] {
        auto *dialog = qobject_cast<RunSettingsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Read before any change: the box shows "8", PPO's default, while the count still follows
        // the algorithm.
        seen = dialog->environmentsBox()->text();
        dialog->stepsBox()->setValue(256);
        dialog->environmentsBox()->setValue(2);
        // Worker processes: their records and markers must not reach the editor's streams.
        dialog->subprocessBox()->setChecked(true);
        dialog->seedEdit()->setText(QStringLiteral("7"));
        dialog->evaluationIntervalBox()->setValue(128);
        dialog->evaluationEpisodesBox()->setValue(2);
        dialog->checkpointIntervalBox()->setValue(128);
        dialog->accept();
    });
    window.trainingStrip()->editRunSettings();
    QCOMPARE(seen, QStringLiteral("8"));
    QCOMPARE(window.trainingStrip()->options().seed, qint64(7));

    // A failed start would wait on its message box: it is closed and reported instead.
    QString failure;
    QTimer boxes;
    // Every 200 ms any modal box is closed, and its last label's text, or "a dialog", is kept as
    // the failure to report.
    connect(&boxes, &QTimer::timeout, this, [&failure] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            failure = box->findChildren<QLabel *>().isEmpty()
                          ? QStringLiteral("a dialog")
                          : box->findChildren<QLabel *>().constLast()->text();
            box->close();
        }
    });
    boxes.start(200);

    window.trainingStrip()->startTraining();
    // Waits up to 60 s for the trainer to appear as a child of the window, or for a box to report
    // a failure.
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<Trainer *>() || !failure.isEmpty(), 60000);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QPointer<Trainer> run = window.findChild<Trainer *>();
    const trainingprogram::Options options = run->options();
    QCOMPARE(options.steps, qint64(256));
    QCOMPARE(options.environments, 2);
    QVERIFY(options.subprocesses);
    QCOMPARE(options.seed, qint64(7));
    QCOMPARE(options.evaluationEpisodes, 2);
    // The run's folder and model lie beside its saved records in the workspace's runs folder.
    const QString runPath = run->savePath();
    QCOMPARE(QFileInfo(runPath).absolutePath(),
             QDir(dir.filePath(QStringLiteral("runs"))).absolutePath());
    // For a save path of runs/X.envrun, the run folder is runs/X and the model is runs/X.zip.
    const QString base = runPath.left(runPath.lastIndexOf(QLatin1Char('.')));
    QCOMPARE(options.runFolder, base);
    QCOMPARE(options.modelPath, base + QStringLiteral(".zip"));

    // The saved run's header holds the settings.
    QFile saved(runPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    runfile::RunInfo info;
    QString error;
    QVERIFY2(runfile::readHeader(saved, &info, &error), qPrintable(error));
    QCOMPARE(info.settings.value(QStringLiteral("seed")).toInteger(), 7);
    QCOMPARE(info.settings.value(QStringLiteral("environments")).toInt(), 2);
    saved.close();

    QSignalSpy ended(run.data(), &Trainer::ended);
    // Waits up to 240 s for the run to end, for a failure box, or for the trainer to be deleted,
    // which the QPointer shows.
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() || !failure.isEmpty() || !run, 240000);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(run);
    QCOMPARE(run->endText(), QStringLiteral("Training finished"));
    QVERIFY(QFileInfo(options.modelPath).isFile());
    QFile settingsFile(QDir(base).filePath(QStringLiteral("settings.json")));
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QJsonObject settings = QJsonDocument::fromJson(settingsFile.readAll()).object();
    QCOMPARE(settings.value(QStringLiteral("seed")).toInteger(), 7);
    QCOMPARE(settings.value(QStringLiteral("environments")).toInt(), 2);
    // With a checkpoint interval of 128 over 256 steps, at least one checkpoint archive must
    // exist.
    QVERIFY(!QDir(QDir(base).filePath(QStringLiteral("checkpoints")))
                 .entryList({QStringLiteral("*.zip")})
                 .isEmpty());

    // Environment 0 recorded each of its steps; the evaluations came through.
    QCOMPARE(run->records().stepCount(), qsizetype(128));
    QVERIFY(!run->records().isCorrupt());
    // An evaluation interval of 128 over 256 steps gives two evaluations, the last one at step
    // 256.
    QCOMPARE(run->evaluations().size(), qsizetype(2));
    QCOMPARE(run->evaluations().constLast().step, qint64(256));
    // Its window shows them and the settings.
    TrainingWindow *shown = run->window();
    QVERIFY(shown);
    QVERIFY(shown->evaluationChart()->isVisibleTo(shown));
    QCOMPARE(shown->evaluationChart()->meanSeries()->count(), run->evaluations().size());
    QVERIFY(shown->evaluationLabel()->text().startsWith(QStringLiteral("Evaluation at step")));
    QCOMPARE(shown->settingsLabel()->text(),
             QStringLiteral("PPO · 2 environments in separate processes · seed 7 · 1 thread"));
    // Stopped here so the box-closing timer does not outlive the checks.
    boxes.stop();
}

QTEST_MAIN(TestRunSettings)
#include "tst_runsettings.moc"
