#include "training/savedrun.h"

#include "training/runfile.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>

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

    auto *run = new Trainer(QString(), QString(), info.layout, info.algorithm, QString(), parent);
    // In pieces, so a long run is never held twice in memory.
    constexpr qint64 kPiece = qint64(1) << 20;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPiece);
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
    run->endReplay(text);
    return run;
}
