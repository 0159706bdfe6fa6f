#pragma once

#include <QDateTime>
#include <QString>

// Where a run keeps its files, all named alike in one folder: the saved records, a folder for
// what the training program writes (settings, logs, evaluations, checkpoints) and the model.
struct RunPaths
{
    // The saved records (.envrun).
    QString runFile;
    // settings.json, TensorBoard logs, evaluations and checkpoints.
    QString folder;
    // stable-baselines3's model (.zip).
    QString model;
    // RLlib's checkpoint folder (.rllib).
    QString rllibCheckpoint;

    // The paths, absolute, of a run of the scene file sceneName started at the time, in dir.
    static RunPaths in(const QString &dir, const QString &sceneName, const QDateTime &started);
};
