#pragma once

#include "training/trainingprogram.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QCommandLineParser;
class QEventLoop;
class QTimer;
class Trainer;

// "qorv train SCENE --algo ppo|sac|FILE.py [--steps N] [--python PATH] [--out DIR] [--seed S]
// [--envs N] [--subprocess] [--threads N] [--eval-every N] [--eval-episodes N]
// [--checkpoint-every N] [--resume MODEL]": the Train button's run without a display. Prints a
// progress line every second and a summary; SIGINT or SIGTERM stops the child, which still
// saves its model; the run's records (environment 0's) are saved as they come, its settings,
// TensorBoard logs, evaluations and checkpoints in a folder named like the run file.
// With "--engine rllib [--address ADDRESS]" the run is RllibTrainCommand's instead.
class TrainCommand final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kProgressIntervalMs = 1000;
    // Time the child gets to save its model once asked to stop.
    static constexpr int kStopGraceMs = 15000;

    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);

private:
    explicit TrainCommand(QObject *parent = nullptr);
    int exec(const QCommandLineParser &parser);
    void printProgress();
    void stopOnSignal(int signalNumber);
    void runEnded(const QString &text);
    QString progressText() const;
    qint64 totalSteps() const;

    QPointer<Trainer> m_run;
    QEventLoop *m_loop = nullptr;
    QTimer *m_progress = nullptr;
    QElapsedTimer m_clock;
    qint64 m_steps = 0;
    trainingprogram::Options m_options;
    QString m_modelPath;
    int m_signal = 0;
};
