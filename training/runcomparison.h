#pragma once

#include "training/trainer.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

// Saved runs side by side: each run's evaluations, runs of the same settings (seeds aside)
// gathered into one curve, the mean across them with the spread between them.
namespace runcomparison {

// What a saved run kept of its evaluations and of how it trained.
struct ComparedRun
{
    QString path;
    // The run's file name without its suffix.
    QString name;
    QString sceneName;
    QString algorithm;
    // How the run trained, as it recorded it. What decides what it learns is compared: the seed
    // and how the run was carried out (interpreter, threads, versions) are not.
    QJsonObject settings;
    QList<Evaluation> evaluations;
};

// One line of the chart: runs of the same scene, algorithm and settings.
struct Curve
{
    QString label;
    QStringList runs;
    // The smoothed mean return at each evaluated step, and one spread (standard deviation
    // across the runs) either side; lower and upper equal mean where one run covers the step.
    QList<QPointF> mean;
    QList<QPointF> lower;
    QList<QPointF> upper;
};

// Reads the run file at path and what its folder kept; false with *error when it is not a
// run file. A run without evaluations reads with none.
bool read(const QString &path, ComparedRun *run, QString *error);

// Exponential smoothing of a curve's values, as training dashboards do: weight 0 keeps them,
// weight near 1 flattens them. Non-finite values are left out.
QList<QPointF> smoothed(const QList<QPointF> &points, double weight);

// The runs gathered by settings, in the order of their first run, each labelled by its scene,
// algorithm, the settings that tell it from the other curves ("group.key=value" for nested
// settings) and its number of runs. Runs
// without evaluations give no curve.
QList<Curve> curves(const QList<ComparedRun> &runs, double smoothing);

} // namespace runcomparison
