#pragma once

#include <QString>

namespace trainingprogram {

// The built-in training code stored under key ("ppo" or "sac"); empty for any other key.
QString builtInCode(const QString &key);

// The program a run executes: the environment module, then the training code, the import
// marker and the call of train() on one vectorised environment.
QString compose(const QString &module, const QString &trainingCode);

} // namespace trainingprogram
