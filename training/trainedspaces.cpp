/*
 * Keeps the observation and action names a run trained with as "spaces.json" in its folder, finds
 * that file again from a model's path, and words how those names differ from a scene's current
 * ones. save and forModel share the file name and its two array keys. difference compares the
 * lists as multisets, so names that are only reordered report nothing.
 */
#include "training/trainedspaces.h"

#include "core/filewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace trainedspaces {

namespace {

const QString kFile = QStringLiteral("spaces.json");
// Names listed in a message before "and N more".
constexpr qsizetype kNamed = 6;

// A value that is not an array gives an empty list, and a non-string entry becomes an empty
// string.
QStringList namesIn(const QJsonValue &value)
{
    QStringList names;
    for (const QJsonValue &name : value.toArray())
        names.append(name.toString());
    return names;
}

// The names of `from` that `other` lacks, each as often as it lacks it.
QStringList missingFrom(QStringList other, const QStringList &from)
{
    QStringList missing;
    for (const QString &name : from) {
        if (!other.removeOne(name))
            missing.append(name);
    }
    return missing;
}

// With eight names, the first six are joined and " and 2 more" follows. With six or fewer, all of
// them are listed.
QString listed(const QStringList &names)
{
    QString text = names.first(std::min(names.size(), kNamed)).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        text += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
    return text;
}

void describe(const QString &space, const QStringList &trained, const QStringList &now,
              QStringList *parts)
{
    // `gone` holds what the training had and the scene now lacks; `added` holds the reverse.
    const QStringList gone = missingFrom(now, trained);
    const QStringList added = missingFrom(trained, now);
    if (!gone.isEmpty())
        parts->append(
            QStringLiteral("trained with %1 the scene no longer has: %2").arg(space, listed(gone)));
    if (!added.isEmpty())
        parts->append(QStringLiteral("the scene has %1 it was not trained with: %2")
                          .arg(space, listed(added)));
}

} // namespace

bool save(const QString &runFolder, const SpaceNames &names, QString *error)
{
    const QJsonObject object{
        {QStringLiteral("observations"), QJsonArray::fromStringList(names.observations)},
        {QStringLiteral("actions"), QJsonArray::fromStringList(names.actions)},
    };
    const QByteArray bytes = QJsonDocument(object).toJson();
    // The folder is created when it is missing. The write counts as done only when every byte was
    // written.
    return QDir().mkpath(runFolder)
           && filewriter::replace(
               QDir(runFolder).filePath(kFile),
               [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); }, error);
}

std::optional<SpaceNames> forModel(const QString &modelPath)
{
    const QFileInfo model(modelPath);
    const QDir dir = model.absoluteDir();
    // A final model "<dir>/<run>.zip" looks for "<dir>/<run>/spaces.json". When that file is not
    // there and the model lies in a folder named "checkpoints", the file in the folder one level
    // up is used instead.
    QString path = QDir(dir.filePath(model.completeBaseName())).filePath(kFile);
    if (!QFileInfo(path).isFile() && dir.dirName() == QLatin1String("checkpoints"))
        path = QDir(dir.absoluteFilePath(QStringLiteral(".."))).filePath(kFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first 4 MiB are read. Text that does not parse gives an empty object, which fails
    // the array checks and returns none.
    const QJsonObject object = QJsonDocument::fromJson(file.read(4 << 20)).object();
    if (!object.value(QStringLiteral("observations")).isArray()
        || !object.value(QStringLiteral("actions")).isArray())
        return std::nullopt;
    return SpaceNames{namesIn(object.value(QStringLiteral("observations"))),
                      namesIn(object.value(QStringLiteral("actions")))};
}

QString difference(const SpaceNames &trained, const SpaceNames &now)
{
    QStringList parts;
    describe(QStringLiteral("observations"), trained.observations, now.observations, &parts);
    describe(QStringLiteral("actions"), trained.actions, now.actions, &parts);
    // Observation differences come before action differences, joined with "; ".
    return parts.join(QStringLiteral("; "));
}

} // namespace trainedspaces
