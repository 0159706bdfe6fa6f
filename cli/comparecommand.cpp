/*
 * Implements 'qorv compare'. run() checks the options in order and stops at the first bad one with
 * exit 2. It then reads every run file, groups and smooths them through runcomparison::curves,
 * prints one summary line per curve and saves the chart as a PNG. Any run file that cannot be read
 * ends the command with exit 1, while a readable run without evaluations only gets a warning.
 */
#include "cli/comparecommand.h"

#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "training/comparisonchart.h"
#include "training/runcomparison.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

const QString kCommand = QStringLiteral("compare");

// Writes the usage message and returns exit code 2, so callers can return its result directly.
int usage(const QString &message)
{
    QTextStream(stderr) << "qorv compare: " << message << "\nTry 'qorv compare --help'.\n";
    return CommandSession::kWrongUsage;
}

} // namespace

QString CompareCommand::description()
{
    return QStringLiteral("Draw the evaluation curves of saved runs in one chart (PNG).");
}

void CompareCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        description()
        + QStringLiteral("\nRuns of the same scene, algorithm and settings (seeds aside) make one "
                         "curve: their mean, with the spread across them as a band."));
    parser.addPositionalArgument(QStringLiteral("RUN"), QStringLiteral("The saved runs (.envrun)."),
                                 QStringLiteral("RUN..."));
    parser.addOption({QStringLiteral("out"), QStringLiteral("The chart's file (.png)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("smoothing"),
                      QStringLiteral("Exponential smoothing weight from 0 (none) to 0.99 "
                                     "(default 0.6)."),
                      QStringLiteral("W"), QStringLiteral("0.6")});
    parser.addOption({QStringLiteral("size"),
                      QStringLiteral("Width and height in pixels (default 1200x700)."),
                      QStringLiteral("WxH"), QStringLiteral("1200x700")});
}

int CompareCommand::run(const QCommandLineParser &parser)
{
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty())
        return usage(QStringLiteral("at least one run file is needed"));
    if (!parser.isSet(QStringLiteral("out")))
        return usage(QStringLiteral("--out FILE.png is needed"));
    const QString out = parser.value(QStringLiteral("out"));
    // Only the suffix is checked, without regard to case: 'chart.PNG' passes, 'chart' does not.
    if (QFileInfo(out).suffix().toLower() != QLatin1String("png"))
        return usage(QStringLiteral("--out takes a .png file"));
    bool ok = false;
    const double smoothing = parser.value(QStringLiteral("smoothing")).toDouble(&ok);
    // The range test is negated so that a NaN, which fails every comparison, is refused too.
    if (!ok || !(smoothing >= 0.0 && smoothing <= 0.99))
        return usage(QStringLiteral("--smoothing takes a number from 0 to 0.99"));
    // At most five digits per side keeps toInt from overflowing. Anything else gives the default
    // QSize, whose sides are negative, and the range check refuses it: '1200x700' passes,
    // '1200*700' does not.
    static const QRegularExpression sizeForm(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch sizeMatch = sizeForm.match(parser.value(QStringLiteral("size")));
    const QSize size = sizeMatch.hasMatch()
                           ? QSize(sizeMatch.captured(1).toInt(), sizeMatch.captured(2).toInt())
                           : QSize();
    if (size.width() < 200 || size.height() < 150 || size.width() > 8000 || size.height() > 8000)
        return usage(QStringLiteral("--size takes WIDTHxHEIGHT from 200x150 to 8000x8000"));

    QList<runcomparison::ComparedRun> runs;
    for (const QString &path : paths) {
        runcomparison::ComparedRun run;
        QString error;
        if (!runcomparison::read(path, &run, &error)) {
            CommandLine::fail(kCommand, QStringLiteral("Reading the run: ") + error);
            return CommandSession::kFailed;
        }
        // Such a run is still appended, and runcomparison::curves decides what becomes of it; if
        // no curve comes back at all, the command fails below.
        if (run.evaluations.isEmpty())
            QTextStream(stderr) << "qorv compare: " << QDir::toNativeSeparators(path)
                                << " has no evaluations (it trained without them, or has not "
                                   "finished); left out\n";
        runs.append(run);
    }
    const QList<runcomparison::Curve> curves = runcomparison::curves(runs, smoothing);
    if (curves.isEmpty()) {
        CommandLine::fail(kCommand, QStringLiteral("None of the runs has evaluations to draw"));
        return CommandSession::kFailed;
    }

    QTextStream stdOut(stdout);
    for (const runcomparison::Curve &curve : curves) {
        // The summary uses each curve's last points, with the upper band minus the mean as the
        // spread; e.g. mean 412.5 and upper 430.0 print '412.50 ± 17.50 at step 50000' when the
        // curve merges several runs.
        const double mean = curve.mean.last().y();
        const double spread = curve.upper.last().y() - mean;
        stdOut << curve.label << ": " << QString::number(mean, 'f', 2);
        if (curve.runs.size() > 1)
            stdOut << " ± " << QString::number(spread, 'f', 2);
        stdOut << " at step " << qint64(curve.mean.last().x()) << '\n';
    }
    ComparisonChart chart;
    chart.setCurves(curves);
    QString error;
    // An image that cannot be saved exits 1 after the summary lines have already been printed.
    if (!chart.saveImage(out, size, &error)) {
        CommandLine::fail(
            kCommand, QStringLiteral("Writing %1: %2").arg(QDir::toNativeSeparators(out), error));
        return CommandSession::kFailed;
    }
    stdOut << "Chart written to " << QDir::toNativeSeparators(out) << Qt::endl;
    return CommandSession::kDone;
}
