#pragma once

#include "training/trainingoptions.h"

#include <QString>

namespace trainingprogram {

// The built-in training code stored under key ("ppo" or "sac"); empty for any other key.
QString builtInCode(const QString &key, const Options &options = {});

// The steps a built-in algorithm takes between two checks of its budget, all environments
// together: PPO collects whole rollouts, SAC steps every environment at once. A run ends at
// the first multiple of it that reaches the budget. 0 for a training file, which is its own judge.
qint64 stepsPerRound(const QString &key, const Options &options = {});

// The program a run executes: the environment module, the code that builds the environments,
// the training code, then under the main guard the import marker and the call of train() on
// the options' environments. `algorithm` is "ppo", "sac" or "custom".
QString compose(const QString &module, const QString &trainingCode, const Options &options = {},
                const QString &algorithm = QStringLiteral("custom"));

} // namespace trainingprogram
