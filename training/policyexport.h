#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class PythonRunner;
class Scene;

// Turns a saved model into an ONNX graph of its deterministic action for one scene, checked
// against the model before it is written. The work is done by a Python child on the scene's
// exported package; the outcome arrives through finished() or failed().
class PolicyExport final : public QObject
{
    Q_OBJECT

public:
    struct Job
    {
        QString python;
        // A stable-baselines3 model (.zip) of PPO or SAC (its observation statistics, when it was
        // trained normalised, are X.vecnormalize.pkl beside X.zip), or an RLlib PPO checkpoint
        // folder.
        QString model;
        // The graph's file (.onnx), written whole or not at all.
        QString out;
        // A requirements file for running the graph beside the package; empty: none.
        QString requirements;
        // A package as exportScenePackage writes it: its root folder and top-level module name.
        QString packageRoot;
        QString moduleName;
        // Named in the graph's metadata, with the names of the values of both spaces.
        QString sceneName;
        QStringList observationNames;
        QStringList actionNames;
        // Observations checked, and episodes played by both, before the graph is written.
        int samples = 3000;
        int episodes = 3;
        // Episodes that go on longer are cut here, so that a scene without an end still checks.
        int maxSteps = 1000;
    };

    explicit PolicyExport(QObject *parent = nullptr);
    ~PolicyExport() override;

    // Writes the scene's package (its script merged as training merges it) into folder, under
    // the module name it returns; empty with *error naming the stage when it cannot.
    static QString writePackage(Scene *scene, const QString &folder, QString *error);

    // A job still running is stopped first, without an outcome.
    void start(const Job &job);
    // Ends the child (it writes nothing once stopped); no outcome follows.
    void stop(int graceMs = 2000);
    bool isRunning() const;

signals:
    // A line of progress: the observations checked, each episode's returns.
    void lineRead(const QString &line);
    void finished(const QString &out);
    // Why nothing was written: a model that does not fit the scene (both shapes named), a graph
    // that acts otherwise than the model (the largest difference named), or the child's error.
    void failed(const QString &message);

private:
    void outputRead(const QByteArray &chunk);
    void errorLineRead(const QByteArray &line);
    void childFailed(const QString &message, int exitCode, bool crashed, const QByteArray &tail);

    PythonRunner *m_runner;
    QString m_out;
    QByteArray m_pending;
    QString m_misfit;
};
