#include "training/videowriter.h"

#include "training/framerenderer.h"
#include "training/trainingrecordreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

// Frames handed to ffmpeg ahead of what it has read: enough to keep it busy, few enough that a
// cancel stops at once.
constexpr qint64 kFramesAhead = 4;
constexpr int kLeastSide = 16;
constexpr int kMostSide = 7680;
constexpr int kMostFps = 240;

// Read and write for everyone the process's file mode creation mask allows.
QFileDevice::Permissions newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner},
        {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther},
    };
    for (const auto &[bit, permission] : bits) {
        if (!(mask & bit))
            permissions |= permission;
    }
    // Qt counts the owner twice: as the owner and as the user running the program.
    if (permissions & QFileDevice::ReadOwner)
        permissions |= QFileDevice::ReadUser;
    if (permissions & QFileDevice::WriteOwner)
        permissions |= QFileDevice::WriteUser;
    return permissions;
}

} // namespace

QString VideoSettings::problem() const
{
    if (!isGif() && !path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        return QStringLiteral("the video file must end in .mp4 or .gif");
    if (size.width() < kLeastSide || size.height() < kLeastSide || size.width() > kMostSide
        || size.height() > kMostSide)
        return QStringLiteral("the size must be from %1 to %2 pixels a side")
            .arg(kLeastSide)
            .arg(kMostSide);
    // MP4's colour format halves the colour resolution in both directions.
    if (!isGif() && (size.width() % 2 != 0 || size.height() % 2 != 0))
        return QStringLiteral("an MP4 needs an even width and height");
    if (fps < 1 || fps > kMostFps)
        return QStringLiteral("the frames per second must be from 1 to %1").arg(kMostFps);
    return QString();
}

VideoWriter::VideoWriter(const TrainingRecordReader &records, const RecordLayout &layout,
                         const VideoSettings &settings, QObject *parent)
    : QObject(parent)
    , m_records(records)
    , m_settings(settings)
    , m_renderer(std::make_unique<FrameRenderer>(layout, settings.size))
{}

VideoWriter::~VideoWriter()
{
    if (!m_done)
        cleanUp();
}

QString VideoWriter::ffmpegProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString VideoWriter::missingFfmpegText()
{
    return QStringLiteral("the ffmpeg program is not installed (Debian's package ffmpeg: "
                          "sudo apt-get install ffmpeg)");
}

QStringList VideoWriter::encoderArguments(const VideoSettings &settings, const QString &outPath)
{
    const QSize size = settings.size;
    QStringList arguments{
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
        // QImage's 32-bit RGB lies in memory as blue, green, red and an unused byte.
        QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-s"),
        QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QStringLiteral("-framerate"),
        QString::number(settings.fps), QStringLiteral("-i"), QStringLiteral("pipe:0")};
    if (settings.isGif())
        arguments << QStringLiteral("-vf")
                  << QStringLiteral("split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse")
                  << QStringLiteral("-f") << QStringLiteral("gif");
    else
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264")
                  << QStringLiteral("-preset") << QStringLiteral("veryfast")
                  << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                  << QStringLiteral("-movflags") << QStringLiteral("+faststart")
                  << QStringLiteral("-f") << QStringLiteral("mp4");
    arguments << outPath;
    return arguments;
}

void VideoWriter::start(qsizetype first, qsizetype last)
{
    m_first = first;
    m_last = last;
    m_next = first;
    const QString program = ffmpegProgram();
    if (program.isEmpty()) {
        fail(missingFfmpegText());
        return;
    }
    const QFileInfo target(m_settings.path);
    m_partial = std::make_unique<QTemporaryFile>(target.absoluteDir().filePath(
        QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!m_partial->open()) {
        fail(QStringLiteral("cannot write in %1: %2")
                 .arg(QDir::toNativeSeparators(target.absolutePath()), m_partial->errorString()));
        return;
    }
    m_partial->close();

    const QStringList arguments = encoderArguments(m_settings, m_partial->fileName());
    m_process = new QProcess(this);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // A frame is megabytes: a wider pipe takes it in a few writes instead of dozens of 64 KB
    // ones, each a turn of the event loop. Set in the child, on its end of the same pipe; where
    // the system refuses, the pipe keeps its size.
    m_process->setChildProcessModifier([] { ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1 << 20); });
    connect(m_process, &QProcess::readyReadStandardError, this,
            [this] { m_errors.append(m_process->readAllStandardError().right(16384)); });
    connect(m_process, &QProcess::bytesWritten, this, &VideoWriter::pump);
    connect(m_process, &QProcess::started, this, &VideoWriter::pump);
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                encoderFinished(exitCode, status == QProcess::CrashExit);
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("ffmpeg did not start: ") + m_process->errorString());
    });
    m_process->start(program, arguments);
}

void VideoWriter::pump()
{
    if (m_done || !m_process || m_process->state() != QProcess::Running)
        return;
    const qint64 frameBytes = qint64(m_settings.size.width()) * m_settings.size.height() * 4;
    while (m_next <= m_last && m_process->bytesToWrite() < kFramesAhead * frameBytes) {
        const QImage *image = m_renderer->frame(m_records, m_next);
        if (!image) {
            fail(QStringLiteral("step %1 is not in the run").arg(m_next));
            return;
        }
        m_process->write(reinterpret_cast<const char *>(image->constBits()), image->sizeInBytes());
        ++m_next;
        emit progress(m_next - m_first, frameCount());
        // A receiver of the progress may have cancelled.
        if (m_done)
            return;
    }
    if (m_next > m_last && m_process->bytesToWrite() == 0)
        m_process->closeWriteChannel();
}

void VideoWriter::encoderFinished(int exitCode, bool crashed)
{
    if (m_done)
        return;
    if (crashed || exitCode != 0 || m_next <= m_last) {
        const QString said = QString::fromUtf8(m_errors).trimmed();
        fail(QStringLiteral("ffmpeg failed%1")
                 .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
        return;
    }
    // The partial file is private while it is written; the video gets the permissions of the one
    // it replaces, or those of a new file.
    const QFileInfo target(m_settings.path);
    QFile::setPermissions(m_partial->fileName(), target.exists()
                                                     ? QFile::permissions(target.filePath())
                                                     : newFilePermissions());
    // rename() replaces an existing video in one step.
    const QByteArray from = QFile::encodeName(m_partial->fileName());
    const QByteArray to = QFile::encodeName(QFileInfo(m_settings.path).absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0) {
        fail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(m_settings.path)));
        return;
    }
    m_partial->setAutoRemove(false);
    m_done = true;
    emit finished(m_settings.path);
}

void VideoWriter::cancel()
{
    if (m_done)
        return;
    cleanUp();
    m_done = true;
    emit cancelled();
}

void VideoWriter::fail(const QString &message)
{
    if (m_done)
        return;
    cleanUp();
    m_done = true;
    // Queued: a start that fails at once reports after its caller has connected and returned.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

void VideoWriter::cleanUp()
{
    if (m_process) {
        disconnect(m_process, nullptr, this, nullptr);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    // The partial video goes with its temporary file.
    m_partial.reset();
}
