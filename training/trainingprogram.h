#pragma once

#include <QString>

namespace trainingprogram {

// How a built-in algorithm trains; the defaults are those of the editor's Train button.
struct Options
{
    qint64 steps = 100000;
    // Negative: no fixed seed.
    qint64 seed = -1;
    // Where the trained model is saved (stable-baselines3's zip); empty: not saved. With a path,
    // SIGTERM and SIGINT end the learning early and the model reached so far is still saved.
    QString modelPath;
};

// The built-in training code stored under key ("ppo" or "sac"); empty for any other key.
QString builtInCode(const QString &key, const Options &options = {});

// The program a run executes: the environment module, then the training code, the import
// marker and the call of train() on one vectorised environment.
QString compose(const QString &module, const QString &trainingCode);

} // namespace trainingprogram
