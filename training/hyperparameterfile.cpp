/*
 * Finds a YAML settings file for a scene and folds one of its entries into the training options.
 * besideScene picks the file by naming convention next to the scene. apply loads the file with
 * yaml-cpp and chooses the scene's entry or the fallback entry. It turns each value back into
 * command-line style text with textOf and hands it to hyperparameters::apply, working on a copy of
 * the options. The copy replaces the caller's options only after every key has been accepted.
 */
#include "training/hyperparameterfile.h"

#include "training/hyperparameters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <yaml-cpp/yaml.h>

namespace hyperparameterfile {

namespace {

// Far above any real settings file; a bound keeps a wrong file from filling the memory.
constexpr qint64 kMostBytes = 4 * 1024 * 1024;

QString where(const QString &path, const YAML::Node &node)
{
    const QString name = QFileInfo(path).fileName();
    const YAML::Mark mark = node.Mark();
    // yaml-cpp counts lines from zero, hence the +1; a node without a mark yields the file name
    // alone.
    return mark.is_null() ? name : QStringLiteral("%1 line %2").arg(name).arg(mark.line + 1);
}

// A value as the text --set would give: a scalar as written, a list of scalars in brackets.
bool textOf(const YAML::Node &node, QString *text)
{
    if (node.IsScalar()) {
        *text = QString::fromStdString(node.Scalar());
        return true;
    }
    if (!node.IsSequence())
        return false;
    QStringList items;
    // Nested lists recurse, so [[1, 2], 3] becomes the text "[[1, 2], 3]"; a map anywhere inside
    // fails the whole value.
    for (const YAML::Node &item : node) {
        QString itemText;
        if (!textOf(item, &itemText))
            return false;
        items.append(itemText);
    }
    *text = QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    return true;
}

} // namespace

QString besideScene(const QString &scenePath, const QString &algorithm)
{
    // An algorithm without a key table never takes a file.
    if (scenePath.isEmpty() || hyperparameters::keysOf(algorithm).isEmpty())
        return QString();
    const QFileInfo scene(scenePath);
    const QDir folder = scene.absoluteDir();
    // The algorithm-specific name is tried first: for walker.scene and ppo, walker.ppo.yml is
    // tried, then walker.yml.
    for (const QString &name :
         {QStringLiteral("%1.%2.yml").arg(scene.completeBaseName(), algorithm),
          QStringLiteral("%1.yml").arg(scene.completeBaseName())}) {
        if (QFileInfo(folder.filePath(name)).isFile())
            return folder.filePath(name);
    }
    return QString();
}

QString apply(const QString &path, const QString &sceneName, const QString &algorithm,
              trainingprogram::Options &options, bool keepChosen)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    // The size is checked before readAll, so a file over the bound is refused without being
    // loaded.
    if (file.size() > kMostBytes)
        return QStringLiteral("%1: larger than a settings file can be").arg(name);
    YAML::Node root;
    try {
        root = YAML::Load(file.readAll().toStdString());
    } catch (const YAML::Exception &error) {
        return QStringLiteral("%1 line %2: %3")
            .arg(name)
            .arg(error.mark.line + 1)
            .arg(QString::fromStdString(error.msg));
    }
    if (!root.IsMap())
        return QStringLiteral("%1: a mapping of entries named after scenes is expected").arg(name);
    YAML::Node entry;
    bool found = false;
    // The scene's own name is tried before "default". Once found is set, later matches are
    // ignored, whether a default entry or a duplicate key, so the first matching entry wins.
    for (const std::string &wanted : {sceneName.toStdString(), std::string("default")}) {
        for (const auto &item : root) {
            if (!found && item.first.IsScalar() && item.first.Scalar() == wanted) {
                entry = item.second;
                found = true;
            }
        }
    }
    if (!found)
        return QStringLiteral("%1: no entry named '%2' or 'default'").arg(name, sceneName);
    if (!entry.IsMap())
        return QStringLiteral("%1: the entry must be a mapping of settings")
            .arg(where(path, entry));

    // Keys are applied to a copy, so a failure part way through leaves the caller's options
    // untouched.
    trainingprogram::Options read = options;
    for (const auto &item : entry) {
        const QString key =
            item.first.IsScalar() ? QString::fromStdString(item.first.Scalar()) : QString();
        QString text;
        // Any of these reports that the key takes a single value: a key that is not a scalar, an
        // empty key, or a value that is a map or holds one.
        if (key.isEmpty() || !textOf(item.second, &text))
            return QStringLiteral("%1: %2 takes a single value")
                .arg(where(path, item.first), key.isEmpty() ? QStringLiteral("a key") : key);
        const QString problem = hyperparameters::apply(algorithm, read, key, text);
        if (!problem.isEmpty())
            return QStringLiteral("%1: %2").arg(where(path, item.first), problem);
    }
    // Every hyperparameter the caller already held is written back over the file's value of the
    // same key. Keys that only the file sets remain.
    if (keepChosen) {
        for (auto it = options.hyperparameters.begin(); it != options.hyperparameters.end(); ++it)
            read.hyperparameters.insert(it.key(), it.value());
    }
    // The absolute path is recorded so the file can be found again from any working folder.
    read.hyperparameterFile = QFileInfo(path).absoluteFilePath();
    options = read;
    return QString();
}

} // namespace hyperparameterfile
