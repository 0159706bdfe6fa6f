#pragma once

#include "training/recordlayout.h"
#include "training/runfile.h"
#include "training/runoutcome.h"
#include "training/trainingprogram.h"
#include "training/trainingrecordreader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>

class PythonRunner;

// One evaluation of a monitored run: the return over a few episodes on a separate environment.
struct Evaluation
{
    qint64 step = 0;
    double mean = 0;
    double spread = 0; // standard deviation
    int episodes = 0;
};

class QTemporaryDir;
class TrainingWindow;

// One training run: the environment module with its training program, run by an external
// Python as a child process, and the records the child streams back.
//
// The child runs in its own process group, dies with the editor (parent-death signal), reads
// from the null device, and finds its program in a private temporary folder that goes with the
// run. Stopping it terminates the whole group, waits up to two seconds and then kills it.
// A failure before any data is reported once, through a queued `failed`; after it nothing more
// is read. Once data has come, the end of the child is only a status: finished, stopped with an
// exit code, or crashed.
class Trainer final : public QObject
{
    Q_OBJECT

public:
    // Standard error kept for reports.
    static constexpr qsizetype kErrorTailBytes = 64 * 1024;

    // `module` is the training variant of the environment module (class DummyFlatEnv);
    // `algorithm` is "ppo", "sac" or "custom" (then `customTrainFile` holds train(env)).
    Trainer(const QString &interpreterPath, const QString &module, const RecordLayout &layout,
            const QString &algorithm, const QString &customTrainFile, QObject *parent = nullptr);
    ~Trainer() override;

    // How the run trains (call before start). With a run folder, the settings the program
    // reports are also written there as "settings.json".
    void setOptions(const trainingprogram::Options &options);
    const trainingprogram::Options &options() const { return m_options; }
    // Runs this program instead of a training program (a player); setOptions keeps it.
    void setProgram(const QString &script);
    // What the run file's header records of how the run went, in place of the training settings.
    void setRunSettings(const QJsonObject &settings) { m_runSettings = settings; }
    // The environments the run trains side by side, the algorithm's default filled in.
    int environments() const
    {
        return trainingprogram::resolved(m_algorithm, m_options).environments;
    }

    // Saves the run's records into a run file at path as they arrive (call after setOptions and
    // before start);
    // false with *error when the file cannot be created. A later write failure stops the saving
    // and is reported by saveError().
    bool saveTo(const QString &path, const QString &sceneName, QString *error = nullptr);
    QString savePath() const { return m_savePath; }
    // The run's file: the one it saves into, or the one a replay was read from.
    QString runFile() const { return m_savePath.isEmpty() ? m_readFrom : m_savePath; }
    void setReadFrom(const QString &path) { m_readFrom = path; }
    // The scene trained on and the run's name (its file's, without the suffix), for titles.
    void setNames(const QString &sceneName, const QString &runName);
    QString sceneName() const { return m_sceneName; }
    QString runName() const { return m_runName; }
    // A run of a player (algorithm "play"), which plays a saved model instead of training one.
    bool isPlayer() const { return m_algorithm == QLatin1String("play"); }
    // The interpreter and the environment module the run was started with; empty for a replay.
    QString interpreter() const { return m_program; }
    QString module() const { return m_module; }
    // A saved run read back has no program: nothing more will come.
    bool isReplay() const { return m_program.isEmpty(); }
    QString saveError() const { return m_saver.error(); }

    // Ends a run that has no child (a saved run being replayed) with the text its window shows
    // and what its summary recorded: how it ended, its model and its evaluations.
    void endReplay(const QString &text, RunOutcome outcome = RunOutcome::None,
                   const QString &savedModel = QString(),
                   const QList<Evaluation> &evaluations = {});

    // Writes the program and starts the child; a second call does nothing.
    void start();
    // Ends the child's whole process group: terminate, up to 2 s, then kill. Blocks until the
    // child is gone.
    void stop(int graceMs = 2000);

    // What the child's standard output brings; a replay can also be driven by it without a child.
    void acceptOutput(const QByteArray &bytes);

    const RecordLayout &layout() const { return m_layout; }
    const TrainingRecordReader &records() const { return m_records; }
    const QList<Evaluation> &evaluations() const { return m_evaluations; }
    // A player's episodes as it reported them, (return, length) each, and its scene's time step
    // in seconds (0 until reported). Kept here: the reports come on their own pipe and may come
    // before the first records open the window.
    const QList<std::pair<double, qint64>> &played() const { return m_played; }
    double playTimeStep() const { return m_playTimeStep; }
    // What the program reported of itself: seed, environments, threads, algorithm, versions.
    QJsonObject settings() const { return m_settings; }
    // The step a resumed run continued from; 0 for a new model.
    qint64 resumedStep() const { return m_resumedStep; }
    QString script() const { return m_script; }
    // The folder holding the program while the run exists.
    QString scriptDirectory() const;
    qint64 processId() const { return m_pid; }
    bool isRunning() const;
    bool hasData() const { return m_dataSeen; }
    bool hasFailed() const { return m_failed; }
    // None while the child runs, then how it ended.
    RunOutcome outcome() const { return m_outcome; }
    // Empty while the child runs; afterwards outcomeText() of the outcome (a replay's own text).
    QString endText() const { return m_endText; }
    // The model the program reported saved (a built-in algorithm saves when it ends, also when
    // stopped); empty before.
    QString savedModel() const { return m_savedModel; }
    // Whether the program reported that a stop ended its learning before the budget.
    bool stoppedEarly() const { return m_stoppedEarly; }
    // Milliseconds since the first data came; 0 before.
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    // The last lines of standard error, progress-bar rewrites folded.
    QString errorTail(int lines = 12) const;
    qsizetype errorTailBytes() const { return m_errTail.size(); }
    TrainingWindow *window() const;
    // Whether the first data opens a training window (tests of the process alone switch it off).
    void setOpensWindow(bool opens) { m_opensWindow = opens; }

signals:
    void importFinished();
    void dataStarted();
    // Emitted once per read of standard output that added records.
    void recordsRead();
    void streamCorrupt(const QString &message);
    void settingsReported(const QJsonObject &settings);
    void evaluated(const Evaluation &evaluation);
    // Every marker the program writes, the ones read above included.
    void markerRead(const QByteArray &name, const QJsonObject &payload);
    // The program stopped learning early (stopped) or saved its model.
    void modelReported();
    void ended(const QString &text);
    void failed(const QString &message);

private:
    void readErrorLine(const QByteArray &line);
    void readMarker(const QByteArray &name, const QJsonObject &payload);
    void writeSettings();
    // What the window showed and a reopened run shows again: the evaluations and the end,
    // as "summary.json" in the run's folder.
    void writeSummary();
    void end(RunOutcome outcome, int exitCode, const QByteArray &errorTail);
    // A start that never produced a record keeps nothing on disk.
    void discardEmptyRun();
    void fail(const QString &message);
    void openWindow();

    QString m_program;
    QString m_algorithm;
    QString m_module;
    QString m_customTrainFile;
    QString m_script;
    bool m_scriptGiven = false;
    QJsonObject m_runSettings;
    trainingprogram::Options m_options;
    QList<Evaluation> m_evaluations;
    QList<std::pair<double, qint64>> m_played;
    double m_playTimeStep = 0;
    QJsonObject m_settings;
    qint64 m_resumedStep = 0;
    runfile::Writer m_saver;
    QString m_savePath;
    QString m_readFrom;
    RecordLayout m_layout;
    TrainingRecordReader m_records;
    std::unique_ptr<QTemporaryDir> m_dir;
    PythonRunner *m_runner;
    qint64 m_pid = 0;
    QPointer<TrainingWindow> m_window;
    QByteArray m_errTail;
    bool m_started = false;
    bool m_dataSeen = false;
    bool m_failed = false;
    bool m_stopping = false;
    bool m_corruptReported = false;
    bool m_opensWindow = true;
    bool m_stoppedEarly = false;
    RunOutcome m_outcome = RunOutcome::None;
    QString m_endText;
    QString m_savedModel;
    QString m_sceneName;
    QString m_runName;
    QElapsedTimer m_clock;
};
