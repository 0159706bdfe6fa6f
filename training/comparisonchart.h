#pragma once

#include "training/runcomparison.h"

#include <QChartView>

class QChart;
class QValueAxis;

// Saved runs' evaluation curves overlaid: one coloured line per curve (runs of the same
// settings) inside a band of the spread across its runs, named in the legend.
class ComparisonChart final : public QChartView
{
    Q_OBJECT

public:
    explicit ComparisonChart(QWidget *parent = nullptr);

    // Replaces what the chart shows.
    void setCurves(const QList<runcomparison::Curve> &curves);

    QChart *comparison() const { return m_chart; }
    QValueAxis *xAxis() const { return m_xAxis; }
    QValueAxis *yAxis() const { return m_yAxis; }

    // The chart drawn at size into an image file (by its suffix, such as .png), written beside
    // and renamed so that a failure leaves no partial file; false with *error when it fails.
    bool saveImage(const QString &path, const QSize &size, QString *error);

    // The colour of the curve at index, told apart from its neighbours.
    static QColor colourOf(int index);

private:
    QChart *m_chart;
    QValueAxis *m_xAxis;
    QValueAxis *m_yAxis;
};
