#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class CommandSession;
class PythonRunner;
class QCommandLineParser;

// What "qorv tune" was asked for, once its options are checked.
struct TuneSettings
{
    QString scenePath;
    QString algorithm;
    int trials = 0;
    qint64 steps = 0;
    int jobs = 1;
    qint64 seed = 0;
    // A file path or an Optuna storage URL (sqlite:///..., postgresql://...).
    QString study;
    QString python;
};

// "qorv tune SCENE --algo ppo|sac --trials N --steps S [--jobs J] [--study FILE] [--python PATH]
// [--seed S]": searches for good settings with Optuna, each trial a "qorv train" run of its own.
// The search is the resource tune.py; this command checks the options, finds the interpreter,
// passes its output on and turns SIGINT or SIGTERM into a stop that keeps the study.
class TuneCommand final : public QObject
{
    Q_OBJECT

public:
    // Time the running trials get to save their models and the table to be printed.
    static constexpr int kStopGraceMs = 60000;

    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);

    // The study's storage and the folder of the trials' runs for a --study value (empty: the
    // default beside the scene).
    static QString storageUrl(const TuneSettings &settings);
    static QString tuningFolder(const TuneSettings &settings);

private:
    explicit TuneCommand(const TuneSettings &settings, QObject *parent = nullptr);
    // The first wrong use of the options, worded for the user; empty when there is none.
    static QString parse(const QCommandLineParser &parser, TuneSettings *settings);
    int exec();
    void driverEnded(bool succeeded, const QString &message);

    TuneSettings m_settings;
    PythonRunner *m_runner = nullptr;
    CommandSession *m_session = nullptr;
    bool m_running = true;
};
