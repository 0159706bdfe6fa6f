// Runs with several environments, fixed seeds and monitoring: the generated cart-pole trained
// by the built-in algorithms in the venv's Python.

#include "tests/exampleexport.h"
#include "training/trainer.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace exampleexport;

// Every test trains the cart-pole exported once in initTestCase and shares that export.
class TestTrainingScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void environmentZeroRecords_data();
    void environmentZeroRecords();
    void sameSeedSameSteps();
    void monitoredRunResumes();

private:
    // Trains the cart-pole with the built-in algorithm to its end.
    std::unique_ptr<Trainer> train(const QString &algorithm,
                                   const trainingprogram::Options &options);

    // Filled by initTestCase. Every test reads it, so all of them depend on that export having
    // succeeded.
    Export m_export;
    // Holds the run folders and model files of all tests. It is removed along with the test
    // object.
    QTemporaryDir m_dir;
};

void TestTrainingScale::initTestCase()
{
    Scene scene;
    QVERIFY(readExample(scene, QStringLiteral("cartpole")));
    m_export = exportScene(scene);
    QVERIFY2(m_export.failure.isEmpty(), qPrintable(m_export.failure));
}

// Waits up to five minutes. A run that does not end only logs a warning and the trainer is still
// returned, so callers check endText().
std::unique_ptr<Trainer> TestTrainingScale::train(const QString &algorithm,
                                                  const trainingprogram::Options &options)
{
    auto run = std::make_unique<Trainer>(QStringLiteral(QORV_VENV_PYTHON), m_export.module,
                                         recordLayoutOf(m_export.meta), algorithm, QString());
    run->setOpensWindow(false);
    run->setOptions(options);
    // The spy is created before start() so that an early end is not missed.
    QSignalSpy ended(run.get(), &Trainer::ended);
    run->start();
    if (!ended.wait(300000))
        qWarning("the run did not end");
    return run;
}

// Each row gives the algorithm, the number of environments, whether they run in worker processes,
// and the total step budget.
void TestTrainingScale::environmentZeroRecords_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("environments");
    QTest::addColumn<bool>("subprocesses");
    QTest::addColumn<qint64>("steps");
    QTest::newRow("ppo, 4 in process") << QStringLiteral("ppo") << 4 << false << qint64(256);
    QTest::newRow("ppo, 2 worker processes") << QStringLiteral("ppo") << 2 << true << qint64(256);
    QTest::newRow("sac, 2 in process") << QStringLiteral("sac") << 2 << false << qint64(200);
}

void TestTrainingScale::environmentZeroRecords()
{
    QFETCH(QString, algorithm);
    QFETCH(int, environments);
    QFETCH(bool, subprocesses);
    QFETCH(qint64, steps);
    trainingprogram::Options options;
    options.steps = steps;
    options.seed = 1;
    options.environments = environments;
    options.subprocesses = subprocesses;
    const std::unique_ptr<Trainer> run = train(algorithm, options);
    QVERIFY2(run->endText() == QLatin1String("Training finished"), qPrintable(run->errorTail()));
    // settings() must report the environment count that was requested.
    QCOMPARE(run->settings().value(QStringLiteral("environments")).toInt(), environments);

    // The environments step together and only environment 0 writes: its share of the budget,
    // one whole episode after another, each start followed by its steps.
    const TrainingRecordReader &records = run->records();
    QVERIFY2(!records.isCorrupt(), qPrintable(records.error()));
    QCOMPARE(records.pendingBytes(), qsizetype(0));
    // Only environment 0 records, so the expected counts are 256 / 4 = 64, 256 / 2 = 128 and 200 /
    // 2 = 100.
    QCOMPARE(records.stepCount(), qsizetype(steps / environments));
    // next is where the following episode must begin, so episodes must cover the steps with no
    // gaps and no overlap.
    qsizetype next = 0;
    for (int e = 0; e < records.episodeCount(); ++e) {
        const TrainingRecordReader::Episode episode = records.episode(e);
        QCOMPARE(episode.firstStep, next);
        // Only the last episode may be empty: a start with no steps after it before training
        // stopped.
        QVERIFY(episode.length > 0 || e == records.episodeCount() - 1);
        // The cart-pole pays a point a step: a return is its episode's length.
        float sum = 0;
        for (int i = 0; i < records.rewardCount(); ++i)
            sum += records.episodeReturns(e)[i];
        // Summing every reward column gives the episode's total, whichever component books the
        // point.
        QCOMPARE(sum, float(episode.length));
        next += episode.length;
    }
    // Taken together, the episodes must account for every recorded step.
    QCOMPARE(next, records.stepCount());
}

// Runs PPO three times for 512 steps with 4 environments. The two runs with seed 7 must record
// identical steps, and the run with seed 8 must differ somewhere.
void TestTrainingScale::sameSeedSameSteps()
{
    trainingprogram::Options options;
    options.steps = 512;
    options.seed = 7;
    options.environments = 4;
    const std::unique_ptr<Trainer> first = train(QStringLiteral("ppo"), options);
    const std::unique_ptr<Trainer> second = train(QStringLiteral("ppo"), options);
    options.seed = 8;
    const std::unique_ptr<Trainer> other = train(QStringLiteral("ppo"), options);
    // 512 / 4 = 128 steps each, all from environment 0. Equal counts also keep the memcmp below
    // within b's steps.
    for (const Trainer *run : {first.get(), second.get(), other.get()})
        QCOMPARE(run->records().stepCount(), qsizetype(128));

    // States, actions and rewards of every recorded step, bit for bit.
    const auto same = [](const Trainer *a, const Trainer *b) {
        const TrainingRecordReader &x = a->records();
        for (qsizetype n = 0; n < x.stepCount(); ++n) {
            // memcmp compares the raw floats of stepLength() values, so agreement must be exact,
            // with no tolerance.
            if (std::memcmp(x.step(n), b->records().step(n), sizeof(float) * x.stepLength()))
                return false;
        }
        return true;
    };
    QVERIFY(same(first.get(), second.get()));
    QVERIFY(!same(first.get(), other.get()));
}

// Trains 1024 steps with monitoring, then checks the run folder's TensorBoard events, evaluation
// file, checkpoints, model and settings.json. It then resumes from the last checkpoint for 512
// more steps in a second folder.
void TestTrainingScale::monitoredRunResumes()
{
    trainingprogram::Options options;
    options.steps = 1024;
    options.seed = 3;
    options.environments = 2;
    options.runFolder = m_dir.filePath(QStringLiteral("first"));
    options.modelPath = m_dir.filePath(QStringLiteral("first.zip"));
    // With 1024 steps and intervals of 512, evaluations and checkpoints fall at steps 512 and
    // 1024: two of each.
    options.evaluationInterval = 512;
    options.evaluationEpisodes = 2;
    options.checkpointInterval = 512;
    const std::unique_ptr<Trainer> run = train(QStringLiteral("ppo"), options);
    QVERIFY2(run->endText() == QLatin1String("Training finished"), qPrintable(run->errorTail()));

    const QDir folder(options.runFolder);
    QDirIterator events(folder.filePath(QStringLiteral("tensorboard")),
                        {QStringLiteral("events.out.tfevents.*")}, QDir::Files,
                        QDirIterator::Subdirectories);
    // At least one event file, anywhere under the tensorboard folder, must exist and be non-empty.
    QVERIFY(events.hasNext());
    QVERIFY(QFileInfo(events.next()).size() > 0);
    QCOMPARE(run->evaluations().size(), 2);
    QCOMPARE(run->evaluations().first().step, qint64(512));
    QCOMPARE(run->evaluations().first().episodes, 2);
    QVERIFY(run->evaluations().first().mean > 0);
    QVERIFY(folder.exists(QStringLiteral("evaluations.npz")));
    // Checkpoint names carry the step count, so model_1024_steps.zip is the final checkpoint.
    const QString checkpoint = folder.filePath(QStringLiteral("checkpoints/model_1024_steps.zip"));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("checkpoints/model_512_steps.zip"))));
    QVERIFY(QFileInfo::exists(checkpoint));
    QVERIFY(QFileInfo::exists(options.modelPath));

    // The settings that make the run again, with the versions of what ran it.
    QFile settingsFile(folder.filePath(QStringLiteral("settings.json")));
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QJsonObject settings = QJsonDocument::fromJson(settingsFile.readAll()).object();
    QCOMPARE(settings.value(QStringLiteral("seed")).toInt(), 3);
    QCOMPARE(settings.value(QStringLiteral("environments")).toInt(), 2);
    // threads reads 1 even though these options never set it.
    QCOMPARE(settings.value(QStringLiteral("threads")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("algorithm")).toString(), QStringLiteral("ppo"));
    QVERIFY(settings.value(QStringLiteral("packages"))
                .toObject()
                .value(QStringLiteral("stable-baselines3"))
                .isString());

    // Resuming continues the step count: its checkpoints are named after the steps in all.
    trainingprogram::Options resume = options;
    resume.steps = 512;
    resume.resumeFrom = checkpoint;
    // The resumed run gets its own folder and no model path, and an evaluation interval of 0 turns
    // evaluation off.
    resume.runFolder = m_dir.filePath(QStringLiteral("second"));
    resume.modelPath.clear();
    resume.evaluationInterval = 0;
    const std::unique_ptr<Trainer> resumed = train(QStringLiteral("ppo"), resume);
    QVERIFY2(resumed->endText() == QLatin1String("Training finished"),
             qPrintable(resumed->errorTail()));
    // The resumed run starts from step 1024, so its 512 new steps end at 1536, as the checkpoint
    // name shows.
    QCOMPARE(resumed->resumedStep(), qint64(1024));
    QVERIFY(QFileInfo::exists(
        QDir(resume.runFolder).filePath(QStringLiteral("checkpoints/model_1536_steps.zip"))));
    QVERIFY(resumed->evaluations().isEmpty());
}

QTEST_MAIN(TestTrainingScale)
#include "tst_trainingscale.moc"
