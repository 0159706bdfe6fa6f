#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Writes the scene description in the fixed text layout the generated environment and the
// exported assets file share: tab indentation, one value per line in block containers, inline
// arrays on one line. Every element is followed by "," and the layout character; end() takes
// the last separator back off.
class JsonTextWriter final
{
public:
    void beginObject();
    void beginObject(const QString &key);
    void beginArray();
    void beginArray(const QString &key);
    void beginInlineArray();
    void beginInlineArray(const QString &key);

    void writeString(const QString &key, const QString &value);
    void writeValue(const QString &key, const QVariant &value);
    void writeValue(const QVariant &value);
    // Pairs are rounded to single precision and six significant digits.
    void writePair(double a, double b);
    void writePair(const QString &key, double a, double b);

    void end();

    const QString &text() const { return m_text; }

    // The text a single value is written as.
    static QString valueText(const QVariant &value);

private:
    enum Kind
    {
        Array = 0,
        Object = 1
    };

    void indent();
    void open(const QString &opening, Kind kind, char layout);
    char layout() const { return m_layouts.isEmpty() ? '\n' : m_layouts.last(); }

    static QString pairText(double a, double b);

    QString m_text;
    QList<int> m_kinds;
    QList<char> m_layouts;
    int m_depth = 0;
};
