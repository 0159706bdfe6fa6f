/*
 * Plots evaluation results as a mean-return line inside a shaded band from mean minus to mean plus
 * the absolute spread. The constructor builds the chart, both axes and three line series; the band
 * is an area drawn between the upper and lower series. addEvaluation appends one point to each of
 * the three series. It then rescales both axes from the running minimum, maximum and last step
 * kept in the members.
 */
#include "training/evaluationchart.h"

#include "training/darkchart.h"
#include "training/trainer.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

const QColor kMean(QStringLiteral("#6fb3f2"));

} // namespace

EvaluationChart::EvaluationChart(QWidget *parent)
    : QChartView(parent)
    , m_chart(new QChart())
    , m_xAxis(new QValueAxis())
    , m_yAxis(new QValueAxis())
    , m_mean(new QLineSeries())
    , m_upper(new QLineSeries())
    , m_lower(new QLineSeries())
    , m_band(new QAreaSeries(m_upper, m_lower))
{
    darkchart::setUp(this, m_chart, m_xAxis, m_yAxis, QStringLiteral("Evaluation"));
    m_xAxis->setTitleText(QStringLiteral("steps of all environments"));
    m_xAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_xAxis->setRange(0, 1);
    m_yAxis->setRange(0, 1);

    QColor band = kMean;
    // The band uses the mean's colour at alpha 70 out of 255, so the line stays readable over it.
    band.setAlpha(70);
    m_band->setName(QStringLiteral("± spread"));
    m_band->setBrush(band);
    m_band->setPen(Qt::NoPen);
    m_mean->setName(QStringLiteral("mean return"));
    m_mean->setPen(QPen(kMean, 2));
    m_mean->setPointsVisible(true);
    // Only the band and the mean are added to the chart; the upper and lower series are drawn
    // through the band and never appear on their own.
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(m_band), static_cast<QAbstractSeries *>(m_mean)}) {
        m_chart->addSeries(series);
        series->attachAxis(m_xAxis);
        series->attachAxis(m_yAxis);
    }
    setChart(m_chart);
}

void EvaluationChart::addEvaluation(const Evaluation &evaluation)
{
    // A negative spread counts by its magnitude. A NaN or infinite mean or spread drops the whole
    // evaluation, leaving every series and axis unchanged.
    const double spread = std::abs(evaluation.spread);
    if (!std::isfinite(evaluation.mean) || !std::isfinite(spread))
        return;
    const double x = double(evaluation.step);
    const double low = evaluation.mean - spread;
    const double high = evaluation.mean + spread;
    const bool first = m_mean->count() == 0;
    m_mean->append(x, evaluation.mean);
    m_upper->append(x, high);
    m_lower->append(x, low);
    // The first point seeds the running extremes instead of comparing with the initial 0.0.
    // Otherwise a run whose returns are all near -200 would stretch the axis up to zero.
    m_minimum = first ? low : std::min(m_minimum, low);
    m_maximum = first ? high : std::max(m_maximum, high);
    m_lastStep = std::max(m_lastStep, x);
    // A little room above and below, and some height when every value is the same.
    const double margin = std::max(0.05 * (m_maximum - m_minimum), 0.5);
    // For example, extremes of -120 and 80 give a margin of 10 and a range of -130 to 90; extremes
    // of 3 and 3 give 2.5 to 3.5.
    m_yAxis->setRange(m_minimum - margin, m_maximum + margin);
    // The x axis always starts at zero and is at least one wide, so a single evaluation at step 0
    // still gets a usable range.
    m_xAxis->setRange(0, std::max(1.0, m_lastStep));
    // Round ticks: step counts such as 12,228 read badly.
    m_xAxis->applyNiceNumbers();
    m_yAxis->applyNiceNumbers();
    darkchart::setTicks(m_xAxis, 1.0);
    darkchart::setTicks(m_yAxis);
}
