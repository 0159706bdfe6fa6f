#pragma once

#include "training/runpaths.h"
#include "training/spacenames.h"
#include "training/trainingoptions.h"

#include <QObject>
#include <QString>

class Exporter;
class Scene;
struct SceneMeta;
class Trainer;

// What a run is asked to do, whichever door it comes through.
struct TrainingRequest
{
    // The scene's file; empty for a scene never saved (its run is named "untitled").
    QString scenePath;
    // "ppo", "sac" or "custom" (then trainingFile holds train(env)).
    QString algorithm = QStringLiteral("ppo");
    QString trainingFile;
    QString python;
    // The folder of the run file (created when missing); the run's folder and model go beside it.
    QString runsFolder;
    // The settings as chosen; the launcher fills in the run's own paths.
    trainingprogram::Options options;
    // A run that cannot be saved is refused instead of going on unsaved.
    bool savingRequired = false;
};

// Starts a training run on a scene, the one way every door takes: exports the environment,
// settles the run's options and paths, makes the run folder, saves the run and starts it.
class TrainingLauncher final : public QObject
{
    Q_OBJECT

public:
    // The runs are made children of runParent, which ends them when it goes.
    explicit TrainingLauncher(QObject *runParent, QObject *parent = nullptr);
    ~TrainingLauncher() override;

    // The options a request runs with in the paths. A training file does its own learning: the
    // built-in evaluations, checkpoints and resume are not in it, and are recorded as off.
    static trainingprogram::Options plannedOptions(const TrainingRequest &request,
                                                   const RunPaths &paths);

    // Exports the scene (read at once: it need not outlive the call), then makes the run, saves
    // it and starts it. A new launch drops an export still under way.
    void launch(Scene *scene, const TrainingRequest &request);

    // The export of the launch under way, for its stages.
    Exporter *exporter() const { return m_exporter; }
    // The paths of the last run made.
    const RunPaths &paths() const { return m_paths; }

signals:
    // The run exists, saved if it could be, and starts right after: connect to it here.
    void runCreated(Trainer *run);
    // The run goes unsaved (or, when saving is required, does not start): the folder could not
    // be made (error empty) or the run file not created.
    void notSaved(const QString &folder, const QString &error);
    // The export failed; the message names its stage (and the line of a script error).
    void failed(const QString &message);

private:
    void exported(const QString &module, const SceneMeta &meta);

    QObject *m_runParent;
    Exporter *m_exporter;
    TrainingRequest m_request;
    RunPaths m_paths;
    // The scene's names at launch: the export runs on after the scene may have changed.
    SpaceNames m_spaceNames;
};
