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

} // namespace darkchart
