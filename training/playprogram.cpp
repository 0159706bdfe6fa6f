/*
 * Builds the Python source a player child runs by joining, in order, the exported environment
 * module, the RLlib policy loader, the play script with its settings filled in, and a main guard
 * that sends the import marker and then plays.
 */
#include "training/playprogram.h"

#include "export/codegen.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace playprogram {

bool isCheckpointFolder(const QString &path)
{
    // A path counts as a checkpoint only if it is a folder holding rllib_checkpoint.json.
    return QDir(path).exists(QStringLiteral("rllib_checkpoint.json"));
}

QString compose(const QString &module, const Settings &settings)
{
    QFile loader(QStringLiteral(":/rllibpolicy.py"));
    QFile file(QStringLiteral(":/play.py"));
    // If either resource fails to open, the result is an empty program.
    if (!loader.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject object{
        {QStringLiteral("model"), settings.model},
        {QStringLiteral("episodes"), settings.episodes},
        {QStringLiteral("deterministic"), settings.deterministic},
        {QStringLiteral("seed"), settings.seed < 0 ? QJsonValue() : QJsonValue(settings.seed)},
    };
    // The quoted placeholder '<SETTINGS>' in play.py is replaced by pythonString of the compact
    // JSON, so the script receives all the settings as one string.
    const QString player = applyReplacements(
        QString::fromUtf8(file.readAll()),
        {{QStringLiteral("'<SETTINGS>'"),
          pythonString(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)))}});
    return module + QStringLiteral("\n") + QString::fromUtf8(loader.readAll())
           + QStringLiteral("\n") + player + QStringLiteral(R"(

if __name__ == "__main__":
    _qorv_marker("IMPORT")
    _qorv_play()
)");
}

} // namespace playprogram
