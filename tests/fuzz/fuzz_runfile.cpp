// libFuzzer target over saved-run files: the header reader must refuse every layout the replay
// could not draw, and the stream after an accepted header must read like a live one.

#include "training/runfile.h"
#include "training/trainingrecordreader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    runfile::RunInfo info;
    QString error;
    if (!runfile::readHeader(buffer, &info, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (!runfile::layoutProblem(info.layout).isEmpty())
        std::abort();
    // What was accepted is written back the same way.
    QByteArray again = runfile::header(info);
    QBuffer rewritten(&again);
    rewritten.open(QIODevice::ReadOnly);
    runfile::RunInfo second;
    if (!runfile::readHeader(rewritten, &second, &error)
        || second.layout.startLength() != info.layout.startLength()
        || second.layout.stepLength() != info.layout.stepLength()
        || second.algorithm != info.algorithm)
        std::abort();

    TrainingRecordReader records(info.layout.startLength(), info.layout.stepLength(),
                                 info.layout.rewardCount());
    records.feed(buffer.readAll());
    for (int e = 0; e < records.episodeCount(); ++e) {
        if (!records.startRecord(e))
            std::abort();
    }
    return 0;
}
