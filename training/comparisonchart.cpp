/*
 * Draws the evaluation curves of compared runs on a dark chart and writes that chart as an image.
 * The constructor styles the chart through darkchart and sets placeholder 0 to 1 ranges. setCurves
 * then rebuilds every series from the given curves and refits both axes to their data. saveImage
 * renders the view at a requested size, encodes it in memory and hands the bytes to
 * filewriter::replace. Colours come from colourOf by curve index, so a curve and its band share
 * one colour.
 */
#include "training/comparisonchart.h"

#include "core/filewriter.h"
#include "training/darkchart.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QFileInfo>
#include <QImageWriter>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

ComparisonChart::ComparisonChart(QWidget *parent)
    : QChartView(parent)
    , m_chart(new QChart())
    , m_xAxis(new QValueAxis())
    , m_yAxis(new QValueAxis())
{
    darkchart::setUp(this, m_chart, m_xAxis, m_yAxis, QStringLiteral("Evaluation"));
    m_xAxis->setTitleText(QStringLiteral("steps of all environments"));
    m_yAxis->setTitleText(QStringLiteral("mean return"));
    m_xAxis->setRange(0, 1);
    m_yAxis->setRange(0, 1);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // Square and edge to edge: a saved image has no frame around the chart.
    m_chart->setBackgroundRoundness(0);
    setBackgroundBrush(m_chart->backgroundBrush());
    setFrameShape(QFrame::NoFrame);
    setChart(m_chart);
}

// Eight colours repeat by index modulo eight, so index 9 gets the second colour, the same as index
// 1.
QColor ComparisonChart::colourOf(int index)
{
    // Light enough for the dark background, far apart in hue.
    static const QList<QColor> colours = {
        QColor(QStringLiteral("#6fb3f2")), QColor(QStringLiteral("#f2a65a")),
        QColor(QStringLiteral("#7fd17f")), QColor(QStringLiteral("#e36f8a")),
        QColor(QStringLiteral("#b99af0")), QColor(QStringLiteral("#e8d86a")),
        QColor(QStringLiteral("#5fd0c8")), QColor(QStringLiteral("#c8c8c8")),
    };
    return colours.at(index % colours.size());
}

void ComparisonChart::setCurves(const QList<runcomparison::Curve> &curves)
{
    m_chart->removeAllSeries();
    // least and most start at 0 and 1, but the first point overwrites them. With no points at all
    // they stay as they are, giving a y range of -0.5 to 1.5 and an x range of 0 to 1.
    double least = 0.0, most = 1.0, lastStep = 1.0;
    bool first = true;
    for (int i = 0; i < curves.size(); ++i) {
        const runcomparison::Curve &curve = curves.at(i);
        const QColor colour = colourOf(i);
        // A band is drawn only where some upper value lies above the mean; a curve whose upper
        // equals its mean at every point gets a line alone. upper and lower are read by the mean's
        // index, so each must hold a point for every mean point.
        bool spread = false;
        for (int k = 0; k < curve.mean.size(); ++k)
            spread = spread || curve.upper.at(k).y() > curve.mean.at(k).y();
        if (spread) {
            auto *upper = new QLineSeries();
            auto *lower = new QLineSeries();
            upper->append(curve.upper);
            lower->append(curve.lower);
            auto *band = new QAreaSeries(upper, lower);
            QColor fill = colour;
            fill.setAlpha(60);
            band->setBrush(fill);
            band->setPen(Qt::NoPen);
            // The series must be in the chart before attachAxis is called, and its legend marker
            // exists only once the series has been added.
            m_chart->addSeries(band);
            band->attachAxis(m_xAxis);
            band->attachAxis(m_yAxis);
            // The band belongs to its line: one legend entry per curve.
            m_chart->legend()->markers(band).first()->setVisible(false);
        }
        auto *line = new QLineSeries();
        line->setName(curve.label);
        line->setPen(QPen(colour, 2));
        line->append(curve.mean);
        m_chart->addSeries(line);
        line->attachAxis(m_xAxis);
        line->attachAxis(m_yAxis);
        for (int k = 0; k < curve.mean.size(); ++k) {
            const double low = curve.lower.at(k).y();
            const double high = curve.upper.at(k).y();
            least = first ? low : std::min(least, low);
            most = first ? high : std::max(most, high);
            lastStep = first ? curve.mean.at(k).x() : std::max(lastStep, curve.mean.at(k).x());
            first = false;
        }
    }
    // The margin is 5% of the data's height, never under 0.5. Returns from -120 to 80 give a
    // margin of 10 and a range of -130 to 90; a flat curve at 3 gets 2.5 to 3.5.
    const double margin = std::max(0.05 * (most - least), 0.5);
    m_yAxis->setRange(least - margin, most + margin);
    // The x range keeps 1 as its least end, so a curve that stops at step 0 still has width. Ticks
    // on x are at least 1 apart, since steps are whole numbers.
    m_xAxis->setRange(0, std::max(1.0, lastStep));
    m_xAxis->applyNiceNumbers();
    m_yAxis->applyNiceNumbers();
    darkchart::setTicks(m_xAxis, 1.0);
    darkchart::setTicks(m_yAxis);
}

bool ComparisonChart::saveImage(const QString &path, const QSize &size, QString *error)
{
    // The widget is resized first, so the grab is taken at the requested pixel size.
    resize(size);
    const QImage image = grab().toImage();
    // The suffix, lowercased, picks the encoder: "chart.PNG" is written as png. An unknown suffix
    // fails in write below, before any file is touched.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return false;
    }
    // The lambda reports success only if every encoded byte went to the device.
    return filewriter::replace(
        path, [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); }, error);
}
