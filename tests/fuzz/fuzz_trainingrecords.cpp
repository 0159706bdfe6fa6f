// libFuzzer target over the training record reader. Besides not crashing, the records read must
// not depend on how the bytes are cut into pieces, and every stored step must be reachable.

#include "training/trainingrecordreader.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // The first bytes choose the record lengths and the piece size; the rest is the stream.
    const int startLength = data[0] % 17;
    const int stepLength = data[1] % 17;
    const int rewardCount = data[2] % (stepLength + 1);
    const qsizetype piece = 1 + data[3] % 23;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    // A tiny budget, so that releasing old episodes is exercised too.
    const qint64 budget = data[0] & 0x80 ? 0 : TrainingRecordReader::kDefaultMemoryBudget;
    TrainingRecordReader whole(startLength, stepLength, rewardCount, budget);
    whole.feed(stream);
    TrainingRecordReader pieces(startLength, stepLength, rewardCount, budget);
    for (qsizetype at = 0; at < stream.size(); at += piece)
        pieces.feed(stream.sliced(at, std::min(piece, stream.size() - at)));

    check(whole.stepCount() == pieces.stepCount());
    check(whole.episodeCount() == pieces.episodeCount());
    check(whole.isCorrupt() == pieces.isCorrupt());
    check(whole.pendingBytes() == pieces.pendingBytes());
    qsizetype total = 0;
    for (int e = 0; e < whole.episodeCount(); ++e) {
        const TrainingRecordReader::Episode episode = whole.episode(e);
        check(episode.firstStep == total);
        total += episode.length;
        if (e >= whole.firstKeptEpisode())
            check(whole.startRecord(e) != nullptr);
    }
    check(total == whole.stepCount());
    for (qsizetype n = whole.firstKeptStep(); n < whole.stepCount(); ++n) {
        check(whole.step(n) != nullptr && pieces.step(n) != nullptr);
        for (int i = 0; i < stepLength; ++i) {
            const float a = whole.step(n)[i];
            const float b = pieces.step(n)[i];
            check(a == b || (a != a && b != b));
        }
    }
    return 0;
}
