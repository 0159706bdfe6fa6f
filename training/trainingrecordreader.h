#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

// Cuts the training child's record stream (a signed type byte, then float32 values in machine
// order: type 0 starts an episode, type 1 is a step) into records and keeps them.
//
// Bytes may arrive in any pieces; a record cut short waits for the next feed. Steps get global
// numbers in arrival order, and each episode begins at the number its first step will take, so
// an episode without steps is simply empty. Steps are stored in flat blocks together with the
// per-episode running sums of their rewards. Above the memory budget the oldest whole episodes
// are released, never the current one; the summary of every episode (first step, length and
// the return of each reward component) stays for good.
//
// Only types 0 and 1 exist. Anything else, or a step before any episode start, marks the stream
// corrupt: parsing stops for good and everything read before stays.
class TrainingRecordReader
{
public:
    static constexpr qint64 kDefaultMemoryBudget = qint64(1) << 30;

    struct Episode
    {
        qsizetype firstStep = 0;
        qsizetype length = 0;
    };

    // Lengths are in float values; the rewards are the last rewardCount values of a step.
    TrainingRecordReader(int startLength, int stepLength, int rewardCount,
                         qint64 memoryBudget = kDefaultMemoryBudget);
    ~TrainingRecordReader();
    TrainingRecordReader(const TrainingRecordReader &) = delete;
    TrainingRecordReader &operator=(const TrainingRecordReader &) = delete;

    void feed(QByteArrayView bytes);

    bool isCorrupt() const { return !m_error.isEmpty(); }
    // Bytes of a record not yet complete.
    qsizetype pendingBytes() const { return m_pending.size(); }
    QString error() const { return m_error; }

    int startLength() const { return m_startLength; }
    int stepLength() const { return m_stepLength; }
    int rewardCount() const { return m_rewardCount; }

    // Steps received so far; numbers run from 0 to stepCount() - 1.
    qsizetype stepCount() const { return m_stepCount; }
    // The oldest step still stored.
    qsizetype firstKeptStep() const { return m_firstKeptStep; }
    // The payload of step n (stepLength values), null when n is not stored.
    const float *step(qsizetype n) const;
    // The running sums of the rewards within step n's episode, up to and including step n.
    const float *cumulative(qsizetype n) const;

    int episodeCount() const { return int(m_episodes.size()); }
    int firstKeptEpisode() const { return m_firstKeptEpisode; }
    Episode episode(int e) const { return m_episodes[std::size_t(e)]; }
    // The episode's return per reward component (rewardCount values).
    const float *episodeReturns(int e) const
    {
        return m_returns.data() + std::size_t(e) * std::size_t(m_rewardCount);
    }
    // The episode's start record (startLength values), null once released.
    const float *startRecord(int e) const;
    // The episode step n belongs to: the last one that begins at or before n; -1 before any.
    int episodeOfStep(qsizetype n) const;

    // Bytes held for steps and start records.
    qint64 storedBytes() const { return m_storedBytes; }

private:
    void consume(signed char type, const char *payload);
    void addStart(const char *payload);
    void addStep(const char *payload);
    float *row(qsizetype n) const;
    void releaseOldEpisodes();

    const int m_startLength;
    const int m_stepLength;
    const int m_rewardCount;
    // A stored row: the step's values, then the running reward sums.
    const int m_rowLength;
    const qsizetype m_rowsPerBlock;
    const qint64 m_budget;
    qsizetype m_recordBytes[2];

    QByteArray m_pending;
    QString m_error;
    qint64 m_offset = 0; // stream position of the next byte fed

    std::deque<std::unique_ptr<float[]>> m_blocks;
    qsizetype m_firstBlock = 0; // global number of m_blocks.front()
    qsizetype m_stepCount = 0;
    qsizetype m_firstKeptStep = 0;

    std::vector<Episode> m_episodes;
    std::vector<float> m_returns;
    std::deque<std::vector<float>> m_starts; // from m_firstKeptEpisode on
    int m_firstKeptEpisode = 0;
    qint64 m_storedBytes = 0;
};
