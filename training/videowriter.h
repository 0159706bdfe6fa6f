#pragma once

#include "training/recordlayout.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class FrameRenderer;
class QProcess;
class QTemporaryFile;
class TrainingRecordReader;

// How a video is made: the file (.mp4, or .gif through a palette pass), its size in pixels and
// its frames per second.
struct VideoSettings
{
    QString path;
    QSize size = QSize(1280, 720);
    int fps = 60;

    bool isGif() const { return path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive); }
    // Why the settings cannot make a video; empty when they can.
    QString problem() const;
};

// Encodes recorded steps as a video, one frame per step drawn by a FrameRenderer, through the
// ffmpeg program over a pipe. The video is written beside its file and renamed over it only
// when ffmpeg has finished: a cancel or a failure leaves no file, partial or old.
class VideoWriter final : public QObject
{
    Q_OBJECT

public:
    VideoWriter(const TrainingRecordReader &records, const RecordLayout &layout,
                const VideoSettings &settings, QObject *parent = nullptr);
    ~VideoWriter() override;

    // The ffmpeg program found on the search path; empty when there is none.
    static QString ffmpegProgram();
    // The message for a missing ffmpeg.
    static QString missingFfmpegText();

    // ffmpeg's arguments: raw frames of the settings' size on standard input, the video into
    // outPath.
    static QStringList encoderArguments(const VideoSettings &settings, const QString &outPath);

    // Starts encoding steps first to last (inclusive); the outcome comes as a signal.
    void start(qsizetype first, qsizetype last);
    // Stops encoding and removes what was written; emits cancelled.
    void cancel();
    qsizetype framesWritten() const { return m_next - m_first; }
    qsizetype frameCount() const { return m_last - m_first + 1; }

signals:
    void progress(qsizetype done, qsizetype total);
    void finished(const QString &path);
    void failed(const QString &message);
    void cancelled();

private:
    void pump();
    void encoderFinished(int exitCode, bool crashed);
    void fail(const QString &message);
    void cleanUp();

    const TrainingRecordReader &m_records;
    VideoSettings m_settings;
    std::unique_ptr<FrameRenderer> m_renderer;
    std::unique_ptr<QTemporaryFile> m_partial;
    QProcess *m_process = nullptr;
    QByteArray m_errors;
    qsizetype m_first = 0;
    qsizetype m_last = -1;
    qsizetype m_next = 0;
    bool m_done = false;
};
