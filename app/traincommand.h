#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QCommandLineParser;
class QEventLoop;
class QTimer;
class Trainer;

// "qorv train SCENE --algo ppo|sac|FILE.py [--steps N] [--python PATH] [--out DIR] [--seed S]":
// the Train button's run without a display. Prints a progress line every second and a summary;
// SIGINT or SIGTERM stops the child, which still saves its model; the run's records are saved
// as they come.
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

    QPointer<Trainer> m_run;
    QEventLoop *m_loop = nullptr;
    QTimer *m_progress = nullptr;
    QElapsedTimer m_clock;
    qint64 m_steps = 0;
    QString m_modelPath;
    int m_signal = 0;
};
