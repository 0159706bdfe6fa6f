/*
 * Runs one video export from start to end inside a single call. It checks that ffmpeg can be
 * found, shows VideoDialog, turns the chosen episodes into an inclusive step range, then drives a
 * VideoWriter under a window-modal progress dialog. A local event loop waits until the writer
 * finishes, is cancelled or fails. Only a failure is reported; a cancel ends quietly.
 */
#include "training/videosaving.h"

#include "training/trainer.h"
#include "training/videodialog.h"
#include "training/videowriter.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

void VideoSaving::ask(QWidget *parent, Trainer *run, int shown)
{
    const QString title = QStringLiteral("Save Video");
    if (VideoWriter::ffmpegProgram().isEmpty()) {
        QString text = VideoWriter::missingFfmpegText();
        // The shared text is lower case, so it gets a capital and a full stop for the box.
        text[0] = text[0].toUpper();
        QMessageBox::warning(parent, title, text + QLatin1Char('.'));
        return;
    }
    const TrainingRecordReader &records = run->records();
    const QString folder =
        run->runFile().isEmpty() ? QDir::currentPath() : QFileInfo(run->runFile()).absolutePath();
    VideoDialog dialog(records.episodeCount(), shown, folder, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Episodes before firstKeptEpisode hold no steps any more, so the start is raised to it.
    const int first = std::max(dialog.firstEpisode(), records.firstKeptEpisode());
    const TrainingRecordReader::Episode from = records.episode(first);
    const TrainingRecordReader::Episode to = records.episode(dialog.lastEpisode());
    // Inclusive: an episode at step 200 of length 50 ends at 249.
    const qsizetype lastStep = to.firstStep + to.length - 1;
    if (lastStep < from.firstStep) {
        QMessageBox::warning(parent, title, QStringLiteral("These episodes hold no steps."));
        return;
    }

    QPointer<Trainer> guard(run);
    VideoWriter writer(records, run->layout(), dialog.settings());
    QProgressDialog progress(
        QStringLiteral("Saving %1...").arg(QFileInfo(dialog.settings().path).fileName()),
        QStringLiteral("Cancel"), 0, int(lastStep - from.firstStep + 1), parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    // Zero shows the bar at once instead of after Qt's delay.
    progress.setMinimumDuration(0);
    QEventLoop loop;
    QString failure;
    QObject::connect(&writer, &VideoWriter::progress, &progress,
                     [&progress](qsizetype done) { progress.setValue(int(done)); });
    QObject::connect(&progress, &QProgressDialog::canceled, &writer, &VideoWriter::cancel);
    QObject::connect(&writer, &VideoWriter::cancelled, &loop, &QEventLoop::quit);
    QObject::connect(&writer, &VideoWriter::finished, &loop, &QEventLoop::quit);
    QObject::connect(&writer, &VideoWriter::failed, &loop, [&](const QString &message) {
        failure = message;
        loop.quit();
    });
    // A run that goes while the video is made takes its records with it.
    if (guard)
        QObject::connect(run, &QObject::destroyed, &writer, &VideoWriter::cancel);
    writer.start(from.firstStep, lastStep);
    // Blocks here while the writer's pumping and the progress updates still run; any of the three
    // ends quits.
    loop.exec();
    // Closes the progress dialog before a failure message appears.
    progress.reset();
    if (!failure.isEmpty())
        QMessageBox::warning(parent, title,
                             QStringLiteral("The video was not saved: %1.").arg(failure));
}
