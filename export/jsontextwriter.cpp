/*
 * Builds JSON text by appending to one string. Two parallel stacks hold the kind and layout of
 * each open container, and a depth counter sets the tab indentation of block lines. end() looks
 * back two characters to remove the last separator, closes with "]" or "}" and, inside an outer
 * container, appends that container's own ",\n". A call to end() with nothing open does nothing.
 */
#include "export/jsontextwriter.h"

#include <array>
#include <charconv>

namespace {

QString keyPrefix(const QString &key)
{
    return QStringLiteral("\"%1\": ").arg(key);
}

} // namespace

void JsonTextWriter::indent()
{
    // Only lines inside block containers are indented; elements of an inline array follow each
    // other on one line, and top-level text gets no indentation.
    if (!m_layouts.isEmpty() && m_layouts.last() == '\n')
        m_text += QString(m_depth, QLatin1Char('\t'));
}

void JsonTextWriter::open(const QString &opening, Kind kind, char layout)
{
    indent();
    m_text += opening;
    if (layout == '\n') {
        m_text += QLatin1Char('\n');
        ++m_depth;
    }
    m_kinds.append(kind);
    m_layouts.append(layout);
}

void JsonTextWriter::beginObject()
{
    open(QStringLiteral("{"), Object, '\n');
}

void JsonTextWriter::beginObject(const QString &key)
{
    open(keyPrefix(key) + QLatin1Char('{'), Object, '\n');
}

void JsonTextWriter::beginArray()
{
    open(QStringLiteral("["), Array, '\n');
}

void JsonTextWriter::beginArray(const QString &key)
{
    open(keyPrefix(key) + QLatin1Char('['), Array, '\n');
}

void JsonTextWriter::beginInlineArray()
{
    open(QStringLiteral("["), Array, ' ');
}

void JsonTextWriter::beginInlineArray(const QString &key)
{
    open(keyPrefix(key) + QLatin1Char('['), Array, ' ');
}

void JsonTextWriter::writeString(const QString &key, const QString &value)
{
    indent();
    m_text += keyPrefix(key);
    m_text += QStringLiteral("\"%1\",").arg(value) + QLatin1Char(layout());
}

void JsonTextWriter::writeValue(const QString &key, const QVariant &value)
{
    indent();
    m_text += keyPrefix(key) + valueText(value) + QLatin1Char(',') + QLatin1Char(layout());
}

void JsonTextWriter::writeValue(const QVariant &value)
{
    indent();
    m_text += valueText(value) + QLatin1Char(',') + QLatin1Char(layout());
}

void JsonTextWriter::writePair(double a, double b)
{
    indent();
    m_text += pairText(a, b) + QLatin1Char(',') + QLatin1Char(layout());
}

void JsonTextWriter::writePair(const QString &key, double a, double b)
{
    indent();
    m_text += keyPrefix(key) + pairText(a, b) + QLatin1Char(',') + QLatin1Char(layout());
}

void JsonTextWriter::end()
{
    if (m_layouts.isEmpty())
        return;
    const char closing = m_layouts.last();
    // Inline trace: "[1, 2, " loses ", " and closes as "[1, 2]". Block trace: "{\n\t"a": 1,\n"
    // loses ",\n", gets a newline at the outer depth and then "}".
    if (m_text.size() >= 2 && m_text.at(m_text.size() - 2) == QLatin1Char(',')) {
        m_text.chop(2);
        if (closing == '\n') {
            m_text += QLatin1Char('\n');
            --m_depth;
        }
        indent();
    } else if (closing == '\n') {
        // An empty block container closes on the line it opened: "[]" or "{}".
        m_text.chop(1);
        --m_depth;
    }
    m_layouts.removeLast();
    m_text += m_kinds.takeLast() == Array ? QLatin1Char(']') : QLatin1Char('}');
    // The outermost container ends without a separator.
    if (!m_layouts.isEmpty())
        m_text += QStringLiteral(",\n");
}

QString JsonTextWriter::valueText(const QVariant &value)
{
    // Qt 6.4 widens a float to double before formatting (0.3f becomes 0.30000001192092896);
    // the float's own shortest form reads back as the same float and is what the user typed.
    if (value.typeId() == QMetaType::Float) {
        std::array<char, 32> buffer{};
        // With no format given, to_chars writes the shortest text that reads back as the same
        // float: 0.3f gives "0.3". The buffer holds any such form.
        const auto result =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value.toFloat());
        return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    }
    return value.toString();
}

QString JsonTextWriter::pairText(double a, double b)
{
    // Each value is cast to float first, then written with 'g' and the default precision of six
    // significant digits: 0.1 gives "0.1" and 1.0/3 gives "0.333333".
    return QStringLiteral("[%1, %2]")
        .arg(double(float(a)), 0, 'g', -1)
        .arg(double(float(b)), 0, 'g', -1);
}
