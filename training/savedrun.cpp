/*
 * Loads a saved run for replay. openSavedRun reads the header and feeds the record stream into a
 * new Trainer in pieces. It then builds a description from the header, the reader's state and the
 * folder's summary.json, and ends the replay with it. readRunFolderFile finds files in the folder
 * named after the run file, and evaluationsOf turns the summary's evaluation list into Evaluation
 * values.
 */
#include "training/savedrun.h"

#include "training/runfile.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// What the run's folder kept of how the run went ("summary.json"); nothing for runs saved
// without one.
struct Summary
{
    RunOutcome outcome = RunOutcome::None;
    QString model;
    QList<Evaluation> evaluations;
};

// Only "finished" and "stopped" are recognised; any other or absent outcome stays None, which
// openSavedRun leaves out of its text.
Summary readSummary(const QString &runPath)
{
    Summary summary;
    const QJsonObject root = readRunFolderFile(runPath, QStringLiteral("summary.json"));
    const QString outcome = root.value(QStringLiteral("outcome")).toString();
    if (outcome == QLatin1String("finished"))
        summary.outcome = RunOutcome::Finished;
    else if (outcome == QLatin1String("stopped"))
        summary.outcome = RunOutcome::Stopped;
    summary.model = root.value(QStringLiteral("model")).toString();
    summary.evaluations = evaluationsOf(root);
    return summary;
}

} // namespace

QJsonObject readRunFolderFile(const QString &runPath, const QString &fileName)
{
    const QFileInfo info(runPath);
    // The folder sits beside the run file and shares its name without the suffix, e.g.
    // runs/a.envrun reads runs/a/summary.json.
    QFile file(QDir(info.absolutePath()).filePath(info.completeBaseName() + u'/' + fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 16 MiB is read; a missing file, bad JSON or a non-object document all give an empty
    // object.
    return QJsonDocument::fromJson(file.read(16 << 20)).object();
}

QList<Evaluation> evaluationsOf(const QJsonObject &summary)
{
    QList<Evaluation> evaluations;
    for (const QJsonValue &value : summary.value(QStringLiteral("evaluations")).toArray()) {
        const QJsonObject object = value.toObject();
        Evaluation evaluation;
        // Missing fields read as zero, and the JSON "std" fills spread.
        evaluation.step = object.value(QStringLiteral("step")).toInteger();
        evaluation.mean = object.value(QStringLiteral("mean")).toDouble();
        evaluation.spread = object.value(QStringLiteral("std")).toDouble();
        evaluation.episodes = object.value(QStringLiteral("episodes")).toInt();
        evaluations.append(evaluation);
    }
    return evaluations;
}

Trainer *openSavedRun(const QString &path, QString *error, QObject *parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return nullptr;
    }
    runfile::RunInfo info;
    if (!runfile::readHeader(file, &info, error))
        return nullptr;

    // The new Trainer belongs to parent and goes to the caller; on either failure above nothing is
    // created.
    auto *run = new Trainer(QString(), QString(), info.layout, info.algorithm, QString(), parent);
    run->setNames(info.sceneName, QFileInfo(path).completeBaseName());
    run->setReadFrom(QFileInfo(path).absoluteFilePath());
    // In pieces, so a long run is never held twice in memory.
    constexpr qint64 kPiece = qint64(1) << 20;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPiece);
        // An empty read ends the loop even when atEnd stays false, as after a read error; reading
        // also stops at the first damage, so the text can report it.
        if (piece.isEmpty())
            break;
        run->acceptOutput(piece);
        if (run->records().isCorrupt())
            break;
    }

    QString text =
        QStringLiteral("Saved run of %1 (%2), started %3: %4 steps in %5 episodes")
            .arg(info.sceneName.isEmpty() ? QFileInfo(path).fileName() : info.sceneName,
                 info.algorithm.isEmpty() ? QStringLiteral("unknown algorithm") : info.algorithm,
                 QLocale().toString(info.started.toLocalTime(), QLocale::ShortFormat))
            .arg(run->records().stepCount())
            .arg(run->records().episodeCount());
    // Runs saved with their settings say how they trained.
    if (!info.settings.isEmpty()) {
        QJsonObject settings = info.settings;
        // A copy gets the algorithm added, so the settings text shows it alongside the recorded
        // settings.
        settings.insert(QStringLiteral("algorithm"), info.algorithm);
        text += QStringLiteral("\n") + TrainingWindow::settingsText(settings);
    }
    const TrainingRecordReader &records = run->records();
    if (records.isCorrupt())
        text +=
            QStringLiteral("\nThe file is damaged (%1); it shows the records before the damage.")
                .arg(records.error());
    else if (records.pendingBytes() > 0)
        text += QStringLiteral(
            "\nThe file is cut short; it shows its whole records (the last one is incomplete).");
    const Summary summary = readSummary(path);
    if (summary.outcome != RunOutcome::None)
        text += QStringLiteral("\n")
                + TrainingWindow::endingText(outcomeText(summary.outcome), summary.model);
    run->endReplay(text, summary.outcome, summary.model, summary.evaluations);
    return run;
}
