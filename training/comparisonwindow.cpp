/*
 * Shows several saved runs side by side. The constructor reads each path through
 * runcomparison::read, keeps the runs that read and lists the rest in a label, then builds the
 * chart and controls. Every slider move calls redraw, which recomputes the smoothed curves from
 * all kept runs and replaces the chart's series. Save Image asks for a path and writes the chart
 * at its current size.
 */
#include "training/comparisonwindow.h"

#include "training/comparisonchart.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The slider's steps: hundredths of the smoothing weight.
constexpr int kSmoothingSteps = 99;
// Sixty steps, a weight of 0.60 when the window first shows.
constexpr int kDefaultSmoothing = 60;

} // namespace

ComparisonWindow::ComparisonWindow(const QStringList &runPaths, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_chart(new ComparisonChart(this))
    , m_smoothing(new QSlider(Qt::Horizontal, this))
    , m_smoothingValue(new QLabel(this))
    , m_problems(new QLabel(this))
{
    // The window deletes itself when closed, so no owner has to free it.
    setAttribute(Qt::WA_DeleteOnClose);
    QStringList problems;
    QStringList names;
    for (const QString &path : runPaths) {
        runcomparison::ComparedRun run;
        QString error;
        if (!runcomparison::read(path, &run, &error)) {
            problems.append(error);
            continue;
        }
        // A run with no evaluations is still kept and named in the title; it is also listed as a
        // problem.
        if (run.evaluations.isEmpty())
            problems.append(
                QStringLiteral("%1 has no evaluations (it trained without them, or has not "
                               "finished)")
                    .arg(QFileInfo(path).fileName()));
        names.append(run.name);
        m_runs.append(run);
    }
    // The title names only the runs that could be read.
    setWindowTitle(QStringLiteral("Compare Runs - %1").arg(names.join(QStringLiteral(", "))));
    m_problems->setText(problems.join(u'\n'));
    // The problems label stays hidden unless some run was skipped or had no evaluations.
    m_problems->setVisible(!problems.isEmpty());
    m_problems->setWordWrap(true);

    m_smoothing->setRange(0, kSmoothingSteps);
    m_smoothing->setValue(kDefaultSmoothing);
    m_smoothing->setAccessibleName(QStringLiteral("Smoothing"));
    auto *smoothingLabel = new QLabel(QStringLiteral("&Smoothing"), this);
    smoothingLabel->setBuddy(m_smoothing);
    auto *save = new QPushButton(QStringLiteral("Save &Image..."), this);

    auto *controls = new QHBoxLayout();
    controls->addWidget(smoothingLabel);
    controls->addWidget(m_smoothing, 1);
    controls->addWidget(m_smoothingValue);
    controls->addStretch(1);
    controls->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_chart, 1);
    layout->addLayout(controls);
    layout->addWidget(m_problems);

    connect(m_smoothing, &QSlider::valueChanged, this, &ComparisonWindow::redraw);
    connect(save, &QPushButton::clicked, this, &ComparisonWindow::askSaveImage);
    resize(900, 560);
    // The first draw happens here, because setValue above ran before the slider was connected to
    // redraw.
    redraw();
}

QString ComparisonWindow::problems() const
{
    return m_problems->text();
}

double ComparisonWindow::smoothing() const
{
    // Slider steps are hundredths: 60 gives 0.60, and the top step, 99, gives 0.99.
    return m_smoothing->value() / 100.0;
}

bool ComparisonWindow::saveImage(const QString &path, QString *error)
{
    return m_chart->saveImage(path, m_chart->size(), error);
}

void ComparisonWindow::redraw()
{
    m_smoothingValue->setText(QString::number(smoothing(), 'f', 2));
    m_chart->setCurves(runcomparison::curves(m_runs, smoothing()));
}

void ComparisonWindow::askSaveImage()
{
    // The dialog opens in the folder holding the first run's path, or in the home folder when
    // there are no runs, and suggests runs.png.
    const QString start =
        m_runs.isEmpty() ? QDir::homePath() : QFileInfo(m_runs.first().path).absolutePath();
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Image"),
                                                QDir(start).filePath(QStringLiteral("runs.png")),
                                                QStringLiteral("PNG images (*.png)"));
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets .png, so "results" is saved as "results.png"; a name that
    // has a suffix picks its own format.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    QString error;
    if (!saveImage(path, &error))
        QMessageBox::warning(
            this, QStringLiteral("Save Image"),
            QStringLiteral("Could not save \"%1\": %2").arg(QDir::toNativeSeparators(path), error));
}
