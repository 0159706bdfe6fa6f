/*
 * Parses a subset of Python literals by recursive descent over one string. value looks at the next
 * character and hands off to sequence, callDict, braceDict, number or quoted, and each of these
 * moves the shared position m_at past what it read. Each nested container passes depth plus one,
 * so kMostDepth bounds the recursion. The first fail records its message with the column, and
 * later fails keep that message, so the error names where reading first stopped.
 */
#include "training/literalreader.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Deep enough for any network layout; a bound keeps a hostile file from exhausting the stack.
constexpr int kMostDepth = 32;

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// Dots are allowed after the first character, so nn.Tanh reads as one name.
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

} // namespace

std::optional<QJsonValue> LiteralReader::read(const QString &text, QString *error)
{
    // A fresh reader for each call, so no position or error carries over between reads.
    LiteralReader reader(text);
    std::optional<QJsonValue> result = reader.value(0);
    if (result) {
        reader.skipSpace();
        // Text after a complete value is an error: in "[1] 2" reading stops at the 2, reported as
        // column 5.
        if (reader.m_at < text.size())
            result = reader.fail(QStringLiteral("unexpected text"));
    }
    if (!result && error)
        *error = reader.m_error;
    return result;
}

std::nullopt_t LiteralReader::fail(const QString &why)
{
    // Only the first message is kept; callers pass a failure up as nullopt without calling fail
    // again, so the innermost reason survives.
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 at column %2 of \"%3\"").arg(why).arg(m_at + 1).arg(m_text);
    return std::nullopt;
}

void LiteralReader::skipSpace()
{
    while (m_at < m_text.size() && m_text.at(m_at).isSpace())
        ++m_at;
}

// On a miss, m_at stays after the skipped spaces.
bool LiteralReader::take(QChar c)
{
    skipSpace();
    if (m_at < m_text.size() && m_text.at(m_at) == c) {
        ++m_at;
        return true;
    }
    return false;
}

QString LiteralReader::name()
{
    skipSpace();
    const qsizetype start = m_at;
    // An empty result means no name starts here; value uses that to report the unexpected
    // character.
    if (m_at < m_text.size() && isNameStart(m_text.at(m_at))) {
        while (m_at < m_text.size() && isNamePart(m_text.at(m_at)))
            ++m_at;
    }
    return m_text.mid(start, m_at - start);
}

std::optional<QJsonValue> LiteralReader::value(int depth)
{
    // The top-level value has depth 0, so a value inside more than 32 containers fails.
    if (depth > kMostDepth)
        return fail(QStringLiteral("nested too deeply"));
    skipSpace();
    if (m_at >= m_text.size())
        return fail(QStringLiteral("a value is missing"));
    const QChar c = m_text.at(m_at);
    if (c == u'[' || c == u'(') {
        ++m_at;
        return sequence(c == u'[' ? u']' : u')', depth);
    }
    if (c == u'{') {
        ++m_at;
        return braceDict(depth);
    }
    if (c == u'\'' || c == u'"')
        return quoted();
    // A leading sign or dot goes to number, so '-3' and '.5' are read there.
    if (c.isDigit() || c == u'-' || c == u'+' || c == u'.')
        return number();
    const QString word = name();
    if (word.isEmpty())
        return fail(QStringLiteral("unexpected '%1'").arg(c));
    if (word == QLatin1String("True"))
        return QJsonValue(true);
    if (word == QLatin1String("False"))
        return QJsonValue(false);
    if (word == QLatin1String("None"))
        return QJsonValue(QJsonValue::Null);
    // A bare dict without '(' fails rather than becoming the text "dict".
    if (word == QLatin1String("dict")) {
        if (!take(u'('))
            return fail(QStringLiteral("'(' expected after dict"));
        return callDict(depth);
    }
    skipSpace();
    // A call of anything but dict() would be code, not data.
    if (m_at < m_text.size() && m_text.at(m_at) == u'(')
        return fail(QStringLiteral("only dict(...) may be called, not %1(...)").arg(word));
    // Any other name becomes its own text: nn.Tanh gives the string "nn.Tanh".
    return QJsonValue(word);
}

std::optional<QJsonValue> LiteralReader::sequence(QChar close, int depth)
{
    QJsonArray items;
    // Lists and tuples both become arrays. A comma is required between items and may be followed
    // directly by the closer. A leading comma fails: in "[,1]" the ',' is read as a value and is
    // unexpected.
    while (!take(close)) {
        if (!items.isEmpty() && !take(u','))
            return fail(QStringLiteral("',' or '%1' expected").arg(close));
        // A trailing comma before the closer, as Python allows.
        if (!items.isEmpty() && take(close))
            break;
        const std::optional<QJsonValue> item = value(depth + 1);
        if (!item)
            return std::nullopt;
        items.append(*item);
    }
    return QJsonValue(items);
}

std::optional<QJsonValue> LiteralReader::callDict(int depth)
{
    QJsonObject object;
    bool first = true;
    while (!take(u')')) {
        if (!first && !take(u','))
            return fail(QStringLiteral("',' or ')' expected"));
        if (!first && take(u')'))
            break;
        first = false;
        const QString key = name();
        // Keyword arguments cannot be dotted, so a name such as a.b is refused here.
        if (key.isEmpty() || key.contains(u'.'))
            return fail(QStringLiteral("a keyword expected"));
        if (!take(u'='))
            return fail(QStringLiteral("'=' expected after %1").arg(key));
        const std::optional<QJsonValue> item = value(depth + 1);
        if (!item)
            return std::nullopt;
        // A repeated key keeps the last value, since insert replaces an existing one.
        object.insert(key, *item);
    }
    return QJsonValue(object);
}

std::optional<QJsonValue> LiteralReader::braceDict(int depth)
{
    QJsonObject object;
    while (!take(u'}')) {
        if (!object.isEmpty() && !take(u','))
            return fail(QStringLiteral("',' or '}' expected"));
        if (!object.isEmpty() && take(u'}'))
            break;
        skipSpace();
        // Keys in braces must be quoted strings; a number or a bare name fails here.
        const std::optional<QJsonValue> key = quoted();
        if (!key)
            return std::nullopt;
        if (!take(u':'))
            return fail(QStringLiteral("':' expected"));
        const std::optional<QJsonValue> item = value(depth + 1);
        if (!item)
            return std::nullopt;
        object.insert(key->toString(), *item);
    }
    return QJsonValue(object);
}

std::optional<QJsonValue> LiteralReader::number()
{
    const qsizetype start = m_at;
    while (m_at < m_text.size()) {
        const QChar c = m_text.at(m_at);
        // A sign is taken only as the first character or right after e or E. "1e-3" reads whole,
        // while "1-2" stops at the minus and leaves it for the caller to reject.
        const bool exponentSign = (c == u'-' || c == u'+') && m_at > start
                                  && (m_text.at(m_at - 1) == u'e' || m_text.at(m_at - 1) == u'E');
        if (!(c.isDigit() || c == u'.' || c == u'e' || c == u'E' || c == u'_' || exponentSign
              || ((c == u'-' || c == u'+') && m_at == start)))
            break;
        ++m_at;
    }
    QString text = m_text.mid(start, m_at - start);
    // Underscores act as digit separators, as in Python: "1_000" gives 1000.
    text.remove(u'_');
    bool ok = false;
    // Whole numbers are tried first so that "64" stays an integer. "0.5" and "1e5" fail this step
    // and are read as doubles.
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return QJsonValue(whole);
    const double real = text.toDouble(&ok);
    if (!ok)
        return fail(QStringLiteral("'%1' is not a number").arg(text));
    return QJsonValue(real);
}

std::optional<QJsonValue> LiteralReader::quoted()
{
    if (m_at >= m_text.size() || (m_text.at(m_at) != u'\'' && m_text.at(m_at) != u'"'))
        return fail(QStringLiteral("a quoted string expected"));
    const QChar quote = m_text.at(m_at++);
    const qsizetype start = m_at;
    while (m_at < m_text.size() && m_text.at(m_at) != quote) {
        // Backslashes are refused rather than interpreted, so a string's value is exactly the text
        // between its quotes.
        if (m_text.at(m_at) == u'\\')
            return fail(QStringLiteral("escapes are not read in strings"));
        ++m_at;
    }
    if (m_at >= m_text.size())
        return fail(QStringLiteral("the string is not closed"));
    // m_at++ steps past the closing quote after the length has been taken.
    return QJsonValue(m_text.mid(start, m_at++ - start));
}
