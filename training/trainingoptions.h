#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace trainingprogram {

// How a run trains. A default-made Options is a bare run with nothing monitored; defaults() gives
// the settings a user starts from.
struct Options
{
    qint64 steps = 100000;
    // Negative: no fixed seed.
    qint64 seed = -1;
    // Where the trained model is saved (stable-baselines3's zip); empty: not saved. With a path,
    // SIGTERM and SIGINT end the learning early and the model reached so far is still saved.
    QString modelPath;
    // Environments trained side by side; 0: the algorithm's own number (defaultEnvironments).
    int environments = 0;
    // The environments in worker processes instead of all in the training process.
    bool subprocesses = false;
    // Threads torch may use in the training process; 0: torch's own choice.
    int threads = 1;

    // A monitored run writes into this folder: TensorBoard logs, evaluations and checkpoints.
    // Empty: none of them.
    QString runFolder;
    // Steps between two evaluations on a separate environment; 0: no evaluation.
    qint64 evaluationInterval = 0;
    int evaluationEpisodes = 5;
    // Steps between two checkpoints; 0: none.
    qint64 checkpointInterval = 0;
    // A saved model or checkpoint the built-in algorithm continues from; empty: a new model.
    QString resumeFrom;

    // The built-in algorithm's hyperparameters given, each checked against its table
    // (hyperparameters.h); a key not given takes its default.
    QJsonObject hyperparameters;
    // The settings file the values came from, for the record; empty: none.
    QString hyperparameterFile;
};

// The settings a user gives, each with its allowed values below.
enum class Setting
{
    Steps,
    Seed,
    Environments,
    Threads,
    EvaluationInterval,
    EvaluationEpisodes,
    CheckpointInterval,
    Resume,
};

struct Range
{
    qint64 least = 0;
    qint64 most = 0;

    bool contains(qint64 value) const { return value >= least && value <= most; }
};

// The values a setting may take when given. Environments and seed also take the "not given"
// values of Options (0 and a negative seed), which are no choice of the user's.
Range rangeOf(Setting setting);

// Why settings cannot run.
struct Problem
{
    enum Kind
    {
        OutOfRange,
        // Only the built-in algorithms continue a saved model.
        ResumeWithTrainingFile,
        ResumeMissing,
    };
    Setting setting;
    Kind kind;
};

// The first problem of options for the algorithm ("ppo", "sac" or "custom"), in the order of
// Setting; none when they can run. The run settings dialog and the train command both ask it.
std::optional<Problem> check(const Options &options, const QString &algorithm);

// The settings of a session's first run and of "qorv train" without options: evaluations and
// checkpoints on.
Options defaults();

// The environments a run of the algorithm ("ppo", "sac" or "custom") trains when not chosen:
// several for PPO, whose updates wait for whole rollouts; one for SAC and custom files.
int defaultEnvironments(const QString &algorithm);

// Options with the defaults filled in for the algorithm (environments).
Options resolved(const QString &algorithm, Options options);

} // namespace trainingprogram
