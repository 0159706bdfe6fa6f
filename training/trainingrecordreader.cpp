/*
 * Implements the record reader. feed() splits arriving bytes into whole records, joins a record
 * cut across calls through m_pending, and hands each record to consume(), which dispatches to
 * addStart or addStep. Steps are written into fixed-size float blocks held in a deque, with each
 * row followed by its running reward sums, and row() addresses them by global step number. Starts
 * and blocks add to m_storedBytes, and releaseOldEpisodes drops old start records and whole
 * leading blocks once that exceeds the budget. The accessors then return null for anything
 * released.
 */
#include "training/trainingrecordreader.h"

#include <algorithm>
#include <cstring>

namespace {

// About a mebibyte per block: large enough to make allocation rare, small enough that releasing
// old episodes gives memory back in useful pieces.
constexpr qsizetype kBlockBytes = qsizetype(1) << 20;

} // namespace

// rewardCount is clamped into 0 to stepLength because rewards are the tail of a step, and a row
// holds at least one float so the block division never divides by zero. With 10 step values and 2
// rewards, a row is 12 floats (48 bytes), a block holds 1,048,576 / 48 = 21,845 rows, and a step
// record takes 1 + 40 = 41 bytes.
TrainingRecordReader::TrainingRecordReader(int startLength, int stepLength, int rewardCount,
                                           qint64 memoryBudget)
    : m_startLength(std::max(0, startLength))
    , m_stepLength(std::max(0, stepLength))
    , m_rewardCount(std::clamp(rewardCount, 0, m_stepLength))
    , m_rowLength(std::max(1, m_stepLength + m_rewardCount))
    , m_rowsPerBlock(
          std::max<qsizetype>(1, kBlockBytes / qsizetype(sizeof(float) * std::size_t(m_rowLength))))
    , m_budget(memoryBudget)
    , m_recordBytes{1 + 4 * qsizetype(m_startLength), 1 + 4 * qsizetype(m_stepLength)}
{}

TrainingRecordReader::~TrainingRecordReader() = default;

void TrainingRecordReader::feed(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    // Once corrupt, the reader ignores all further input.
    if (isCorrupt() || left == 0)
        return;

    // The type byte of a pending record was checked when it arrived.
    if (!m_pending.isEmpty()) {
        // The type was tested before the record was kept, so it is 0 or 1 here.
        const auto type = static_cast<signed char>(m_pending[0]);
        // Only what completes the record is taken: with 41-byte steps, 30 pending and 100
        // arriving, it takes 11 and leaves 89 for the loop below.
        const qsizetype take = std::min(m_recordBytes[type] - m_pending.size(), left);
        m_pending.append(p, take);
        p += take;
        left -= take;
        m_offset += take;
        if (m_pending.size() < m_recordBytes[type])
            return;
        // m_pending is emptied before consume so the next partial record starts fresh.
        const QByteArray record = std::exchange(m_pending, QByteArray());
        consume(type, record.constData() + 1);
        if (isCorrupt())
            return;
    }

    while (left > 0) {
        const auto type = static_cast<signed char>(*p);
        if (type != 0 && type != 1) {
            m_error =
                QStringLiteral("unknown record type %1 at byte %2").arg(int(type)).arg(m_offset);
            return;
        }
        const qsizetype length = m_recordBytes[type];
        // The cut record is kept whole, type byte included, and the offset still moves past it.
        if (left < length) {
            m_pending = QByteArray(p, left);
            m_offset += left;
            return;
        }
        consume(type, p + 1);
        if (isCorrupt())
            return;
        p += length;
        left -= length;
        m_offset += length;
    }
}

void TrainingRecordReader::consume(signed char type, const char *payload)
{
    if (type == 0)
        addStart(payload);
    else
        addStep(payload);
}

void TrainingRecordReader::addStart(const char *payload)
{
    // The episode begins at the current step count, so it stays empty until its first step
    // arrives; its return slots start as zeros.
    m_episodes.push_back({m_stepCount, 0});
    m_returns.resize(m_returns.size() + std::size_t(m_rewardCount), 0.0f);
    std::vector<float> &values = m_starts.emplace_back(std::size_t(m_startLength));
    if (m_startLength > 0)
        std::memcpy(values.data(), payload, sizeof(float) * std::size_t(m_startLength));
    m_storedBytes += qint64(sizeof(float)) * m_startLength;
    // The new episode is now the last one, which release never drops.
    releaseOldEpisodes();
}

void TrainingRecordReader::addStep(const char *payload)
{
    if (m_episodes.empty()) {
        m_error = QStringLiteral("a step before any episode start at byte %1").arg(m_offset);
        return;
    }
    const qsizetype n = m_stepCount;
    // A block is allocated when step n lies beyond the blocks held: with 21,845 rows per block and
    // first block 0, step 21,845 needs a second block.
    if (n - m_firstBlock * m_rowsPerBlock >= qsizetype(m_blocks.size()) * m_rowsPerBlock) {
        m_blocks.emplace_back(new float[std::size_t(m_rowsPerBlock) * std::size_t(m_rowLength)]);
        m_storedBytes += qint64(sizeof(float)) * m_rowsPerBlock * m_rowLength;
    }
    float *values = row(n);
    if (m_stepLength > 0)
        std::memcpy(values, payload, sizeof(float) * std::size_t(m_stepLength));

    Episode &episode = m_episodes.back();
    const float *rewards = values + (m_stepLength - m_rewardCount);
    float *sums = values + m_stepLength;
    // Sums continue from the previous row only within the episode. That row is still stored, since
    // release never reaches past the first step of the episode under way.
    const float *previous = episode.length > 0 ? row(n - 1) + m_stepLength : nullptr;
    for (int i = 0; i < m_rewardCount; ++i)
        sums[i] = previous ? previous[i] + rewards[i] : rewards[i];
    // The episode's return is its running sum so far, overwritten on each step.
    if (m_rewardCount > 0)
        std::memcpy(m_returns.data() + m_returns.size() - std::size_t(m_rewardCount), sums,
                    sizeof(float) * std::size_t(m_rewardCount));
    ++episode.length;
    ++m_stepCount;
    // Release is tried only on a step whose row opens a block.
    if (m_storedBytes > m_budget && n % m_rowsPerBlock == 0)
        releaseOldEpisodes();
}

float *TrainingRecordReader::row(qsizetype n) const
{
    // Step n lies in global block n / rowsPerBlock, shifted by the blocks already released: with
    // 21,845 rows, step 50,000 is row 6,310 of global block 2.
    const qsizetype block = n / m_rowsPerBlock - m_firstBlock;
    return m_blocks[std::size_t(block)].get() + (n % m_rowsPerBlock) * m_rowLength;
}

void TrainingRecordReader::releaseOldEpisodes()
{
    const int last = int(m_episodes.size()) - 1;
    // It stops at the last episode, so the one under way is kept even above the budget; the
    // summaries in m_episodes and m_returns are never dropped.
    while (m_storedBytes > m_budget && m_firstKeptEpisode < last) {
        ++m_firstKeptEpisode;
        m_starts.pop_front();
        m_storedBytes -= qint64(sizeof(float)) * m_startLength;
        m_firstKeptStep = m_episodes[std::size_t(m_firstKeptEpisode)].firstStep;
        // Only blocks that lie wholly before the first kept step can go.
        while (!m_blocks.empty() && (m_firstBlock + 1) * m_rowsPerBlock <= m_firstKeptStep) {
            m_blocks.pop_front();
            ++m_firstBlock;
            m_storedBytes -= qint64(sizeof(float)) * m_rowsPerBlock * m_rowLength;
        }
    }
}

const float *TrainingRecordReader::step(qsizetype n) const
{
    // Steps before the first kept one have been released.
    if (n < m_firstKeptStep || n >= m_stepCount)
        return nullptr;
    return row(n);
}

const float *TrainingRecordReader::cumulative(qsizetype n) const
{
    const float *values = step(n);
    return values ? values + m_stepLength : nullptr;
}

const float *TrainingRecordReader::startRecord(int e) const
{
    if (e < m_firstKeptEpisode || e >= episodeCount())
        return nullptr;
    // A kept record is never null, also when it holds no values (a scene without bodies).
    static const float kNoValues = 0.0f;
    const std::vector<float> &values = m_starts[std::size_t(e - m_firstKeptEpisode)];
    return values.empty() ? &kNoValues : values.data();
}

int TrainingRecordReader::episodeOfStep(qsizetype n) const
{
    // The last episode that begins at or before n; among empty episodes at the same number
    // that is the one whose steps follow.
    const auto after =
        std::upper_bound(m_episodes.begin(), m_episodes.end(), n,
                         [](qsizetype value, const Episode &e) { return value < e.firstStep; });
    // With episodes starting at 0, 5 and 5, step 5 belongs to episode 2; a step before the first
    // start, or no episodes at all, gives -1.
    return int(after - m_episodes.begin()) - 1;
}
