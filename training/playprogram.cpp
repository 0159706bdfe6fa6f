#include "training/playprogram.h"

#include "export/codegen.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace playprogram {

QString compose(const QString &module, const Settings &settings)
{
    QFile file(QStringLiteral(":/play.py"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject object{
        {QStringLiteral("model"), settings.model},
        {QStringLiteral("episodes"), settings.episodes},
        {QStringLiteral("deterministic"), settings.deterministic},
        {QStringLiteral("seed"), settings.seed < 0 ? QJsonValue() : QJsonValue(settings.seed)},
    };
    const QString player = applyReplacements(
        QString::fromUtf8(file.readAll()),
        {{QStringLiteral("'<SETTINGS>'"),
          pythonString(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)))}});
    return module + QStringLiteral("\n") + player + QStringLiteral(R"(

if __name__ == "__main__":
    _qorv_marker("IMPORT")
    _qorv_play()
)");
}

} // namespace playprogram
