#pragma once

#include "training/trainingoptions.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The settings of the built-in algorithms' models, under stable-baselines3's own names: one
// table per algorithm with each key's default and allowed values. The run settings dialog, the
// command line and the settings files all read values through it, and the training program
// gets them as JSON data.
namespace hyperparameters {

enum class Kind
{
    Real,
    Whole,
    // A number, or "lin_<number>": from the number down to 0 over the run.
    Schedule,
    // "auto", "auto_<initial value>" or a fixed number.
    EntropyCoefficient,
    // A torch activation: tanh, relu, elu, leaky_relu, gelu, silu or sigmoid.
    Activation,
    // Hidden layer sizes: [64, 64], or dict(pi=[...], vf=[...]) (qf for SAC).
    Layers,
    // true, false, or dict(norm_obs=..., norm_reward=...).
    Normalization,
};

struct Key
{
    QString name;
    Kind kind;
    // Null where Qorv chooses from the run (PPO's n_steps and batch_size).
    QJsonValue fallback;
    double least = 0;
    double most = 0;
    // Whether the bounds themselves are excluded.
    bool leastOpen = false;
    bool mostOpen = false;
    QString help;
};

// The keys of "ppo" or "sac" in the order the dialog lists them; none for training files.
const QList<Key> &keysOf(const QString &algorithm);
const Key *keyOf(const QString &algorithm, const QString &name);

// The value text gives a key, or none with *error naming the key and why.
std::optional<QJsonValue> read(const Key &key, const QString &text, QString *error);
// A value as the user writes it: 0.0003, lin_0.001, [64, 64], dict(norm_obs=True, ...).
QString textOf(const QJsonValue &value);
// The default as the dialog shows it.
QString defaultText(const Key &key);
// The allowed values, worded for a message.
QString rangeText(const Key &key);

// Applies one key=value as --set and the settings files give it: a hyperparameter, or one of
// the settings files' n_timesteps, n_envs, policy and policy_kwargs. Empty when taken; else the
// problem, naming the key.
QString apply(const QString &algorithm, trainingprogram::Options &options, const QString &key,
              const QString &text);

// Every key of the algorithm with the value the run uses: the given one or the default, with
// Qorv's choices filled in for the options' environments and budget.
QJsonObject resolved(const QString &algorithm, const trainingprogram::Options &options);

} // namespace hyperparameters
