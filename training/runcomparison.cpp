/*
 * Turns saved runs into chart curves. read loads one run's header, its folder's settings and its
 * evaluations sorted by step. curves groups runs by scene, algorithm and flattened learning
 * settings, smooths each run, then averages each group at every step any member evaluated. Runs
 * whose remaining settings match exactly share a curve. Labels name only the settings whose
 * printed values differ between curves.
 */
#include "training/runcomparison.h"

#include "training/runfile.h"
#include "training/savedrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace runcomparison {

namespace {

// Settings that say how a run was carried out or watched, not what it learns: runs that differ
// only in them belong to one curve.
const QSet<QString> kIgnored = {
    QStringLiteral("seed"),
    QStringLiteral("interpreter"),
    QStringLiteral("python"),
    QStringLiteral("packages"),
    QStringLiteral("threads"),
    QStringLiteral("subprocesses"),
    QStringLiteral("steps"),
    QStringLiteral("evaluationInterval"),
    QStringLiteral("evaluationEpisodes"),
    QStringLiteral("checkpointInterval"),
    QStringLiteral("resumedFrom"),
    QStringLiteral("algorithm"),
};

// Copies leaf values into into under dotted keys, e.g. {"env":{"count":4}} gives "env.count";
// ignored names are dropped only at the top level, so a nested "seed" is still compared. Arrays
// are kept whole as values.
void flatten(const QJsonObject &object, const QString &prefix, QJsonObject *into)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (prefix.isEmpty() && kIgnored.contains(it.key()))
            continue;
        const QString key = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        if (it.value().isObject())
            flatten(it.value().toObject(), key, into);
        else
            into->insert(key, it.value());
    }
}

// Prints a setting for labels and for telling groups apart. Numbers keep six significant digits,
// so two values equal to that precision count as the same, and missing or null values read "none".
QString valueText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 6);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isString())
        return value.toString();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QStringLiteral("none");
}

// The value of a piecewise-linear curve at x, which lies within its first and last points.
double valueAt(const QList<QPointF> &points, double x)
{
    // Finds the first point at or after x; the points must be sorted by x, which smoothed keeps
    // from the step-sorted evaluations.
    const auto after = std::lower_bound(points.begin(), points.end(), x,
                                        [](const QPointF &p, double at) { return p.x() < at; });
    if (after == points.begin())
        return after->y();
    const QPointF &right = *after;
    const QPointF &left = *(after - 1);
    if (right.x() == x || right.x() == left.x())
        return right.y();
    // Between two points the value is interpolated linearly, e.g. points (0,10) and (100,30) give
    // 20 at x = 50.
    return left.y() + (right.y() - left.y()) * (x - left.x()) / (right.x() - left.x());
}

QJsonObject learningSettings(const ComparedRun &run)
{
    QJsonObject flat;
    flatten(run.settings, QString(), &flat);
    return flat;
}

// Newlines keep the scene, algorithm and settings apart. QJsonObject keeps its keys sorted, so the
// same settings written in another order give the same key.
QString groupKey(const ComparedRun &run, const QJsonObject &settings)
{
    return run.sceneName + u'\n' + run.algorithm + u'\n'
           + QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}

} // namespace

// On failure only *error is set and *run is left as it was; a missing or unreadable summary leaves
// the run with no evaluations.
bool read(const QString &path, ComparedRun *run, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    runfile::RunInfo info;
    QString why;
    if (!runfile::readHeader(file, &info, &why)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    const QFileInfo fileInfo(path);
    *run = ComparedRun();
    run->path = fileInfo.absoluteFilePath();
    run->name = fileInfo.completeBaseName();
    // "cartpole", not "cartpole.envscn": the label has little room.
    run->sceneName = QFileInfo(info.sceneName).completeBaseName();
    run->algorithm = info.algorithm;
    // The folder's settings are the fuller record (the program's own report); older runs have
    // only the file's header.
    QJsonObject settings = readRunFolderFile(path, QStringLiteral("settings.json"));
    if (settings.isEmpty())
        settings = info.settings;
    run->settings = settings;

    run->evaluations = evaluationsOf(readRunFolderFile(path, QStringLiteral("summary.json")));
    // Stable, so evaluations logged at the same step stay in their file order.
    std::stable_sort(run->evaluations.begin(), run->evaluations.end(),
                     [](const Evaluation &a, const Evaluation &b) { return a.step < b.step; });
    return true;
}

QList<QPointF> smoothed(const QList<QPointF> &points, double weight)
{
    // Non-finite weights act as 0 and the top is held below 1, so the smoothed value still moves
    // and the correction below stays above zero.
    weight = std::clamp(std::isfinite(weight) ? weight : 0.0, 0.0, 0.999);
    QList<QPointF> out;
    double last = 0.0;
    int count = 0;
    for (const QPointF &point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            continue;
        last = last * weight + (1.0 - weight) * point.y();
        ++count;
        // Without the correction the curve would start near zero.
        const double debias = 1.0 - std::pow(weight, count);
        out.append({point.x(), debias > 0.0 ? last / debias : point.y()});
    }
    return out;
}

QList<Curve> curves(const QList<ComparedRun> &runs, double smoothing)
{
    QList<QString> order;
    QMap<QString, QList<const ComparedRun *>> groups;
    QMap<QString, QJsonObject> groupSettings;
    // Gathers every setting name of each group's first run; a name absent from a group reads
    // "none" there, so having it at all tells groups apart.
    QSet<QString> keys;
    for (const ComparedRun &run : runs) {
        const QJsonObject settings = learningSettings(run);
        const QString key = groupKey(run, settings);
        if (!groups.contains(key)) {
            order.append(key);
            groupSettings.insert(key, settings);
            for (auto it = settings.begin(); it != settings.end(); ++it)
                keys.insert(it.key());
        }
        groups[key].append(&run);
    }

    // The settings whose values differ between the curves name them.
    QStringList differing;
    for (const QString &key : std::as_const(keys)) {
        QSet<QString> values;
        for (const QString &group : std::as_const(order))
            values.insert(valueText(groupSettings.value(group).value(key)));
        if (values.size() > 1)
            differing.append(key);
    }
    // Sorted, because keys is a set with no fixed order, so labels list their settings
    // alphabetically.
    differing.sort();

    QList<Curve> result;
    for (const QString &key : std::as_const(order)) {
        const QList<const ComparedRun *> &group = groups[key];
        QList<QList<QPointF>> lines;
        QList<double> steps;
        Curve curve;
        for (const ComparedRun *run : group) {
            QList<QPointF> points;
            for (const Evaluation &evaluation : run->evaluations)
                points.append({double(evaluation.step), evaluation.mean});
            points = smoothed(points, smoothing);
            // A run whose evaluations are all non-finite or absent adds neither a line nor its
            // name to the curve.
            if (points.isEmpty())
                continue;
            for (const QPointF &point : std::as_const(points))
                steps.append(point.x());
            lines.append(points);
            curve.runs.append(run->name);
        }
        if (lines.isEmpty())
            continue;
        // The curve's steps are the union of all members' steps, without duplicates.
        std::sort(steps.begin(), steps.end());
        steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
        for (const double step : std::as_const(steps)) {
            QList<double> values;
            // A run contributes only inside its own step range, so past the end of a shorter run
            // the mean and spread come from the remaining runs; every step belongs to at least one
            // line, so values is never empty.
            for (const QList<QPointF> &line : std::as_const(lines))
                if (step >= line.first().x() && step <= line.last().x())
                    values.append(valueAt(line, step));
            double mean = 0.0;
            for (const double value : std::as_const(values))
                mean += value;
            mean /= double(values.size());
            double variance = 0.0;
            for (const double value : std::as_const(values))
                variance += (value - mean) * (value - mean);
            // Population standard deviation (divided by the count, not count - 1), so it is 0
            // where one run covers the step, e.g. values 10 and 20 give mean 15 and spread 5.
            const double spread = std::sqrt(variance / double(values.size()));
            curve.mean.append({step, mean});
            curve.lower.append({step, mean - spread});
            curve.upper.append({step, mean + spread});
        }

        const ComparedRun &first = *group.first();
        QStringList parts;
        // Falls back to the file name when the scene is unnamed; a label reads like "cartpole PPO,
        // learningRate=0.001 (3 runs)".
        parts.append((first.sceneName.isEmpty() ? first.name : first.sceneName) + u' '
                     + first.algorithm.toUpper());
        for (const QString &setting : std::as_const(differing))
            parts.append(setting + u'=' + valueText(groupSettings.value(key).value(setting)));
        curve.label = parts.join(QStringLiteral(", "));
        if (curve.runs.size() > 1)
            curve.label += QStringLiteral(" (%1 runs)").arg(curve.runs.size());
        result.append(curve);
    }
    return result;
}

} // namespace runcomparison
