/*
 * Draws a line chart with one series per name and keeps only the last kPointLimit points of each.
 * Points arrive one at a time through addPoint or in bulk through setPoints. Both paths pass each
 * y through widen, which rejects non-finite values and grows the shared minimum and maximum, and
 * then reapply the axes. The x axis follows the latest x as a window kPointLimit wide, while the y
 * range never shrinks, not even on clear or setNames.
 */
#include "training/graphwidget.h"

#include "training/darkchart.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

GraphWidget::GraphWidget(const QString &title, const QStringList &names, QWidget *parent)
    : QChartView(parent)
    , m_xAxis(new QValueAxis())
    , m_yAxis(new QValueAxis())
    , m_chart(new QChart())
{
    darkchart::setUp(this, m_chart, m_xAxis, m_yAxis, title);
    // Steps are whole numbers.
    m_xAxis->setLabelFormat(QStringLiteral("%.0f"));
    // The y axis opens at the members' starting range of 0 to 1 until added values widen it.
    m_yAxis->setRange(m_minimum, m_maximum);
    darkchart::setTicks(m_yAxis);
    setChart(m_chart);
    setNames(names);
}

void GraphWidget::setNames(const QStringList &names)
{
    m_names = names;
    // The chart deletes the removed series, so m_series is cleared as well to leave no dangling
    // pointers.
    m_chart->removeAllSeries();
    m_series.clear();
    for (const QString &name : names) {
        auto *series = new QLineSeries();
        m_chart->addSeries(series);
        series->attachAxis(m_xAxis);
        series->attachAxis(m_yAxis);
        series->setName(name);
        m_series.append(series);
    }
}

bool GraphWidget::widen(float y)
{
    if (!std::isfinite(y))
        return false;
    m_minimum = std::min(m_minimum, y);
    m_maximum = std::max(m_maximum, y);
    return true;
}

void GraphWidget::applyYRange()
{
    m_yAxis->setRange(m_minimum, m_maximum);
    darkchart::setTicks(m_yAxis);
}

void GraphWidget::applyXRange(double lastX)
{
    // With kPointLimit 100 and lastX 250, the window runs from 151 to 250; until x reaches 99 it
    // stays anchored at 0.
    m_xAxis->setRange(std::max(0.0, lastX - kPointLimit + 1), lastX);
    darkchart::setTicks(m_xAxis, 1.0);
}

void GraphWidget::setSeriesShown(int index, bool shown)
{
    QLineSeries *series = m_series.value(index);
    if (!series)
        return;
    series->setVisible(shown);
    for (QLegendMarker *marker : m_chart->legend()->markers(series))
        marker->setVisible(shown);
}

void GraphWidget::addPoint(int index, int x, float y)
{
    // When the index is out of range or y is not finite, the point is dropped before any series or
    // axis moves.
    if (index < 0 || index >= m_series.size() || !widen(y))
        return;
    QLineSeries *series = m_series[index];
    series->append(x, y);
    // Only the oldest points beyond the limit are trimmed, which is normally one per call.
    if (series->count() > kPointLimit)
        series->removePoints(0, series->count() - kPointLimit);
    applyXRange(x);
    applyYRange();
}

void GraphWidget::setPoints(const QList<QList<QPointF>> &points)
{
    // A value of -1 means no series kept a point, and in that case the x axis is left as it was.
    double lastX = -1.0;
    for (qsizetype i = 0; i < m_series.size(); ++i) {
        QList<QPointF> kept;
        const QList<QPointF> given = points.value(i);
        // Only the last kPointLimit given points are considered. Non-finite ones among them are
        // then dropped, so a series can end up with fewer.
        const qsizetype first = std::max<qsizetype>(0, given.size() - kPointLimit);
        kept.reserve(given.size() - first);
        for (qsizetype k = first; k < given.size(); ++k) {
            if (widen(float(given[k].y())))
                kept.append(given[k]);
        }
        if (!kept.isEmpty())
            lastX = std::max(lastX, kept.last().x());
        // A series with no list in points gets an empty list from value(i) and is emptied.
        m_series[i]->replace(kept);
    }
    if (lastX >= 0.0)
        applyXRange(lastX);
    applyYRange();
}

void GraphWidget::clear()
{
    for (QLineSeries *series : std::as_const(m_series))
        series->clear();
}
