#pragma once

#include "training/envcheckreport.h"
#include "training/recordlayout.h"
#include "training/runfile.h"
#include "training/trainingrecordreader.h"
#include "training/tryprogram.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Exporter;
class PythonRunner;
class QJsonObject;
class QTemporaryDir;
class QTimer;
class Scene;
struct SceneMeta;

// What the child tells once it has built the environment.
struct TryInfo
{
    // The bounds the scene and the script declare for each observation value.
    QList<double> observationLow;
    QList<double> observationHigh;
    // The action space's bounds; the scene's own actions run from -1 to 1 and are mapped onto
    // sceneActionBounds, the script's are taken as they are.
    QList<double> actionLow;
    QList<double> actionHigh;
    QList<QPair<double, double>> sceneActionBounds;
    QStringList rewardNames;
    double stepsPerSecond = 60;
};

// One step's answer.
struct TryStep
{
    QList<double> observation;
    QList<double> rewards;
    bool terminated = false;
    bool truncated = false;
    // Steps of the episode so far, this one included.
    int step = 0;
    // The environment's own step() alone, timed in the child.
    double stepSeconds = 0;
    // Where the script's terminate() or truncate() call that ended the episode stands.
    QString endFile;
    int endLine = 0;
};

// A failure inside the environment (the user's script, mostly).
struct TryError
{
    QString doing;
    QString message;
    // The user's script and line, when the failure passed through it.
    QString file;
    int line = 0;
    QString traceback;
};

Q_DECLARE_METATYPE(TryInfo)
Q_DECLARE_METATYPE(TryStep)
Q_DECLARE_METATYPE(TryError)

// A scene stepped by hand in a Python child: exports the scene as training does, runs the same
// environment module with a driver that takes one command a line, reads the child's record
// stream with the production reader, and can save the episodes as a run file.
//
// One command is answered at a time: reset() and step() while waiting() are refused. An answer
// that does not come within the step timeout is reported by stalled() and the child is ended;
// restart() runs it again. Deleting the session ends the child and removes its folder.
class TrySession final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultStepTimeoutMs = 5000;
    // Steps kept for drawing; past it the reader starts again from the current episode's start,
    // so that an episode driven for hours holds no more memory than a short one.
    static constexpr qint64 kRecordBudgetBytes = qint64(8) << 20;

    explicit TrySession(QObject *parent = nullptr);
    ~TrySession() override;

    // Exports the scene (read at once) and starts the child in python.
    void launch(Scene *scene, const QString &python);
    // Starts the child again with the program of the last launch.
    void restart();
    void stop();
    void setStepTimeout(int ms) { m_stepTimeoutMs = ms; }
    void setRecordBudget(qint64 bytes) { m_recordBudget = bytes; }
    // The interpreter of the export's script analysis; empty: the program's own choice.
    void setAnalysisInterpreter(const QString &path);

    // Both false while a command waits for its answer, or before ready().
    bool reset(std::optional<qint64> seed);
    bool step(const QList<double> &action);
    // A check of a separate environment in the same child; answered by checked().
    bool check(int episodes, int steps);

    bool isRunning() const;
    bool waiting() const { return m_waiting; }
    bool isReady() const { return m_ready; }
    qint64 processId() const;
    QString programFolder() const;
    const TryInfo &info() const { return m_info; }
    const RecordLayout &layout() const { return m_layout; }
    const TrainingRecordReader &records() const { return *m_records; }

    // Saves the records from the next episode start on into a run file (replacing the file);
    // false with *error when it cannot be created.
    bool startRecording(const QString &path, const QString &sceneName, QString *error);
    void stopRecording();
    bool isRecording() const { return m_saver.isOpen(); }
    QString recordingPath() const { return m_saver.path(); }

signals:
    // The export failed, or the child could not start; the message says which.
    void failed(const QString &message);
    void ready(const TryInfo &info);
    void resetDone(const QList<double> &observation, int episode);
    void stepped(const TryStep &step);
    void scriptFailed(const TryError &error);
    void checked(const EnvCheckReport &report);
    void recordsRead();
    // The reader was started again from the current episode's start: earlier steps are gone
    // from it, and episode and step numbers begin anew.
    void recordsRestarted();
    // No answer within the step timeout; the child has been ended.
    void stalled(int ms);
    // The child ended by itself (or crashed): why, with the tail of its standard error.
    void ended(const QString &reason, const QString &errorTail);

private:
    void exported(const QString &module, const SceneMeta &meta);
    void startChild();
    bool send(const QJsonObject &command, bool answered);
    void readOutput(const QByteArray &bytes);
    void readErrorLine(const QByteArray &line);
    void answered();
    void restartRecords();
    void timedOut();

    Exporter *m_exporter;
    PythonRunner *m_runner;
    QTimer *m_stepTimer;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TrainingRecordReader> m_records;
    runfile::Writer m_saver;
    bool m_saving = false;
    QByteArray m_pending;
    QByteArray m_errorTail;
    QString m_python;
    QString m_program;
    RecordLayout m_layout;
    TryInfo m_info;
    int m_stepTimeoutMs = kDefaultStepTimeoutMs;
    qint64 m_recordBudget = kRecordBudgetBytes;
    bool m_waiting = false;
    bool m_ready = false;
};
