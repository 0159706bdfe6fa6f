#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QStringList>

class QChart;
class QLineSeries;
class QValueAxis;

// A dark line chart with one series per reward component, showing a sliding window of the last
// 100 steps. Its y range only widens, over every finite value ever added; a value that is not
// finite is neither drawn nor allowed to move the axes.
class GraphWidget final : public QChartView
{
    Q_OBJECT

public:
    static constexpr int kPointLimit = 100;

    GraphWidget(const QString &title, const QStringList &names, QWidget *parent = nullptr);

    void setNames(const QStringList &names);
    // Appends one point to series `index`; an index beyond the series is ignored.
    void addPoint(int index, int x, float y);
    // Replaces the points of every series at once (one replace per series); `points` holds one
    // list per series, x ascending.
    void setPoints(const QList<QList<QPointF>> &points);
    void clear();
    // Shows or hides series `index` with its legend entry.
    void setSeriesShown(int index, bool shown);

    QLineSeries *series(int index) const { return m_series.value(index); }
    qsizetype seriesCount() const { return m_series.size(); }
    QValueAxis *xAxis() const { return m_xAxis; }
    QValueAxis *yAxis() const { return m_yAxis; }

private:
    bool widen(float y);
    void applyYRange();
    void applyXRange(double lastX);

    QValueAxis *m_xAxis;
    QValueAxis *m_yAxis;
    QChart *m_chart;
    QList<QLineSeries *> m_series;
    QStringList m_names;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
};
