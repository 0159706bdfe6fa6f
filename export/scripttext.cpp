/*
 * Decodes script bytes into text with LF line ends that must be UTF-8, and maps positions given as
 * line and UTF-8 byte column onto indexes of that text. The constructor records where each line
 * starts; offset walks one line converting bytes into UTF-16 units.
 */
#include "export/scripttext.h"

#include <QStringDecoder>

bool ScriptText::decode(const QByteArray &bytes, QString *text, QString *error)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // CR LF is replaced before lone CR, so each pair yields one LF rather than two.
    data.replace("\r\n", "\n");
    data.replace('\r', '\n');

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(data);
    if (decoder.hasError()) {
        // Find the first line that does not decode, for the message.
        int line = 1;
        qsizetype start = 0;
        // Decodes the lines one at a time and stops at the first that fails; start can equal
        // data.size() after a trailing LF, which checks an empty last line.
        while (start <= data.size()) {
            qsizetype end = data.indexOf('\n', start);
            if (end < 0)
                end = data.size();
            QStringDecoder lineDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decodedLine =
                lineDecoder.decode(QByteArrayView(data).sliced(start, end - start));
            if (lineDecoder.hasError())
                break;
            ++line;
            start = end + 1;
        }
        *error = QStringLiteral("line %1: the script is not UTF-8 text").arg(line);
        return false;
    }
    *text = decoded;
    return true;
}

ScriptText::ScriptText(const QString &text)
    : m_text(text)
{
    m_lineStarts.append(0);
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        if (m_text.at(i) == QLatin1Char('\n'))
            m_lineStarts.append(i + 1);
    }
}

qsizetype ScriptText::offset(int line, int byteColumn) const
{
    if (line < 1 || line > m_lineStarts.size() || byteColumn < 0)
        return -1;
    const qsizetype start = m_lineStarts.at(line - 1);
    // A line's end excludes its LF; the last line ends at the end of the text.
    const qsizetype end = line < m_lineStarts.size() ? m_lineStarts.at(line) - 1 : m_text.size();
    // Walk the line counting UTF-8 bytes per UTF-16 unit; most columns sit in ASCII text.
    int bytes = 0;
    qsizetype i = start;
    while (bytes < byteColumn && i < end) {
        const char16_t c = m_text.at(i).unicode();
        // One byte below 0x80, two below 0x800, four for a surrogate pair (two units), three
        // otherwise, a lone surrogate included.
        if (c < 0x80) {
            bytes += 1;
            i += 1;
        } else if (c < 0x800) {
            bytes += 2;
            i += 1;
        } else if (QChar::isHighSurrogate(c) && i + 1 < end
                   && QChar::isLowSurrogate(m_text.at(i + 1).unicode())) {
            bytes += 4;
            i += 2;
        } else {
            bytes += 3;
            i += 1;
        }
    }
    // A column inside a multi-byte character overshoots, e.g. column 1 on a line starting with 'é'
    // reaches 2 bytes, and one past the line's end stops short; both give -1.
    return bytes == byteColumn ? i : -1;
}
