/*
 * Parses the JSON reply of the call analysis program into SpecialCall records whose positions
 * become offsets into the script text. read() clears earlier results, checks the reply as a whole,
 * then checks each call in order. The first malformed part makes fail() clear everything and keep
 * only the error, so calls() never holds a partial list.
 */
#include "export/callreply.h"

#include "export/scripttext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QSet<QString> kNames = {
    QStringLiteral("reward"),
    QStringLiteral("collided"),
    QStringLiteral("terminate"),
    QStringLiteral("truncate"),
    QStringLiteral("add_observation_space"),
    QStringLiteral("add_action_space"),
};

bool isIdentifier(const QString &s)
{
    if (s.isEmpty() || s.at(0).isDigit())
        return false;
    for (QChar c : s) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

// A [line, column, end line, end column] span as a range of the script; false when it is not
// four integers or does not lie inside the script in order.
bool readSpan(const QJsonValue &value, const ScriptText &script, qsizetype *start, qsizetype *end)
{
    const QJsonArray a = value.toArray();
    if (!value.isArray() || a.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        const double d = a.at(i).toDouble(-1.0);
        // The isDouble check rejects strings, booleans and missing entries. d != int(d) rejects
        // fractions such as 2.5, and the 1e9 cap keeps the cast to int in range.
        if (!a.at(i).isDouble() || d < 0 || d > 1e9 || d != int(d))
            return false;
        n[i] = int(d);
    }
    *start = script.offset(n[0], n[1]);
    *end = script.offset(n[2], n[3]);
    // A negative start counts as outside the script; an end before the start is refused, while an
    // empty span passes.
    return *start >= 0 && *end >= *start;
}

} // namespace

bool CallReply::scriptError(const QJsonObject &reply, QString *message)
{
    if (!reply.contains(QLatin1String("error")))
        return false;
    const QJsonObject error = reply.value(QLatin1String("error")).toObject();
    const QString text = error.value(QLatin1String("message")).toString();
    const int line = error.value(QLatin1String("line")).toInt();
    // An error entry that is not an object or has no message still counts as an error reply,
    // reported as a wrongly shaped one; a line of 0 or none drops the "line N: " prefix.
    if (text.isEmpty())
        *message = QStringLiteral("the analysis reply has the wrong shape");
    else if (line > 0)
        *message = QStringLiteral("line ") + QString::number(line) + QStringLiteral(": ") + text;
    else
        *message = text;
    return true;
}

bool CallReply::fail(const QString &message)
{
    m_calls.clear();
    m_longest.clear();
    m_error = message;
    return false;
}

bool CallReply::read(const QByteArray &reply, const ScriptText &script)
{
    m_calls.clear();
    m_longest.clear();
    m_error.clear();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("the analysis reply is not a JSON object"));
    const QJsonObject object = document.object();
    QString message;
    if (scriptError(object, &message))
        return fail(message);

    const QJsonValue calls = object.value(QLatin1String("calls"));
    const QJsonValue longest = object.value(QLatin1String("longest"));
    if (!calls.isArray() || !longest.isString())
        return fail(QStringLiteral("the analysis reply has the wrong shape"));
    m_longest = longest.toString();

    const QString wrongCall = QStringLiteral("the analysis reply has a call of the wrong shape");
    const QJsonArray list = calls.toArray();
    m_calls.reserve(list.size());
    for (const QJsonValue &value : list) {
        const QJsonObject c = value.toObject();
        SpecialCall call;
        call.name = c.value(QLatin1String("name")).toString();
        call.receiver = c.value(QLatin1String("receiver")).toString();
        call.line = c.value(QLatin1String("line")).toInt();
        // The fields are read before the object check, so a non-object value yields empty fields
        // and is refused here.
        if (!value.isObject() || !kNames.contains(call.name) || !isIdentifier(call.receiver)
            || call.line < 1)
            return fail(wrongCall);
        qsizetype calleeStart = 0;
        // The callee span must start where the call starts and end within it. For example, a call
        // from 10 to 30 with a callee from 10 to 21 gives calleeEnd 21.
        if (!readSpan(c.value(QLatin1String("call")), script, &call.start, &call.end)
            || !readSpan(c.value(QLatin1String("callee")), script, &calleeStart, &call.calleeEnd)
            || calleeStart != call.start || call.calleeEnd > call.end)
            return fail(wrongCall);
        if (call.name == QLatin1String("reward")) {
            // Only reward carries a value span, which must lie after the callee name and inside
            // the call; other calls keep their value offsets at -1.
            if (!readSpan(c.value(QLatin1String("value")), script, &call.valueStart, &call.valueEnd)
                || call.valueStart < call.calleeEnd || call.valueEnd > call.end)
                return fail(wrongCall);
            const QJsonValue label = c.value(QLatin1String("label"));
            // An absent label differs from an empty one; a present label that is not a string
            // refuses the reply.
            call.hasLabel = !label.isUndefined();
            if (call.hasLabel && !label.isString())
                return fail(wrongCall);
            call.label = label.toString();
        }
        m_calls.append(call);
    }
    return true;
}
