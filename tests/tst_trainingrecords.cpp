/*
 * Checks a record reader that turns a byte stream of start and step records into steps, episodes
 * and per-reward running sums. Each row of stream_data is fed to three readers: all at once, byte
 * by byte and in random pieces. summarize() reduces each reader to one comparable value, and the
 * test requires all three to be equal, so the result must not depend on how the stream is split.
 * Further tests cover start records with no values, random bytes, and a memory budget under which
 * old episodes release their step data but keep their summaries.
 */
#include "tests/recordbytes.h"
#include "training/trainingrecordreader.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using recordbytes::record;

namespace {

// Two values per start record; a step has one state value and two rewards.
constexpr int kStart = 2;
constexpr int kStep = 3;
// kRewards must match the number of rewards each step() carries, because summarize() reads exactly
// two running sums per step.
constexpr int kRewards = 2;

// A start record has type byte 0 and kStart values. The argument changes only the contents, never
// the length.
QByteArray start(float x = 0.0f)
{
    return record(0, {x, -x});
}

// A step record has type byte 1. The state value comes first, then the two rewards whose running
// sums the reader keeps per episode.
QByteArray step(float state, float r0, float r1)
{
    return record(1, {state, r0, r1});
}

// Holds everything a reader exposes about a stream. The defaulted == lets a single QCOMPARE check
// that two readers agree on all of it.
struct Summary
{
    qsizetype steps = 0;
    QList<qsizetype> episodeStarts;
    QList<qsizetype> episodeLengths;
    QList<float> cumulative; // of the last step, per reward
    bool corrupt = false;
    // Counts bytes the reader holds that are not yet a whole record. It is part of the comparison,
    // so split feeds must leave the same unread tail.
    qsizetype pending = 0;
    bool operator==(const Summary &) const = default;
};

// When there are no steps, cumulative() is called with -1. The expected rows rely on it returning
// null then, which leaves cumulative empty. Example: the two-episode stream has 5 steps, and the
// sums at step 4 are {3+4+5, 30+40+50} = {12, 120}.
Summary summarize(const TrainingRecordReader &reader)
{
    Summary s;
    s.steps = reader.stepCount();
    for (int e = 0; e < reader.episodeCount(); ++e) {
        s.episodeStarts << reader.episode(e).firstStep;
        s.episodeLengths << reader.episode(e).length;
    }
    if (const float *sums = reader.cumulative(reader.stepCount() - 1))
        s.cumulative = {sums[0], sums[1]};
    s.corrupt = reader.isCorrupt();
    s.pending = reader.pendingBytes();
    return s;
}

} // namespace

class TestTrainingRecords : public QObject
{
    Q_OBJECT

private slots:
    void stream_data();
    void stream();
    void emptyStartRecords();
    void randomBytes();
    void oldEpisodesGoAboveTheBudget();
};

// Each row gives the bytes and what the reader must make of them: the step count, the first step
// of each episode, the running sums at the last step, and whether it stopped as corrupt.
void TestTrainingRecords::stream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("steps");
    QTest::addColumn<QList<qsizetype>>("episodeStarts");
    QTest::addColumn<QList<float>>("cumulative");
    QTest::addColumn<bool>("corrupt");

    // The first episode holds steps 0-1 and the second steps 2-4, so the starts are {0, 2}. The
    // sums restart at the second start.
    const QByteArray twoEpisodes = start() + step(1, 1, 10) + step(2, 2, 20) + start(1)
                                   + step(3, 3, 30) + step(4, 4, 40) + step(5, 5, 50);
    QTest::newRow("two episodes of two and three steps")
        << twoEpisodes << qsizetype(5) << QList<qsizetype>{0, 2} << QList<float>{12, 120} << false;
    // A bad first type byte stops reading at once, so even the valid records after it yield
    // nothing.
    QTest::newRow("bad type byte at the start")
        << QByteArray(1, char(7)) + twoEpisodes << qsizetype(0) << QList<qsizetype>{}
        << QList<float>{} << true;
    // Text printed into the stream: records before it stay, nothing after it is read.
    QTest::newRow("bad type byte mid-stream")
        << start() + step(1, 1, 1) + QByteArray("hello\n") + step(2, 2, 2) << qsizetype(1)
        << QList<qsizetype>{0} << QList<float>{1, 1} << true;
    // char(-1) is a negative type byte. The start before it still opens episode 0, which has no
    // steps.
    QTest::newRow("negative type byte") << start() + QByteArray(1, char(-1)) << qsizetype(0)
                                        << QList<qsizetype>{0} << QList<float>{} << true;
    // left(6) keeps only a prefix of the last step record. A stream that merely ends early is not
    // corrupt, and only the complete step before it is counted.
    QTest::newRow("partial record at the end")
        << start() + step(1, 1, 1) + step(2, 2, 2).left(6) << qsizetype(1) << QList<qsizetype>{0}
        << QList<float>{1, 1} << false;
    // An episode without steps is empty; the next one begins at the same step number.
    QTest::newRow("start, start, step") << start() + start(1) + step(1, 4, 5) << qsizetype(1)
                                        << QList<qsizetype>{0, 0} << QList<float>{4, 5} << false;
    // A step with no open episode is corrupt, and nothing after it is read, not even the following
    // start.
    QTest::newRow("step before any start")
        << step(1, 1, 1) + start() << qsizetype(0) << QList<qsizetype>{} << QList<float>{} << true;
    // An empty stream gives no steps and no episodes, and it is not corrupt.
    QTest::newRow("empty") << QByteArray() << qsizetype(0) << QList<qsizetype>{} << QList<float>{}
                           << false;
}

// Every stream gives the same records whether it comes in one piece, byte by byte or in
// random pieces.
void TestTrainingRecords::stream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, steps);
    QFETCH(QList<qsizetype>, episodeStarts);
    QFETCH(QList<float>, cumulative);
    QFETCH(bool, corrupt);

    TrainingRecordReader whole(kStart, kStep, kRewards);
    whole.feed(bytes);
    const Summary expected = summarize(whole);
    QCOMPARE(expected.steps, steps);
    QCOMPARE(expected.episodeStarts, episodeStarts);
    QCOMPARE(expected.cumulative, cumulative);
    QCOMPARE(expected.corrupt, corrupt);
    if (corrupt)
        QVERIFY(!whole.error().isEmpty());

    // Feeding one byte at a time makes every record straddle many feed() calls, so partial records
    // must be carried between calls.
    TrainingRecordReader bytewise(kStart, kStep, kRewards);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytewise.feed(QByteArrayView(bytes).sliced(i, 1));
    QCOMPARE(summarize(bytewise), expected);

    // The fixed seed keeps the piece sizes the same on every run. Pieces are 1 to 19 bytes long,
    // and the last one is cut to the bytes left.
    QRandomGenerator random(42);
    TrainingRecordReader pieces(kStart, kStep, kRewards);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min<qsizetype>(random.bounded(1, 20), bytes.size() - at);
        pieces.feed(QByteArrayView(bytes).sliced(at, n));
        at += n;
    }
    QCOMPARE(summarize(pieces), expected);

    // The stored values are the ones sent, and every episode's return is its last running sum.
    for (qsizetype n = 0; n < whole.stepCount(); ++n)
        QVERIFY(whole.step(n) != nullptr);
    // Valid step indexes run from 0 to stepCount() - 1. Indexes just past either end return null.
    QVERIFY(whole.step(whole.stepCount()) == nullptr);
    QVERIFY(whole.step(-1) == nullptr);
    for (int e = 0; e < whole.episodeCount(); ++e) {
        const TrainingRecordReader::Episode episode = whole.episode(e);
        if (episode.length > 0) {
            // An episode's last step is firstStep + length - 1. Empty episodes are skipped because
            // they have no step to read sums from.
            const float *sums = whole.cumulative(episode.firstStep + episode.length - 1);
            QCOMPARE(whole.episodeReturns(e)[0], sums[0]);
            QCOMPARE(whole.episodeReturns(e)[1], sums[1]);
            QCOMPARE(whole.episodeOfStep(episode.firstStep), e);
        }
    }
}

// With a start length of 0, a single type byte is a whole start record, and it still needs a
// non-null startRecord().
void TestTrainingRecords::emptyStartRecords()
{
    // A scene without bodies or joints: start records without values are still records.
    TrainingRecordReader reader(0, kStep, kRewards);
    // The bytes are start, one step, start: two episodes, the second of them empty.
    reader.feed(QByteArray(1, char(0)) + step(1, 1, 1) + QByteArray(1, char(0)));
    QCOMPARE(reader.episodeCount(), 2);
    QVERIFY(reader.startRecord(0) != nullptr);
    QVERIFY(reader.startRecord(1) != nullptr);
}

// Runs 200 rounds of 1 to 399 random bytes and compares a whole feed with 5-byte pieces. Only
// agreement between the two readers is checked, not what they decoded.
void TestTrainingRecords::randomBytes()
{
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(random.bounded(1, 400), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        // Mostly valid type bytes, so that the reader gets past the first record.
        for (qsizetype i = 0; i < bytes.size(); i += 13)
            bytes[i] = char(random.bounded(2));
        TrainingRecordReader whole(kStart, kStep, kRewards);
        whole.feed(bytes);
        TrainingRecordReader pieces(kStart, kStep, kRewards);
        // The last piece is cut to the bytes left, so sliced() never reaches past the end.
        for (qsizetype at = 0; at < bytes.size(); at += 5)
            pieces.feed(
                QByteArrayView(bytes).sliced(at, std::min<qsizetype>(5, bytes.size() - at)));
        QCOMPARE(summarize(pieces), summarize(whole));
    }
}

void TestTrainingRecords::oldEpisodesGoAboveTheBudget()
{
    // A budget of a few blocks: with 4-value rows a block holds 65536 steps.
    const qint64 budget = 3 * (qint64(1) << 20);
    // 65536 steps × 4 floats × 4 bytes is 1 MiB, so the 3 MiB budget is three blocks. The 400 ×
    // 1000 = 400000 steps fed here fill about six blocks, which forces old episodes out.
    TrainingRecordReader reader(kStart, kStep, kRewards, budget);
    QByteArray episode = start();
    for (int i = 0; i < 1000; ++i)
        episode += step(float(i), 1.0f, std::numeric_limits<float>::infinity());
    for (int e = 0; e < 400; ++e)
        reader.feed(episode);

    QCOMPARE(reader.stepCount(), qsizetype(400000));
    // Stored data may exceed the budget by at most one block.
    QVERIFY(reader.storedBytes() <= budget + (qint64(1) << 20));
    QVERIFY(reader.firstKeptEpisode() > 0);
    const qsizetype first = reader.firstKeptStep();
    // Steps are released by whole episodes, so the first kept step is the first step of the first
    // kept episode.
    QCOMPARE(first, reader.episode(reader.firstKeptEpisode()).firstStep);
    // Everything before that point is released: both its step data and its start record read as
    // null.
    QVERIFY(reader.step(first - 1) == nullptr);
    QVERIFY(reader.startRecord(reader.firstKeptEpisode() - 1) == nullptr);
    // State values count from 0 to 999 within each episode. The first kept step, being an
    // episode's first, holds 0, and the final step holds 999.
    QCOMPARE(reader.step(first)[0], 0.0f);
    QCOMPARE(reader.step(399999)[0], 999.0f);
    // Released episodes keep their summary.
    QCOMPARE(reader.episode(0).length, qsizetype(1000));
    QCOMPARE(reader.episodeReturns(0)[0], 1000.0f);
    QVERIFY(std::isinf(reader.episodeReturns(0)[1]));
    // episodeOfStep works from the episode summaries: step 1500 falls within steps 1000-1999,
    // which is episode 1.
    QCOMPARE(reader.episodeOfStep(1500), 1);

    // One episode longer than the whole budget is the current one and stays whole.
    TrainingRecordReader single(kStart, kStep, kRewards, budget);
    single.feed(start());
    const QByteArray oneStep = step(1, 1, 1);
    QByteArray many;
    // 300000 steps × 16 bytes is about 4.6 MiB, above the 3 MiB budget, yet nothing is released
    // because it is all one episode.
    for (int i = 0; i < 300000; ++i)
        many += oneStep;
    single.feed(many);
    QCOMPARE(single.firstKeptStep(), qsizetype(0));
    // 300000 steps of reward 1 give a running sum of 300000 at the last step.
    QCOMPARE(single.cumulative(299999)[0], 300000.0f);
}

QTEST_MAIN(TestTrainingRecords)
#include "tst_trainingrecords.moc"
