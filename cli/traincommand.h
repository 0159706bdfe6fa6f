#pragma once

#include "training/trainingprogram.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class CommandSession;
class QCommandLineParser;
class Trainer;
struct TrainingProgress;

// "qorv train SCENE --algo ppo|sac|FILE.py [--steps N] [--python PATH] [--out DIR] [--seed S]
// [--envs N] [--subprocess] [--threads N] [--eval-every N] [--eval-episodes N]
// [--checkpoint-every N] [--resume MODEL] [--hyperparams FILE.yml] [--set KEY=VALUE]...": the Train
// button's run without a display. Prints a progress line every second and a summary; SIGINT or
// SIGTERM stops the child, which still saves its model; the run's records (environment 0's) are
// saved as they come, its settings, TensorBoard logs, evaluations and checkpoints in a folder named
// like the run file. With "--engine rllib [--address ADDRESS]" the run is RllibTrainCommand's
// instead.
class TrainCommand final : public QObject
{
    Q_OBJECT

public:
    // Time the child gets to save its model once asked to stop.
    static constexpr int kStopGraceMs = 15000;

    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);

private:
    // The command line as read, before any rule about it is applied.
    struct Arguments
    {
        QStringList positional;
        QString scenePath;
        QString engine;
        bool rllib = false;
        // ppo, sac or a training file's path.
        QString algorithm;
        QString address;
        bool addressSet = false;
        QString python;
        QString outDir;
        trainingprogram::Options options;
        // Settings whose option did not read as an allowed number.
        QSet<trainingprogram::Setting> unreadable;
        // The engine-specific options given.
        QStringList given;
        // The settings file read (named or found beside the scene), and what was wrong in it
        // or in the --set values; empty when nothing.
        QString hyperparameterFile;
        QString fileProblem;
        QString setProblem;

        bool isCustom() const { return algorithm.endsWith(QLatin1String(".py")); }
        // "ppo", "sac" or "custom".
        QString algorithmKey() const { return isCustom() ? QStringLiteral("custom") : algorithm; }
    };

    explicit TrainCommand(QObject *parent = nullptr);
    static Arguments parse(const QCommandLineParser &parser);
    // The first wrong use of the options, worded for the user; empty when there is none.
    static QString usageProblem(const Arguments &arguments);
    // Checks the files named, exports the scene and trains on it until it ends or is stopped.
    int exec(Arguments arguments);
    void runEnded(const QString &text);
    TrainingProgress progress() const;
    // The progress line; says when no steps came since the last one.
    QString progressText();
    qint64 totalSteps() const;

    QPointer<Trainer> m_run;
    CommandSession *m_session = nullptr;
    qint64 m_steps = 0;
    trainingprogram::Options m_options;
    QString m_modelPath;
    QString m_algorithmKey;
    QString m_algorithmName;
    qint64 m_stepsAtLastLine = -1;
};
