/*
 * Builds a TrainingProgress snapshot from a record reader and formats it as one line. of() counts
 * steps, finished episodes, the mean return over the last few episodes, speed and time left.
 * summary() joins these with middle dots. It leaves out the mean while no episode has finished,
 * and the time left when it is unknown or the budget is reached.
 */
#include "training/trainingprogress.h"

#include "training/trainingrecordreader.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

TrainingProgress TrainingProgress::of(const TrainingRecordReader &records, int environments,
                                      qint64 budget, qint64 elapsedMs)
{
    TrainingProgress progress;
    // Environments below 1 count as 1: 1,536 recorded steps with 8 environments give 12,288.
    progress.steps = records.stepCount() * std::max(1, environments);
    progress.budget = budget;
    // The last started episode is still running and is not counted; with no episode at all this
    // stays 0.
    progress.episodes = std::max(0, records.episodeCount() - 1);
    const int first = std::max(0, progress.episodes - kReturnWindow);
    double sum = 0;
    // All reward components of an episode add into one total: components 1.5 and -0.5 add 1.0.
    for (int e = first; e < progress.episodes; ++e) {
        for (int i = 0; i < records.rewardCount(); ++i)
            sum += records.episodeReturns(e)[i];
    }
    progress.window = progress.episodes - first;
    progress.meanReturn = progress.window > 0 ? sum / progress.window : 0.0;
    // An elapsed time below 1 ms counts as 1 ms, so there is no division by zero: 12,288 steps in
    // 8,000 ms give 1,536 steps/s.
    const double seconds = std::max<qint64>(1, elapsedMs) / 1000.0;
    progress.stepsPerSecond = qRound64(double(progress.steps) / seconds);
    if (progress.stepsPerSecond > 0)
        progress.secondsLeft =
            std::max<qint64>(0, budget - progress.steps) / progress.stepsPerSecond;
    return progress;
}

QString TrainingProgress::meanText() const
{
    return window > 0 ? QString::number(meanReturn, 'f', 2) : QStringLiteral("-");
}

QString TrainingProgress::count(qint64 n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(QLocale().toString(n), n == 1 ? one : many);
}

QString TrainingProgress::summary() const
{
    const QLocale locale;
    QStringList parts;
    parts << QStringLiteral("%1 of %2 steps").arg(locale.toString(steps), locale.toString(budget));
    parts << count(episodes, QStringLiteral("episode"), QStringLiteral("episodes"));
    if (window > 0)
        parts << QStringLiteral("mean return %1").arg(meanText());
    parts << QStringLiteral("%1 steps/s").arg(locale.toString(stepsPerSecond));
    if (secondsLeft > 0 && steps < budget) {
        // Under a minute shows seconds; otherwise it rounds to the nearest minute, so 150 s gives
        // (150 + 30) / 60 = 3 min.
        parts << (secondsLeft < 60 ? QStringLiteral("about %1 s left").arg(secondsLeft)
                                   : QStringLiteral("about %1 min left")
                                         .arg(locale.toString((secondsLeft + 30) / 60)));
    }
    return parts.join(QStringLiteral(" · "));
}
