/*
 * Drives a launch in two stages. launch() keeps the request and the scene's space names, then
 * hands the scene to the exporter. When the exporter reports its module, exported() builds the
 * run's paths and options, makes the folder, creates the Trainer, tries to save it and starts it.
 * Exporter failures are passed on unchanged as this object's failed signal. Each launch overwrites
 * the request and names kept between the two stages.
 */
#include "training/traininglauncher.h"

#include "export/exporter.h"
#include "training/recordlayout.h"
#include "training/trainedspaces.h"
#include "training/trainer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

TrainingLauncher::TrainingLauncher(QObject *runParent, QObject *parent)
    : QObject(parent)
    , m_runParent(runParent)
    , m_exporter(new Exporter(this))
{
    // exported() is this launcher's private slot, while failed is forwarded signal to signal.
    connect(m_exporter, &Exporter::exported, this, &TrainingLauncher::exported);
    connect(m_exporter, &Exporter::failed, this, &TrainingLauncher::failed);
}

TrainingLauncher::~TrainingLauncher() = default;

trainingprogram::Options TrainingLauncher::plannedOptions(const TrainingRequest &request,
                                                          const RunPaths &paths)
{
    trainingprogram::Options options = request.options;
    const bool custom = request.algorithm == QLatin1String("custom");
    // With a custom file, the options as recorded show evaluations, checkpoints and resume as off,
    // whatever the request asked for.
    if (custom) {
        options.evaluationInterval = 0;
        options.checkpointInterval = 0;
        options.resumeFrom.clear();
    }
    // The run folder is always taken from the paths, and is empty when the folder could not be
    // made; the model path is set only for the built-in algorithms.
    options.runFolder = paths.folder;
    options.modelPath = custom ? QString() : paths.model;
    return options;
}

void TrainingLauncher::launch(Scene *scene, const TrainingRequest &request)
{
    m_request = request;
    m_spaceNames = SpaceNames::of(scene);
    m_exporter->exportForTraining(scene);
}

void TrainingLauncher::exported(const QString &module, const SceneMeta &meta)
{
    const TrainingRequest &request = m_request;
    // A scene at "/a/b/walk.qorv" names its run "walk.qorv": fileName keeps the suffix.
    const QString sceneName = request.scenePath.isEmpty() ? QStringLiteral("untitled")
                                                          : QFileInfo(request.scenePath).fileName();
    // The paths are computed, and kept for paths(), even when the folder below cannot be made.
    m_paths = RunPaths::in(request.runsFolder, sceneName, QDateTime::currentDateTime());
    const bool folderMade = QDir().mkpath(request.runsFolder);
    // Without its folder the run keeps nothing on disk: no logs and no model either.
    trainingprogram::Options options = plannedOptions(request, folderMade ? m_paths : RunPaths());

    auto *run = new Trainer(request.python, module, recordLayoutOf(meta), request.algorithm,
                            request.trainingFile, m_runParent);
    // Before saveTo: the saved run's header records the settings.
    run->setOptions(options);
    QString error;
    // Without a folder, saveTo is never tried and error stays empty, which is how notSaved tells
    // the two cases apart.
    if (!folderMade || !run->saveTo(m_paths.runFile, sceneName, &error)) {
        emit notSaved(request.runsFolder, error);
        if (request.savingRequired) {
            // The run is deleted before runCreated, so no listener ever sees it.
            delete run;
            return;
        }
    }
    // The names tell a model's later users what changed when it no longer fits its scene; a run
    // that cannot keep them still trains.
    if (folderMade)
        trainedspaces::save(m_paths.folder, m_spaceNames, &error);
    // runCreated comes before start() so listeners are connected before the run does anything.
    emit runCreated(run);
    run->start();
}
