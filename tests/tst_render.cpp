// Saving a run's episodes as a video: "qorv render" as a user runs it, the frames against the
// canvas drawn offscreen, and the files a cancel or a failure must not leave.

#include "scene/itemtypes.h"
#include "tests/commandrun.h"
#include "tests/recordbytes.h"
#include "training/framerenderer.h"
#include "training/runfile.h"
#include "training/trainingrecordreader.h"
#include "training/videowriter.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

using namespace commandrun;
using recordbytes::record;

namespace {

// A static ground and a box pushed along x, one reward component.
RecordLayout layout()
{
    RecordLayout l;
    l.bodies = 2;
    l.dynamicBodies = 1;
    l.bodyTypes = {ItemType::RectShape, ItemType::RectShape};
    l.dynamicBodyIndexes = {1};
    l.actions = {{ActionRef::ForceX, 1}};
    l.rewardNames = {QStringLiteral("default")};
    return l;
}

// Three episodes of 4, 6 and 5 steps; the box slides right and turns as it goes.
QByteArray stream()
{
    // The three episode lengths add up to 15 steps, the count that initTestCase checks on the
    // reader fed these same bytes.
    QByteArray bytes;
    for (int length : {4, 6, 5}) {
        // Each episode opens with one start record, followed by one step record per step.
        bytes += record(recordbytes::kStart, {0, -2, 0, 8, 0.5f, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0});
        for (int k = 0; k < length; ++k) {
            // For k = 0, 1, 2, 3 the first step value is -2, -1.5, -1 and -0.5, and the third
            // grows by 0.2 per step. So every step draws the box in a new place.
            const float x = -2.0f + 0.5f * float(k);
            bytes += record(recordbytes::kStep, {x, 0, 0.2f * float(k), 1, 0, 0, 1, 1});
        }
    }
    return bytes;
}

// Runs the built program at the compiled-in path with the given environment, headless() unless a
// test passes its own. It waits at most 120000 ms for the process to finish.
Result qorv(const QStringList &arguments, const QProcessEnvironment &env = headless())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QORV_EXECUTABLE), arguments);
    return finish(process, 120000);
}

// Mean difference per colour channel of two images of equal size, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both images are converted to RGB32 so that every scan line can be read as QRgb words,
    // whatever format each image came in. Alpha takes no part in the sum.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    // The loop bounds come from a alone, so b must be at least as large as a.
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                   + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Dividing by three channels per pixel gives a value from 0 to 255. For example, a 320x240
    // pair is divided by 230400.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

// The test functions share what initTestCase builds once: the temporary folder, the saved run in
// it, and a reader holding the same records the run holds.
class TestRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void videoShowsTheCanvas_data();
    void videoShowsTheCanvas();
    void cancelOrFailureLeavesNoFile_data();
    void cancelOrFailureLeavesNoFile();
    void missingFfmpegIsNamed();
    void wrongUse_data();
    void wrongUse();

private:
    // Lives for the whole test case, so the run file and every rendered video sit in one place.
    // The folder is removed when the test object goes away.
    QTemporaryDir dir;
    QString runPath;
    // Used to draw the expected frames in videoShowsTheCanvas and as the record source of the
    // VideoWriter in cancelOrFailureLeavesNoFile.
    std::unique_ptr<TrainingRecordReader> records;
};

void TestRender::initTestCase()
{
    QVERIFY(dir.isValid());
    // A skip in initTestCase skips every test function of the case, not just this one.
    if (VideoWriter::ffmpegProgram().isEmpty())
        QSKIP("ffmpeg is not installed");
    // The run is written through runfile::Writer: header information at open, then the raw record
    // stream.
    runPath = dir.filePath(QStringLiteral("slide.envrun"));
    runfile::RunInfo info;
    info.layout = layout();
    info.algorithm = QStringLiteral("play");
    info.sceneName = QStringLiteral("slide.envscn");
    runfile::Writer writer;
    QString error;
    QVERIFY2(writer.open(runPath, info, &error), qPrintable(error));
    QVERIFY(writer.append(stream()));
    writer.close();
    const RecordLayout l = layout();
    // The reader is sized from the same layout as the file, so its record boundaries match the
    // bytes it is fed.
    records =
        std::make_unique<TrainingRecordReader>(l.startLength(), l.stepLength(), l.rewardCount());
    records->feed(stream());
    QCOMPARE(records->stepCount(), 15);
}

void TestRender::videoShowsTheCanvas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("episodes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("firstStep");
    // Episodes 2 and 3 hold 6 + 5 = 11 steps. Episode 1 holds steps 0 to 3, so the first frame
    // drawn is step 4.
    QTest::newRow("mp4 of two episodes") << "two.mp4"
                                         << "2-3" << QSize(320, 240) << 11 << 4;
    // Episode 1 gives 4 frames from step 0. The odd 161x121 size is accepted for a GIF, while
    // wrongUse shows MP4 rejects odd sizes.
    QTest::newRow("gif of one") << "one.gif"
                                << "1" << QSize(161, 121) << 4 << 0;
}

void TestRender::videoShowsTheCanvas()
{
    QFETCH(QString, file);
    QFETCH(QString, episodes);
    QFETCH(QSize, size);
    QFETCH(int, frames);
    QFETCH(int, firstStep);
    const QString out = dir.filePath(file);
    // The size option is built as WIDTHxHEIGHT from the data row, for example "320x240".
    const Result rendered = qorv({QStringLiteral("render"), runPath, QStringLiteral("--episodes"),
                                  episodes, QStringLiteral("--out"), out, QStringLiteral("--fps"),
                                  QStringLiteral("30"), QStringLiteral("--size"),
                                  QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    QVERIFY2(rendered.exitCode == 0, qPrintable(rendered.err));
    // The program's standard output must report the number of frames it encoded.
    QVERIFY2(rendered.out.contains(QStringLiteral("%1 frames written").arg(frames)),
             qPrintable(rendered.out));
    // Written privately, the finished video is readable as any new file is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // umask can only be read by setting it, so it is set to 0 and put straight back. The
    // group-read bit must then be present exactly when the mask does not clear it.
    QCOMPARE(bool(QFile::permissions(out) & QFileDevice::ReadGroup), !(mask & S_IRGRP));

    QProcess probe;
    // -count_frames makes ffprobe decode the stream to count its frames. csv=p=0 prints
    // "width,height,frames" for the first video stream alone.
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"),
                 QStringLiteral("stream=width,height,nb_read_frames"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), out});
    const Result probed = finish(probe, 60000);
    QVERIFY2(probed.exitCode == 0, qPrintable(probed.err));
    QCOMPARE(probed.out.trimmed(),
             QStringLiteral("%1,%2,%3").arg(size.width()).arg(size.height()).arg(frames));

    QProcess decode;
    // Only the first video frame is decoded, as raw BGRA bytes written to standard output.
    decode.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), out,
                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                  QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                  QStringLiteral("-")});
    const Output decoded = finishBytes(decode, 60000);
    QVERIFY2(decoded.exitCode == 0, decoded.err.constData());
    // A raw BGRA frame holds 4 bytes per pixel, for example 320 * 240 * 4 = 307200 bytes.
    QCOMPARE(decoded.out.size(), qsizetype(size.width()) * size.height() * 4);
    // The image wraps the decoded bytes without copying them, so it is only valid while decoded
    // lives. BGRA byte order is what Format_RGB32 stores on a little-endian machine.
    const QImage first(reinterpret_cast<const uchar *>(decoded.out.constData()), size.width(),
                       size.height(), QImage::Format_RGB32);

    // The renderer draws at the video's size, so the two images can be compared pixel by pixel.
    FrameRenderer renderer(layout(), size);
    const QImage *drawn = renderer.frame(*records, firstStep);
    QVERIFY(drawn);
    const double difference = meanDifference(first, *drawn);
    // The next step's frame moved the box: the comparison tells steps apart.
    const QImage next = renderer.frame(*records, firstStep + 1)->copy();
    // A small mean difference still passes, to allow for lossy encoding. The value is printed on
    // failure.
    QVERIFY2(difference < 2.0, qPrintable(QString::number(difference)));
    // The decoded frame must be closer to its own step than to the following one. Otherwise the
    // first check would pass for any frame.
    QVERIFY(meanDifference(first, next) > difference);
}

void TestRender::cancelOrFailureLeavesNoFile_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("file");
    // Cancelling over an existing file must keep the old file and its bytes. A failed encoder must
    // likewise leave only the file that was already there.
    QTest::newRow("cancelled over an old video") << true << "old.mp4";
    QTest::newRow("ffmpeg fails") << false << "broken.mp4";
}

void TestRender::cancelOrFailureLeavesNoFile()
{
    QFETCH(bool, cancel);
    QFETCH(QString, file);
    // A folder of its own, so the directory listing at the end sees nothing but this test's files.
    QTemporaryDir out;
    const QString path = out.filePath(file);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old video");
    old.close();

    VideoSettings settings;
    settings.path = path;
    settings.size = QSize(640, 360);
    // Only path and size are set; every other VideoSettings field keeps its default.
    VideoWriter writer(*records, layout(), settings);
    // One spy for each way a write can end; exactly one of them must fire.
    QSignalSpy failed(&writer, &VideoWriter::failed);
    QSignalSpy cancelled(&writer, &VideoWriter::cancelled);
    QSignalSpy finished(&writer, &VideoWriter::finished);
    if (cancel)
        connect(&writer, &VideoWriter::progress, &writer, [&writer] { writer.cancel(); });
    else
        // The encoder dies while frames still come.
        connect(&writer, &VideoWriter::progress, &writer, [&writer](qsizetype done) {
            // At the second progress report the writer's child process is killed while frames are
            // still being sent to it.
            if (done == 2)
                writer.findChild<QProcess *>()->kill();
        });
    // The whole run is written, steps 0 to 14.
    writer.start(0, records->stepCount() - 1);
    // Waits up to 60 s for any ending signal, because the three checks below are only meaningful
    // once one has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(failed.size() + cancelled.size() + finished.size() > 0, 60000);
    QCOMPARE(cancelled.size(), cancel ? 1 : 0);
    QCOMPARE(failed.size(), cancel ? 0 : 1);
    QCOMPARE(finished.size(), 0);
    // Hidden files are listed too, so a leftover temporary file starting with a dot would also
    // make the list differ.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the old video"));
}

void TestRender::missingFfmpegIsNamed()
{
    QProcessEnvironment env = headless();
    // PATH points at a folder that does not exist, so no ffmpeg can be found. The program under
    // test is still started from its absolute path.
    env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("nothing-here")));
    const QString out = dir.filePath(QStringLiteral("none.mp4"));
    const Result result =
        qorv({QStringLiteral("render"), runPath, QStringLiteral("--out"), out}, env);
    // Exit code 1 is a problem found at run time, as opposed to the 2 that wrongUse expects for
    // usage errors.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("ffmpeg program is not installed")),
             qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(out));
}

void TestRender::wrongUse_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Usage errors exit with 2. Only "past the run", where the options are well formed but the run
    // is too short, exits with 1.
    QTest::newRow("no out") << QStringList{} << 2 << "--out FILE.mp4|FILE.gif is needed";
    QTest::newRow("other format") << QStringList{QStringLiteral("--out"), QStringLiteral("v.avi")}
                                  << 2 << "must end in .mp4 or .gif";
    QTest::newRow("odd mp4") << QStringList{QStringLiteral("--out"), QStringLiteral("v.mp4"),
                                            QStringLiteral("--size"), QStringLiteral("321x240")}
                             << 2 << "even width and height";
    QTest::newRow("no fps") << QStringList{QStringLiteral("--out"), QStringLiteral("v.gif"),
                                           QStringLiteral("--fps"), QStringLiteral("0")}
                            << 2 << "frames per second";
    QTest::newRow("backwards range")
        << QStringList{QStringLiteral("--out"), QStringLiteral("v.gif"),
                       QStringLiteral("--episodes"), QStringLiteral("3-2")}
        << 2 << "--episodes takes A or A-B";
    // The run holds 3 episodes, so a range reaching episode 4 is refused after the run is read.
    QTest::newRow("past the run") << QStringList{QStringLiteral("--out"), QStringLiteral("v.gif"),
                                                 QStringLiteral("--episodes"),
                                                 QStringLiteral("2-4")}
                                  << 1 << "the run holds 3 episodes";
}

void TestRender::wrongUse()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // The run path and the subcommand are always given, so each row only varies the options that
    // follow them.
    const Result result = qorv(QStringList{QStringLiteral("render"), runPath} + options);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

QTEST_MAIN(TestRender)
#include "tst_render.moc"
