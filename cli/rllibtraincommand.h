#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class CommandSession;
class PythonRunner;
class QJsonObject;

// What "qorv train --engine rllib" was asked for, checked by the train command.
struct RllibTrainSettings
{
    QString scenePath;
    qint64 steps = 100000;
    // Environment runners, each a Ray worker process with one environment.
    int runners = 2;
    // Threads torch may use in each process; 0: torch's own choice.
    int threads = 1;
    // Negative: no fixed seed.
    qint64 seed = -1;
    // Empty: the Ray venv of the checkout or of the working folder, else the first interpreter
    // found that has ray.
    QString python;
    QString outDir;
    // Ray's address of an existing cluster; empty: a local instance started for the run.
    QString address;
};

// "qorv train --engine rllib": RLlib's PPO on the exported scene package, on a local Ray instance
// or an existing cluster. The package is shipped to Ray's workers with the run; the driver is
// the resource train_rllib.py. Prints a progress line after every training iteration and saves
// the trained algorithm as an RLlib checkpoint folder in the output folder. SIGINT or SIGTERM
// ends the training after the current iteration, still saving the checkpoint.
class RllibTrainCommand final : public QObject
{
    Q_OBJECT

public:
    // Time the driver gets to finish its iteration and save once asked to stop.
    static constexpr int kStopGraceMs = 60000;

    static int run(const RllibTrainSettings &settings);

private:
    explicit RllibTrainCommand(const RllibTrainSettings &settings, QObject *parent = nullptr);
    int exec();
    void readOutput(const QByteArray &chunk);
    void handleEvent(const QByteArray &kind, const QJsonObject &event);
    void stopGraceOver();
    void driverEnded(bool succeeded, const QString &message);

    RllibTrainSettings m_settings;
    PythonRunner *m_runner = nullptr;
    CommandSession *m_session = nullptr;
    // From the driver's start until its end is reported.
    bool m_running = true;
    QByteArray m_pending;
    QByteArray m_errorTail;
    QString m_checkpointPath;
    QString m_failure;
    qint64 m_stepsDone = 0;
    qint64 m_episodes = 0;
    bool m_checkpointSaved = false;
};
