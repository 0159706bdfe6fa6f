// Video figures at 1280x720: frames per second of drawing the replay offscreen and encoding it
// through ffmpeg (what "Save Video..." and "qorv render" do) against ffmpeg alone encoding the
// same frames from memory, the limit; goal at least 0.7 of it. Also the drawing alone.
// Usage: bench_render [FRAMES]

#include "bench/benchscene.h"
#include "tests/recordbytes.h"
#include "training/framerenderer.h"
#include "training/recordlayout.h"
#include "training/trainingrecordreader.h"
#include "training/videowriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Distinct frames; longer videos repeat them, so that both sides encode the same pictures.
constexpr int kCycle = 60;
const QSize kSize(1280, 720);

// One start record, then steps step records whose motion repeats every kCycle steps: phase is (n %
// 60) / 60 of about 2π, so steps 5, 65 and 125 give the same pose.
QByteArray stream(const RecordLayout &layout, int steps)
{
    QByteArray bytes;
    QList<float> start(layout.startLength(), 0.0f);
    for (int b = 0; b < layout.bodies; ++b) {
        float *d = start.data() + layout.startBodyOffset(b);
        // Bodies start 1.3 apart from -6, e.g. body 10 at 7.0, on three heights 0, 0.5 and 1.0.
        d[0] = -6.0f + 1.3f * float(b);
        d[1] = 0.5f * float(b % 3);
        d[3] = 1.0f;
        d[4] = 0.6f;
    }
    bytes += recordbytes::record(recordbytes::kStart, start);
    for (int n = 0; n < steps; ++n) {
        const float phase = float(n % kCycle) / float(kCycle) * 6.2832f;
        QList<float> step(layout.stepLength(), 0.0f);
        for (int d = 0; d < layout.dynamicBodies; ++d) {
            float *v = step.data() + layout.stepBodyOffset(d);
            v[0] = -6.0f + 1.3f * float(d) + 0.5f * std::sin(phase + float(d));
            v[1] = 1.0f + 0.5f * std::cos(phase + float(d));
            v[2] = phase;
            v[3] = std::cos(phase);
            v[4] = std::sin(phase);
        }
        // Actions follow the same phase, so the recorded action values also repeat each cycle.
        for (qsizetype a = 0; a < layout.actions.size(); ++a)
            step[layout.actionOffset() + int(a)] = std::sin(phase + float(a));
        bytes += recordbytes::record(recordbytes::kStep, step);
    }
    return bytes;
}

// Frames per second for drawing and encoding the whole record, or 0 if the writer reports failure;
// the clock runs until finished or failed quits the loop.
double renderAndEncode(const TrainingRecordReader &records, const RecordLayout &layout,
                       const QString &path)
{
    VideoSettings settings;
    settings.path = path;
    settings.size = kSize;
    VideoWriter writer(records, layout, settings);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&writer, &VideoWriter::finished, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&writer, &VideoWriter::failed, &loop, [&](const QString &message) {
        std::fprintf(stderr, "render failed: %s\n", qPrintable(message));
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    // The range is inclusive, from the first step to the last.
    writer.start(0, records.stepCount() - 1);
    loop.exec();
    return ok ? double(records.stepCount()) / (clock.nsecsElapsed() / 1e9) : 0.0;
}

// Same size and encoder arguments as the writer, so the only difference from renderAndEncode is
// that the frames already sit in memory.
double encodeFromMemory(const std::vector<QByteArray> &frames, int count, const QString &path)
{
    VideoSettings settings;
    settings.path = path;
    settings.size = kSize;
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    ffmpeg.start(VideoWriter::ffmpegProgram(), VideoWriter::encoderArguments(settings, path));
    if (!ffmpeg.waitForStarted())
        return 0.0;
    for (int n = 0; n < count; ++n) {
        ffmpeg.write(frames[std::size_t(n % kCycle)]);
        // Writing pauses while more than four frames' bytes are still pending, keeping the write
        // buffer bounded over long videos.
        while (ffmpeg.bytesToWrite() > 4 * frames.front().size())
            ffmpeg.waitForBytesWritten(-1);
    }
    // All queued bytes are sent before the write channel closes, so ffmpeg reads every frame and
    // then its end of input.
    while (ffmpeg.bytesToWrite() > 0)
        ffmpeg.waitForBytesWritten(-1);
    ffmpeg.closeWriteChannel();
    ffmpeg.waitForFinished(-1);
    const bool ok = ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    return ok ? double(count) / (clock.nsecsElapsed() / 1e9) : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least kCycle frames, so memory holds every distinct picture that encodeFromMemory
    // repeats; 600 by default.
    const int frames = argc > 1 ? std::max(kCycle, std::atoi(argv[1])) : 600;
    if (VideoWriter::ffmpegProgram().isEmpty()) {
        std::fprintf(stderr, "ffmpeg is not installed\n");
        return 1;
    }
    Scene scene;
    benchscene::buildScene(scene);
    const RecordLayout layout = recordLayoutOf(&scene);
    TrainingRecordReader records(layout.startLength(), layout.stepLength(), layout.rewardCount());
    records.feed(stream(layout, frames));

    FrameRenderer renderer(layout, kSize);
    std::vector<QByteArray> memory;
    QElapsedTimer drawing;
    drawing.start();
    // The drawing is timed over all frames, while the copies of only the first kCycle frames are
    // kept; QByteArray copies the pixels, so the stored frames keep their content whatever the
    // renderer later does with its image.
    for (int n = 0; n < frames; ++n) {
        const QImage *image = renderer.frame(records, n);
        if (n < kCycle)
            memory.emplace_back(reinterpret_cast<const char *>(image->constBits()),
                                image->sizeInBytes());
    }
    const double drawFps = frames / (drawing.nsecsElapsed() / 1e9);

    QTemporaryDir dir;
    std::printf("%d frames of %dx%d, %d bodies, MP4 (libx264, veryfast)\n", frames, kSize.width(),
                kSize.height(), layout.bodies);
    std::printf("drawing alone: %.0f frames/s\n", drawFps);
    // Side by side, twice, so that a change of load shows as a disagreement.
    for (int round = 1; round <= 2; ++round) {
        // Each round runs our path first and then the limit, writing a.mp4 and b.mp4 into the same
        // temporary folder.
        const double ours = renderAndEncode(records, layout, dir.filePath(QStringLiteral("a.mp4")));
        const double limit =
            encodeFromMemory(memory, frames, dir.filePath(QStringLiteral("b.mp4")));
        // The ratio is shown as 0 when the ffmpeg run from memory failed.
        std::printf("round %d: draw + encode %.1f frames/s, ffmpeg from memory %.1f frames/s, "
                    "ratio %.2f (goal >= 0.70)\n",
                    round, ours, limit, limit > 0 ? ours / limit : 0.0);
    }
    return 0;
}
