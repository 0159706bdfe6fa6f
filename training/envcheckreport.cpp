/*
 * Holds what an environment check reported. fromJson reads the rows and the speed from the check
 * program's JSON object, and failure builds a one-error report when no check ran. count, table and
 * errorText present that content as a verdict, an aligned table or the error lines alone. Levels
 * are compared exactly, so only lowercase "error" and "warning" are counted.
 */
#include "training/envcheckreport.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

EnvCheckReport EnvCheckReport::fromJson(const QJsonObject &object)
{
    EnvCheckReport report;
    // A missing rows array reads as no rows and a missing field as an empty string; a missing
    // stepsPerSecond reads as 0.
    const QJsonArray rows = object.value(QStringLiteral("rows")).toArray();
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        report.rows.append({row.value(QStringLiteral("level")).toString(),
                            row.value(QStringLiteral("topic")).toString(),
                            row.value(QStringLiteral("text")).toString()});
    }
    report.stepsPerSecond = object.value(QStringLiteral("stepsPerSecond")).toDouble();
    return report;
}

EnvCheckReport EnvCheckReport::failure(const QString &topic, const QString &text)
{
    EnvCheckReport report;
    report.rows.append({QStringLiteral("error"), topic, text});
    return report;
}

bool EnvCheckReport::hasErrors() const
{
    return count(QStringLiteral("error")) > 0;
}

int EnvCheckReport::count(const QString &level) const
{
    return int(std::count_if(rows.cbegin(), rows.cend(),
                             [&level](const Row &row) { return row.level == level; }));
}

QString EnvCheckReport::table() const
{
    // Columns are at least five characters wide, the width of the headings LEVEL and CHECK, and
    // widen to fit the longest level or topic.
    qsizetype levelWidth = 5;
    qsizetype topicWidth = 5;
    for (const Row &row : rows) {
        levelWidth = std::max(levelWidth, row.level.size());
        topicWidth = std::max(topicWidth, row.topic.size());
    }
    QStringList lines;
    lines << QStringLiteral("LEVEL").leftJustified(levelWidth) + QStringLiteral("  ")
                 + QStringLiteral("CHECK").leftJustified(topicWidth) + QStringLiteral("  FINDING");
    for (const Row &row : rows) {
        // A finding of several lines (a traceback) keeps its lines under its own column.
        const QStringList text = row.text.split(QLatin1Char('\n'));
        // The indent spans both columns and their two-space gaps: with a level width of 5 and a
        // topic width of 6 it is 15 spaces.
        const QString indent(levelWidth + topicWidth + 4, QLatin1Char(' '));
        lines << row.level.leftJustified(levelWidth) + QStringLiteral("  ")
                     + row.topic.leftJustified(topicWidth) + QStringLiteral("  ") + text.first();
        for (qsizetype i = 1; i < text.size(); ++i)
            lines << indent + text[i];
    }
    const int errors = count(QStringLiteral("error"));
    const int warnings = count(QStringLiteral("warning"));
    // One error and no warnings reads "1 error, 0 warnings".
    lines << QStringLiteral("%1 error%2, %3 warning%4")
                 .arg(errors)
                 .arg(errors == 1 ? "" : "s")
                 .arg(warnings)
                 .arg(warnings == 1 ? "" : "s");
    return lines.join(QLatin1Char('\n'));
}

QString EnvCheckReport::errorText() const
{
    QStringList lines;
    for (const Row &row : rows) {
        // A multi-line error text keeps its line breaks here, with its later lines unindented.
        if (row.level == QLatin1String("error"))
            lines << row.topic + QStringLiteral(": ") + row.text;
    }
    return lines.join(QLatin1Char('\n'));
}
