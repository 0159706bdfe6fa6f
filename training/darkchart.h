#pragma once

#include <QString>

class QChart;
class QChartView;
class QValueAxis;

// The training window's charts: dark, with light text and grey grid lines.
namespace darkchart {

// Styles view and chart alike, sets the title and adds the two axes (x below, y on the left).
void setUp(QChartView *view, QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis,
           const QString &title);

// Ticks at round multiples of a round interval (1, 2 or 5 times a power of ten, at least
// `least`) counted from 0, so that 0 itself is a tick and no label reads "-0.00" or "1938.8".
void setTicks(QValueAxis *axis, double least = 0.0);

} // namespace darkchart
