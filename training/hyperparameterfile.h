#pragma once

#include "training/trainingoptions.h"

#include <QString>

// A settings file in the layout researchers already keep per algorithm: a top-level mapping of
// entries named after environments, each a mapping of hyperparameters plus n_timesteps, n_envs,
// policy, normalize and policy_kwargs. A scene takes the entry named after its file's base name,
// else the one named "default".
namespace hyperparameterfile {

// The file a scene's runs take their settings from when none is named: "<base>.<algorithm>.yml"
// beside the scene, else "<base>.yml"; empty when neither exists or the algorithm has no table.
QString besideScene(const QString &scenePath, const QString &algorithm);

// Reads the scene's entry of the file at path into options: hyperparameters, n_timesteps into
// the steps and n_envs into the environments. With keepChosen, hyperparameters options already
// holds win over the file's. Empty when read; else the problem, naming the file, the line and
// the key. Nothing of a file with a problem is applied.
QString apply(const QString &path, const QString &sceneName, const QString &algorithm,
              trainingprogram::Options &options, bool keepChosen = false);

} // namespace hyperparameterfile
