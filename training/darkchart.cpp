/*
 * Shared dark styling for the training charts. setUp colours the view, chart, legend and both
 * axes, then adds the axes to the chart. setTicks is called after an axis range is set and picks a
 * round tick interval with a label format to match.
 */
#include "training/darkchart.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace darkchart {

void setUp(QChartView *view, QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis,
           const QString &title)
{
    view->setObjectName(QStringLiteral("DarkChart"));
    const QColor text(QStringLiteral("#e0e0e0"));
    const QColor grid(QStringLiteral("#767676"));
    chart->setTitle(title);
    chart->setBackgroundBrush(QColor(QStringLiteral("#1f1f1f")));
    chart->setTitleBrush(text);
    chart->legend()->setLabelColor(text);
    for (QValueAxis *axis : {xAxis, yAxis}) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        axis->setGridLineColor(grid);
        axis->setMinorGridLineColor(grid);
    }
    view->setRenderHint(QPainter::Antialiasing);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
}

void setTicks(QValueAxis *axis, double least)
{
    const double span = axis->max() - axis->min();
    // An empty, reversed or infinite range leaves the axis's ticks as they were.
    if (!std::isfinite(span) || span <= 0)
        return;
    // About five ticks.
    const double raw = span / 5.0;
    // A span of 37 gives raw 7.4 and power 1; factors 1, 2 and 5 fall short, so 10 is taken. A
    // span of 0.3 gives raw 0.06, power 0.01 and an interval of 0.1.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double interval = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        interval = factor * power;
        if (interval >= raw)
            break;
    }
    interval = std::max(interval, least);
    // The number of decimals follows the interval: 0.1 gives one, 0.05 gives two, and 1 or 10 give
    // none.
    const int decimals = std::max(0, int(-std::floor(std::log10(interval))));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    axis->setTickInterval(interval);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
}

} // namespace darkchart
