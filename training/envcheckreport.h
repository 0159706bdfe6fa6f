#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// What a check of an environment found: one row per finding, as the check program reports it
// (level "error", "warning" or "info", what was checked, what was found).
struct EnvCheckReport
{
    struct Row
    {
        QString level;
        QString topic;
        QString text;
    };

    QList<Row> rows;
    double stepsPerSecond = 0;

    static EnvCheckReport fromJson(const QJsonObject &object);
    // A report of one error, for a check that could not run.
    static EnvCheckReport failure(const QString &topic, const QString &text);

    bool hasErrors() const;
    int count(const QString &level) const;
    // The rows as a plain-text table, with a closing line counting errors and warnings.
    QString table() const;
    // The errors alone, one a line: what a refused start says.
    QString errorText() const;
};
Q_DECLARE_METATYPE(EnvCheckReport)
