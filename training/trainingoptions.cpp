/*
 * Gives each user setting its allowed values and checks Options against them. valueOf reads a
 * setting's number out of Options, rangeOf gives its bounds, and check walks the numeric settings
 * in order before it looks at the resume file. defaults() and resolved() fill in, respectively,
 * the values a user starts from and the ones left to the algorithm.
 */
#include "training/trainingoptions.h"

#include <QFileInfo>

#include <limits>

namespace trainingprogram {

namespace {

// The largest qint64, so steps and intervals have no practical upper bound.
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
constexpr qint64 kEvaluationInterval = 10000;
constexpr qint64 kCheckpointInterval = 20000;

qint64 valueOf(const Options &options, Setting setting)
{
    switch (setting) {
    case Setting::Steps:
        return options.steps;
    case Setting::Seed:
        return options.seed;
    case Setting::Environments:
        return options.environments;
    case Setting::Threads:
        return options.threads;
    case Setting::EvaluationInterval:
        return options.evaluationInterval;
    case Setting::EvaluationEpisodes:
        return options.evaluationEpisodes;
    case Setting::CheckpointInterval:
        return options.checkpointInterval;
    // Resume is a path, not a number; check never asks valueOf for it.
    case Setting::Resume:
        break;
    }
    return 0;
}

} // namespace

Range rangeOf(Setting setting)
{
    switch (setting) {
    case Setting::Steps:
        return {1, kNoLimit};
    case Setting::Seed:
        return {0, 0xffffffffLL};
    case Setting::Environments:
        return {1, 256};
    case Setting::Threads:
        return {0, 256};
    case Setting::EvaluationInterval:
    case Setting::CheckpointInterval:
        return {0, kNoLimit};
    case Setting::EvaluationEpisodes:
        return {1, 1000};
    // Resume gets the default Range {0, 0}, which holds only 0.
    case Setting::Resume:
        break;
    }
    return {};
}

std::optional<Problem> check(const Options &options, const QString &algorithm)
{
    for (const Setting setting :
         {Setting::Steps, Setting::Seed, Setting::Environments, Setting::Threads,
          Setting::EvaluationInterval, Setting::EvaluationEpisodes, Setting::CheckpointInterval}) {
        const qint64 value = valueOf(options, setting);
        // A negative seed and zero environments skip the range test: seed -1 or -7 passes, while
        // environments -1 still fails the range 1 to 256.
        const bool notGiven = (setting == Setting::Seed && value < 0)
                              || (setting == Setting::Environments && value == 0);
        if (!notGiven && !rangeOf(setting).contains(value))
            return Problem{setting, Problem::OutOfRange};
    }
    // The algorithm is tested before the file, so "custom" with a missing resume file reports
    // ResumeWithTrainingFile.
    if (options.resumeFrom.isEmpty())
        return std::nullopt;
    if (algorithm != QLatin1String("ppo") && algorithm != QLatin1String("sac"))
        return Problem{Setting::Resume, Problem::ResumeWithTrainingFile};
    // A folder at the path fails this too, since isFile is false for directories.
    if (!QFileInfo(options.resumeFrom).isFile())
        return Problem{Setting::Resume, Problem::ResumeMissing};
    return std::nullopt;
}

Options defaults()
{
    Options options;
    options.evaluationInterval = kEvaluationInterval;
    options.evaluationEpisodes = 5;
    options.checkpointInterval = kCheckpointInterval;
    return options;
}

int defaultEnvironments(const QString &algorithm)
{
    return algorithm == QLatin1String("ppo") ? 8 : 1;
}

Options resolved(const QString &algorithm, Options options)
{
    // Any value at or below 0 takes the default, not only 0: -3 with "ppo" becomes 8.
    if (options.environments <= 0)
        options.environments = defaultEnvironments(algorithm);
    return options;
}

} // namespace trainingprogram
