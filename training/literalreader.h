#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Reads the small Python literals settings files carry in strings, such as
// "dict(net_arch=[64, 64], activation_fn=nn.Tanh)", as data and never as code: numbers, True,
// False, None, quoted strings, dotted names (kept as their text), lists or tuples, dict(k=v, ...)
// and {'k': v, ...}. Lists become arrays, dicts objects.
class LiteralReader
{
public:
    // The value the whole text holds; none with *error saying where it stops making sense.
    static std::optional<QJsonValue> read(const QString &text, QString *error = nullptr);

private:
    explicit LiteralReader(const QString &text)
        : m_text(text)
    {}

    std::optional<QJsonValue> value(int depth);
    std::optional<QJsonValue> sequence(QChar close, int depth);
    std::optional<QJsonValue> callDict(int depth);
    std::optional<QJsonValue> braceDict(int depth);
    std::optional<QJsonValue> number();
    std::optional<QJsonValue> quoted();
    QString name();
    void skipSpace();
    bool take(QChar c);
    std::nullopt_t fail(const QString &why);

    QString m_text;
    qsizetype m_at = 0;
    QString m_error;
};
