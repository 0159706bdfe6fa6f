#pragma once

#include <QString>

class TrainingRecordReader;

// Where a run stands, counted from environment 0's records: the command line prints it every
// second and the training window shows it under the replay.
struct TrainingProgress
{
    // The mean return is taken over this many of the last finished episodes.
    static constexpr int kReturnWindow = 10;

    // Steps of all environments together; the environments step together, so each has taken as
    // many as environment 0 recorded.
    qint64 steps = 0;
    qint64 budget = 0;
    // Finished episodes of environment 0: the one under way has no return yet.
    int episodes = 0;
    // Over the last `window` finished episodes; meaningless while window is 0.
    double meanReturn = 0;
    int window = 0;
    // Over the whole run so far, collection and updates alike.
    qint64 stepsPerSecond = 0;
    // At that speed; negative when unknown.
    qint64 secondsLeft = -1;

    static TrainingProgress of(const TrainingRecordReader &records, int environments, qint64 budget,
                               qint64 elapsedMs);

    QString meanText() const;
    // "12,288 of 100,000 steps · 41 episodes · 1,530 steps/s · about 2 min left".
    QString summary() const;
    // "1 episode", "3 episodes".
    static QString count(qint64 n, const QString &one, const QString &many);
};
