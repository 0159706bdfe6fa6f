#include "training/darkchart.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QValueAxis>

namespace darkchart {

void setUp(QChartView *view, QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis,
           const QString &title)
{
    view->setStyleSheet(QStringLiteral(R"(
        QChartView {
            background: #1f1f1f;
            border: none;
        }
    )"));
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

} // namespace darkchart
