/*
 * Turns a saved run into a video. run() checks the options and reads the whole run file through a
 * TrainingRecordReader. It then maps the chosen episodes to a range of steps and drives a
 * VideoWriter inside a CommandSession that shows frame progress and cancels on a signal. readRange
 * turns episode numbers counted from 1 into indices counted from 0.
 */
#include "cli/rendercommand.h"

#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "training/runfile.h"
#include "training/trainingrecordreader.h"
#include "training/videowriter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <memory>

namespace {

const QString kCommand = QStringLiteral("render");

int usage(const QString &message)
{
    QTextStream(stderr) << "qorv render: " << message << "\nTry 'qorv render --help'.\n";
    return CommandSession::kWrongUsage;
}

} // namespace

QString RenderCommand::description()
{
    return QStringLiteral("Save the episodes of a run as a video (MP4 or GIF) through ffmpeg.");
}

void RenderCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("RUN"), QStringLiteral("The saved run (.envrun)."));
    parser.addOption({QStringLiteral("out"),
                      QStringLiteral("The video file: .mp4, or .gif (made through a palette)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("episodes"),
                      QStringLiteral("The episodes, from 1: A, or A-B (default: all)."),
                      QStringLiteral("A-B")});
    parser.addOption({QStringLiteral("fps"),
                      QStringLiteral("Frames per second, one frame a step (default 60)."),
                      QStringLiteral("N"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("size"),
                      QStringLiteral("Width and height in pixels (default 1280x720)."),
                      QStringLiteral("WxH"), QStringLiteral("1280x720")});
}

bool RenderCommand::readRange(const QString &text, int *first, int *last)
{
    // At most 9 digits per number, so toInt cannot overflow (999999999 is below 2^31). Surrounding
    // spaces are trimmed first.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})(?:-(\\d{1,9}))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    // "2-5" gives first 1 and last 4, and "3" gives 2 and 2. "0" and "5-2" are refused.
    const int a = match.captured(1).toInt();
    const int b = match.captured(2).isEmpty() ? a : match.captured(2).toInt();
    if (a < 1 || b < a)
        return false;
    *first = a - 1;
    *last = b - 1;
    return true;
}

int RenderCommand::run(const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usage(positional.isEmpty() ? QStringLiteral("a run file is needed")
                                          : QStringLiteral("only one run file is taken"));
    if (!parser.isSet(QStringLiteral("out")))
        return usage(QStringLiteral("--out FILE.mp4|FILE.gif is needed"));
    VideoSettings settings;
    settings.path = parser.value(QStringLiteral("out"));
    bool ok = false;
    // An unreadable --fps is set to 0 and passed on to the settings.problem() check below.
    settings.fps = parser.value(QStringLiteral("fps")).toInt(&ok);
    if (!ok)
        settings.fps = 0;
    // "1280x720" matches; "1280X720", "1280 x 720" and more than 5 digits per side do not.
    static const QRegularExpression sizeForm(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch size = sizeForm.match(parser.value(QStringLiteral("size")));
    if (!size.hasMatch())
        return usage(QStringLiteral("--size takes WIDTHxHEIGHT, such as 1280x720"));
    settings.size = QSize(size.captured(1).toInt(), size.captured(2).toInt());
    if (const QString problem = settings.problem(); !problem.isEmpty())
        return usage(problem);
    int firstEpisode = 0;
    // -1 stands for "up to the last episode" until the episode count is known.
    int lastEpisode = -1;
    if (parser.isSet(QStringLiteral("episodes"))
        && !readRange(parser.value(QStringLiteral("episodes")), &firstEpisode, &lastEpisode))
        return usage(QStringLiteral("--episodes takes A or A-B, whole numbers from 1 with A <= B"));

    const QString runPath = positional.first();
    QFile file(runPath);
    if (!file.open(QIODevice::ReadOnly)) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Reading the run: %1: %2")
                              .arg(QDir::toNativeSeparators(runPath), file.errorString()));
        return CommandSession::kFailed;
    }
    runfile::RunInfo info;
    QString error;
    if (!runfile::readHeader(file, &info, &error)) {
        CommandLine::fail(kCommand, QStringLiteral("Reading the run: ") + error);
        return CommandSession::kFailed;
    }
    TrainingRecordReader records(info.layout.startLength(), info.layout.stepLength(),
                                 info.layout.rewardCount());
    // Read in pieces of 1 MiB (1 << 20 bytes), stopping at end of file or once the reader reports
    // corruption. Episodes read before that point are still counted.
    while (!file.atEnd() && !records.isCorrupt()) {
        const QByteArray piece = file.read(qint64(1) << 20);
        // An empty read before the end ends the loop instead of spinning on it.
        if (piece.isEmpty())
            break;
        records.feed(piece);
    }
    const int episodes = records.episodeCount();
    // Without --episodes every episode is taken. With no episodes at all, last becomes -1 but
    // first (0) is not below 0, so the check below fails with "holds 0 episodes".
    if (lastEpisode < 0)
        lastEpisode = episodes - 1;
    // For example, "--episodes 2-5" on a run of 3 episodes gives last 4, which is not below 3, and
    // is refused.
    if (firstEpisode >= episodes || lastEpisode >= episodes) {
        CommandLine::fail(kCommand, QStringLiteral("Choosing episodes: the run holds %1 episode%2")
                                        .arg(episodes)
                                        .arg(episodes == 1 ? QString() : QStringLiteral("s")));
        return CommandSession::kFailed;
    }
    const TrainingRecordReader::Episode from = records.episode(firstEpisode);
    const TrainingRecordReader::Episode to = records.episode(lastEpisode);
    const qsizetype firstStep = from.firstStep;
    // Last step of the last chosen episode. For example, firstStep 100 and a last episode starting
    // at 300 with length 50 give steps 100..349, which is 250 frames.
    const qsizetype lastStep = to.firstStep + to.length - 1;
    // Only possible when the chosen episodes all have length 0.
    if (lastStep < firstStep) {
        CommandLine::fail(kCommand, QStringLiteral("Choosing episodes: they hold no steps"));
        return CommandSession::kFailed;
    }

    CommandSession session(kCommand);
    VideoWriter writer(records, info.layout, settings);
    QObject::connect(&writer, &VideoWriter::failed, &session, [&session](const QString &message) {
        session.fail(QStringLiteral("Encoding: ") + message);
    });
    // A cancel ends the session with 128 plus the signal number.
    QObject::connect(&writer, &VideoWriter::cancelled, &session,
                     [&session] { session.finish(128 + session.stopSignal()); });
    QObject::connect(&writer, &VideoWriter::finished, &session,
                     [&session, &writer](const QString &path) {
                         // Progress stops before the final line so the two are not interleaved.
                         session.stopProgress();
                         QTextStream(stdout) << writer.frameCount() << " frames written to "
                                             << QDir::toNativeSeparators(path) << Qt::endl;
                         session.finish(CommandSession::kDone);
                     });
    // Always active: a signal at any point asks the writer to cancel, and its cancelled signal
    // ends the session.
    session.watchSignals(
        QStringLiteral("cancelling the video..."), [] { return true; },
        [&writer] { writer.cancel(); });
    // The frame count printed equals lastStep - firstStep + 1, one frame per step.
    QTextStream(stdout) << "Rendering episodes " << firstEpisode + 1 << "-" << lastEpisode + 1
                        << " of " << QFileInfo(runPath).fileName() << ": "
                        << lastStep - firstStep + 1 << " frames at " << settings.size.width() << "x"
                        << settings.size.height() << ", " << settings.fps << " fps" << Qt::endl;
    session.startProgress([&writer] {
        return QStringLiteral("%1 of %2 frames")
            .arg(writer.framesWritten())
            .arg(writer.frameCount());
    });
    // The range is inclusive at both ends. exec() runs until one of the writer's three signals
    // ends the session.
    writer.start(firstStep, lastStep);
    return session.exec();
}
