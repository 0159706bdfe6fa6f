#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The text of an environment script as the analysis programs see it, and the mapping of their
// positions (line from 1, column in UTF-8 bytes) onto indexes of the text.
class ScriptText
{
public:
    // Decodes a script file's bytes: a byte order mark is dropped, CR LF and lone CR become LF,
    // and the rest must be UTF-8. On failure error names the line.
    static bool decode(const QByteArray &bytes, QString *text, QString *error);

    explicit ScriptText(const QString &text);

    const QString &text() const { return m_text; }
    int lineCount() const { return int(m_lineStarts.size()); }

    // The index of a position reported by Python, or -1 when it lies outside the line or
    // inside a character.
    qsizetype offset(int line, int byteColumn) const;

private:
    QString m_text;
    QList<qsizetype> m_lineStarts;
};
