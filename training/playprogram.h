#pragma once

#include <QString>

namespace playprogram {

// What a player child plays: a saved model, for some episodes, on one environment.
struct Settings
{
    // A stable-baselines3 model (.zip) of PPO or SAC, or an RLlib PPO checkpoint folder.
    QString model;
    int episodes = 1;
    // The policy's most likely action; false samples from it.
    bool deterministic = true;
    // Negative: no fixed seed.
    qint64 seed = -1;
};

// The exit code of a player that refused a model whose spaces do not fit the scene.
constexpr int kMisfitExitCode = 3;

// An RLlib checkpoint folder, as "qorv train --engine rllib" saves it.
bool isCheckpointFolder(const QString &path);

// The program a player runs: the environment module (the training variant, whose environment
// sends the records), then the player, called under the main guard after the import marker.
QString compose(const QString &module, const Settings &settings);

} // namespace playprogram
