#pragma once

#include "training/runcomparison.h"

#include <QWidget>

class ComparisonChart;
class QLabel;
class QSlider;

// Several saved runs' evaluation curves in one chart, smoothed as the user chooses, with the
// runs that could not be compared named below it; "Save Image..." writes the chart as shown.
class ComparisonWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit ComparisonWindow(const QStringList &runPaths, QWidget *parent = nullptr);

    ComparisonChart *chart() const { return m_chart; }
    QSlider *smoothingSlider() const { return m_smoothing; }
    // What could not be compared, one line a run; empty when every run is drawn.
    QString problems() const;
    // The smoothing weight the slider sets, 0 to 0.99.
    double smoothing() const;

    // Saves the chart at its shown size; false with *error when the file cannot be written.
    bool saveImage(const QString &path, QString *error);

private:
    void redraw();
    void askSaveImage();

    QList<runcomparison::ComparedRun> m_runs;
    ComparisonChart *m_chart;
    QSlider *m_smoothing;
    QLabel *m_smoothingValue;
    QLabel *m_problems;
};
