#pragma once

#include <QString>

namespace trainingprogram {

// How a run trains; the defaults are those of the editor's Train button.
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
};

// The environments a run of the algorithm ("ppo", "sac" or "custom") trains when not chosen:
// several for PPO, whose updates wait for whole rollouts; one for SAC and custom files.
int defaultEnvironments(const QString &algorithm);

// Options with the defaults filled in for the algorithm (environments).
Options resolved(const QString &algorithm, Options options);

// The built-in training code stored under key ("ppo" or "sac"); empty for any other key.
QString builtInCode(const QString &key, const Options &options = {});

// The program a run executes: the environment module, the code that builds the environments,
// the training code, then under the main guard the import marker and the call of train() on
// the options' environments. `algorithm` is "ppo", "sac" or "custom".
QString compose(const QString &module, const QString &trainingCode, const Options &options = {},
                const QString &algorithm = QStringLiteral("custom"));

} // namespace trainingprogram
