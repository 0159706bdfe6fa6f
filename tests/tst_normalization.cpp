// Observation and reward normalisation: the statistics saved beside every model a run saves,
// and applied where the model is used again (resuming, playing), in the generated cart-pole
// trained by the venv's Python.
#include "tests/exampleexport.h"
#include "training/playprogram.h"
#include "training/trainer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace exampleexport;

namespace {

// Path of the Python interpreter, given at build time by the `QORV_VENV_PYTHON` macro.
const QString kPython = QStringLiteral(QORV_VENV_PYTHON);

// What the statistics file holds of the observations, read by the Python that wrote it.
QJsonObject statisticsIn(const QString &path)
{
    // Runs a one-off Python script that unpickles the statistics file, passed as `sys.argv[1]`,
    // and prints the observation mean, variance and count with the clip and epsilon as one JSON
    // object.
    QProcess python;
    python.start(kPython,
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, pickle, sys\n"
                                 "s = pickle.load(open(sys.argv[1], 'rb'))\n"
                                 "print(json.dumps({'mean': s.obs_rms.mean.tolist(), "
                                 "'var': s.obs_rms.var.tolist(), 'count': s.obs_rms.count, "
                                 "'clip': s.clip_obs, 'epsilon': s.epsilon}))"),
                  path});
    // Waits at most two minutes; a timeout or a non-zero exit gives an empty object, whose missing
    // keys read as 0 or empty lists, so later checks fail instead of passing.
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Any non-number item becomes 0; a non-array value gives an empty list.
QList<double> numbers(const QJsonValue &value)
{
    QList<double> list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toDouble());
    return list;
}

// The first observation of environment 0 as running statistics (mean, var, count) make it,
// once updated with the first observations of every environment, as a reset does when
// training.
QList<double> normalised(const QJsonObject &statistics, const QJsonArray &raw)
{
    // Missing keys give empty lists or 0, and an empty mean gives an empty result, which `near`
    // never accepts.
    const QList<double> mean = numbers(statistics.value(QStringLiteral("mean")));
    const QList<double> var = numbers(statistics.value(QStringLiteral("var")));
    const double count = statistics.value(QStringLiteral("count")).toDouble();
    const double clip = statistics.value(QStringLiteral("clip")).toDouble();
    const double epsilon = statistics.value(QStringLiteral("epsilon")).toDouble();
    // One row of `raw` per environment, so `n` is the batch size of the reset.
    const double n = raw.size();
    QList<double> result;
    // Merges the stored (mean, var, count) with the batch's population mean and variance, then
    // scales environment 0's value. For example count 4, mean 0, var 1 and values 1 and 3: batch
    // mean 2, batch variance 1, delta 2, total 6, new mean 0.667, new variance (4 + 2 + 16·2/6)/6
    // = 1.889; the value 1 becomes 0.333/√1.889 ≈ 0.243 before clipping.
    for (qsizetype i = 0; i < mean.size(); ++i) {
        double batchMean = 0;
        for (const QJsonValue &row : raw)
            batchMean += row.toArray().at(i).toDouble() / n;
        double batchVar = 0;
        for (const QJsonValue &row : raw)
            batchVar += std::pow(row.toArray().at(i).toDouble() - batchMean, 2) / n;
        const double delta = batchMean - mean[i];
        const double total = count + n;
        const double newMean = mean[i] + delta * n / total;
        const double newVar =
            (var[i] * count + batchVar * n + delta * delta * count * n / total) / total;
        const double x = raw.first().toArray().at(i).toDouble();
        // Clipped to [-clip, clip], as the stored `clip` demands.
        result.append(std::clamp((x - newMean) / std::sqrt(newVar + epsilon), -clip, clip));
    }
    return result;
}

// True when every pair differs by at most 1e-4, scaled by |b| once |b| exceeds 1; lists of
// different size, or empty ones, never match, so a failed read cannot pass.
bool near(const QList<double> &a, const QList<double> &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (std::abs(a[i] - b[i]) > 1e-4 * std::max(1.0, std::abs(b[i])))
            return false;
    }
    return true;
}

} // namespace

class TestNormalization : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statisticsFollowTheModel();

private:
    // Builds a Trainer on the exported module without starting it; a non-empty `program` replaces
    // the program the options would give.
    std::unique_ptr<Trainer> run(const QString &algorithm, const trainingprogram::Options &options,
                                 const QString &program = QString());

    Export m_export;
    QTemporaryDir m_dir;
};

void TestNormalization::initTestCase()
{
    // Runs once before the test: exports the cartpole example, and any failure text stops every
    // test.
    Scene scene;
    QVERIFY(readExample(scene, QStringLiteral("cartpole")));
    m_export = exportScene(scene);
    QVERIFY2(m_export.failure.isEmpty(), qPrintable(m_export.failure));
}

std::unique_ptr<Trainer> TestNormalization::run(const QString &algorithm,
                                                const trainingprogram::Options &options,
                                                const QString &program)
{
    auto run = std::make_unique<Trainer>(kPython, m_export.module, recordLayoutOf(m_export.meta),
                                         algorithm, QString());
    run->setOpensWindow(false);
    run->setOptions(options);
    if (!program.isEmpty())
        run->setProgram(program);
    return run;
}

void TestNormalization::statisticsFollowTheModel()
{
    // With 2 environments and `n_steps` 64 each rollout is 128 steps, so 256 steps give 2
    // rollouts; evaluation and checkpoint intervals of 128 then fire at 128 and 256, which is why
    // 2 evaluations and two checkpoints are expected.
    trainingprogram::Options options;
    options.steps = 256;
    options.seed = 5;
    options.environments = 2;
    options.runFolder = m_dir.filePath(QStringLiteral("first"));
    options.modelPath = m_dir.filePath(QStringLiteral("first.zip"));
    options.evaluationInterval = 128;
    options.evaluationEpisodes = 2;
    options.checkpointInterval = 128;
    options.hyperparameters = {
        {QStringLiteral("n_steps"), 64},
        {QStringLiteral("normalize"),
         QJsonObject{{QStringLiteral("norm_obs"), true}, {QStringLiteral("norm_reward"), true}}},
    };
    const std::unique_ptr<Trainer> first = run(QStringLiteral("ppo"), options);
    // The spy is attached before `start()` so `ended` cannot be missed; each wait allows five
    // minutes.
    QSignalSpy firstEnded(first.get(), &Trainer::ended);
    first->start();
    QVERIFY(firstEnded.wait(300000));
    QVERIFY2(first->endText() == QLatin1String("Training finished"),
             qPrintable(first->errorTail()));
    // Evaluated through the synced statistics, on returns left as they are.
    QCOMPARE(first->evaluations().size(), 2);

    // Beside the final model and every checkpoint, named after it.
    const QDir folder(options.runFolder);
    // Named after the model path: "first.zip" gives "first.vecnormalize.pkl" in the same folder.
    const QString statistics = m_dir.filePath(QStringLiteral("first.vecnormalize.pkl"));
    QVERIFY(QFileInfo::exists(statistics));
    for (const char *checkpoint : {"model_128_steps", "model_256_steps"}) {
        const QString base = folder.filePath(QStringLiteral("checkpoints/") + checkpoint);
        QVERIFY(QFileInfo::exists(base + QStringLiteral(".zip")));
        QVERIFY2(QFileInfo::exists(base + QStringLiteral(".vecnormalize.pkl")), checkpoint);
    }

    // Resumed, the model first sees its observation through the saved statistics, which go on
    // learning; even though this run does not ask for normalisation.
    trainingprogram::Options resume;
    resume.steps = 128;
    resume.seed = 6;
    resume.environments = 2;
    resume.resumeFrom = options.modelPath;
    const std::unique_ptr<Trainer> resumed = run(QStringLiteral("ppo"), resume);
    QJsonObject firstObservation;
    QString loaded;
    // Connected before `start()` so the markers from the first reset are caught.
    connect(resumed.get(), &Trainer::markerRead, this,
            [&](const QByteArray &name, const QJsonObject &payload) {
                if (name == "FIRST_OBSERVATION")
                    firstObservation = payload;
                if (name == "NORMALIZATION")
                    loaded = payload.value(QStringLiteral("loaded")).toString();
            });
    QSignalSpy resumedEnded(resumed.get(), &Trainer::ended);
    resumed->start();
    QVERIFY(resumedEnded.wait(300000));
    QVERIFY2(resumed->endText() == QLatin1String("Training finished"),
             qPrintable(resumed->errorTail()));
    // The resumed run reports loading the first run's statistics file.
    QCOMPARE(loaded, statistics);
    const QJsonObject saved = statisticsIn(statistics);
    // A count above 256 shows the file holds at least the first run's 256 steps of observations.
    QVERIFY(saved.value(QStringLiteral("count")).toDouble() > 256);
    const QJsonArray raw = firstObservation.value(QStringLiteral("raw")).toArray();
    // One raw observation per environment.
    QCOMPARE(raw.size(), 2);
    const QList<double> seen = numbers(firstObservation.value(QStringLiteral("seen")));
    // What the model saw must equal the raw observation scaled by the saved statistics once they
    // take in the reset batch.
    QVERIFY(near(seen, normalised(saved, raw)));
    // Fresh statistics would have made something else of it.
    QJsonArray zeros;
    QJsonArray ones;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        zeros.append(0.0);
        ones.append(1.0);
    }
    // Starting statistics: mean 0, variance 1 and a count of 1e-4, so the batch alone would set
    // them; `seen` must differ from what they give.
    const QJsonObject fresh{{QStringLiteral("mean"), zeros},
                            {QStringLiteral("var"), ones},
                            {QStringLiteral("count"), 1e-4},
                            {QStringLiteral("clip"), saved.value(QStringLiteral("clip"))},
                            {QStringLiteral("epsilon"), saved.value(QStringLiteral("epsilon"))}};
    QVERIFY(!near(seen, normalised(fresh, raw)));

    // Played, the model sees the scene through the same statistics.
    playprogram::Settings play;
    play.model = options.modelPath;
    play.seed = 1;
    // The play program is composed from the module and the settings; no training options are
    // needed.
    const std::unique_ptr<Trainer> player =
        run(QStringLiteral("play"), {}, playprogram::compose(m_export.module, play));
    QJsonObject playing;
    int episodes = 0;
    connect(player.get(), &Trainer::markerRead, this,
            [&](const QByteArray &name, const QJsonObject &payload) {
                if (name == "PLAYING")
                    playing = payload;
                // Adds 1 for each EPISODE marker, 0 for any other.
                episodes += name == "EPISODE";
            });
    QSignalSpy playerEnded(player.get(), &Trainer::ended);
    player->start();
    QVERIFY(playerEnded.wait(300000));
    // Play is judged by `outcome()` rather than by the end text that training reports.
    QVERIFY2(player->outcome() == RunOutcome::Finished, qPrintable(player->errorTail()));
    // The player names the same statistics file the training runs used.
    QCOMPARE(playing.value(QStringLiteral("statistics")).toString(), statistics);
    // Exactly one episode is played.
    QCOMPARE(episodes, 1);
}

QTEST_MAIN(TestNormalization)
#include "tst_normalization.moc"
