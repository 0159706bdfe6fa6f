#pragma once

#include <QChartView>

struct Evaluation;
class QAreaSeries;
class QChart;
class QLineSeries;
class QValueAxis;

// The evaluations of a monitored run: the mean return as a line inside a band of one spread
// (standard deviation) either side, against the steps of all environments. Values that are not
// finite are left out.
class EvaluationChart final : public QChartView
{
    Q_OBJECT

public:
    explicit EvaluationChart(QWidget *parent = nullptr);

    void addEvaluation(const Evaluation &evaluation);

    QLineSeries *meanSeries() const { return m_mean; }
    QLineSeries *upperSeries() const { return m_upper; }
    QLineSeries *lowerSeries() const { return m_lower; }
    QValueAxis *xAxis() const { return m_xAxis; }
    QValueAxis *yAxis() const { return m_yAxis; }

private:
    QChart *m_chart;
    QValueAxis *m_xAxis;
    QValueAxis *m_yAxis;
    QLineSeries *m_mean;
    QLineSeries *m_upper;
    QLineSeries *m_lower;
    QAreaSeries *m_band;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_lastStep = 0.0;
};
