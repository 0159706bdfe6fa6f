/*
 * Parses the second analysis program's JSON reply into the environment class name, or into an
 * error text. Both fields are cleared at the start of each read, so a failed read leaves an empty
 * name.
 */
#include "export/functionreply.h"

#include "export/callreply.h"

#include <QJsonDocument>
#include <QJsonObject>

bool FunctionReply::read(const QByteArray &reply)
{
    m_envName.clear();
    m_error.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        m_error = QStringLiteral("the analysis reply is not a JSON object");
        return false;
    }
    const QJsonObject object = document.object();
    if (CallReply::scriptError(object, &m_error))
        return false;
    const QString name = object.value(QLatin1String("envname")).toString();
    // The name must be non-empty, must not start with a digit, and may hold only letters, digits
    // and underscores. A missing "envname" reads as empty and is refused as the wrong shape.
    bool identifier = !name.isEmpty() && !name.at(0).isDigit();
    for (QChar c : name)
        identifier = identifier && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    if (!identifier) {
        m_error = QStringLiteral("the analysis reply has the wrong shape");
        return false;
    }
    m_envName = name;
    return true;
}
