/*
 * Turns a play request into a running Trainer. launch stores the request, works out what changed
 * in the scene since the model was trained, and starts an export. The exporter's exported signal
 * comes back to exported, which calls launchExported with the stored request. launchExported
 * composes the player program and makes the run under m_runParent, saving it first when asked,
 * then announces and starts it.
 */
#include "training/playlauncher.h"

#include "export/exporter.h"
#include "training/recordlayout.h"
#include "training/spacenames.h"
#include "training/trainedspaces.h"
#include "training/trainer.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Prints a shape array as a Python-style tuple: [3, 84] gives "(3, 84)".
QString shapeText(const QJsonValue &shape)
{
    QStringList sizes;
    for (const QJsonValue &size : shape.toArray())
        sizes << QString::number(size.toInteger());
    return QStringLiteral("(%1)").arg(sizes.join(QStringLiteral(", ")));
}

} // namespace

PlayLauncher::PlayLauncher(QObject *runParent, QObject *parent)
    : QObject(parent)
    , m_runParent(runParent)
    , m_exporter(new Exporter(this))
{
    // The exporter's failure is forwarded signal to signal, with its message unchanged.
    connect(m_exporter, &Exporter::exported, this, &PlayLauncher::exported);
    connect(m_exporter, &Exporter::failed, this, &PlayLauncher::failed);
}

PlayLauncher::~PlayLauncher() = default;

void PlayLauncher::launch(Scene *scene, const PlayRequest &request)
{
    m_request = request;
    // With no space names kept for the model, m_sceneChanges stays empty and misfitText falls back
    // to its guessing wording.
    const std::optional<SpaceNames> trained = trainedspaces::forModel(request.settings.model);
    m_sceneChanges =
        trained ? trainedspaces::difference(*trained, SpaceNames::of(scene)) : QString();
    m_exporter->exportForTraining(scene);
}

QJsonObject PlayLauncher::runSettings(const PlayRequest &request)
{
    const playprogram::Settings &settings = request.settings;
    // A negative seed is written as JSON null, and a played run always records one environment.
    return {
        {QStringLiteral("algorithm"), QStringLiteral("play")},
        {QStringLiteral("model"), QFileInfo(settings.model).absoluteFilePath()},
        {QStringLiteral("episodes"), settings.episodes},
        {QStringLiteral("deterministic"), settings.deterministic},
        {QStringLiteral("seed"), settings.seed < 0 ? QJsonValue() : QJsonValue(settings.seed)},
        {QStringLiteral("environments"), 1},
    };
}

QString PlayLauncher::misfitText(const QJsonObject &fits, const QString &changes)
{
    QStringList parts;
    // Only the spaces that differ are named; when both differ, both parts are joined with "; ".
    if (fits.value(QStringLiteral("model_observation"))
        != fits.value(QStringLiteral("scene_observation")))
        parts << QStringLiteral("the model observes %1 where the scene gives %2")
                     .arg(shapeText(fits.value(QStringLiteral("model_observation"))),
                          shapeText(fits.value(QStringLiteral("scene_observation"))));
    if (fits.value(QStringLiteral("model_action")) != fits.value(QStringLiteral("scene_action")))
        parts << QStringLiteral("the model acts with %1 where the scene takes %2")
                     .arg(shapeText(fits.value(QStringLiteral("model_action"))),
                          shapeText(fits.value(QStringLiteral("scene_action"))));
    if (changes.isEmpty())
        return QStringLiteral("The model does not fit the scene (changed since training?): %1")
            .arg(parts.join(QStringLiteral("; ")));
    return QStringLiteral("The model does not fit the scene: %1.\nSince training, %2.")
        .arg(parts.join(QStringLiteral("; ")), changes);
}

void PlayLauncher::exported(const QString &module, const SceneMeta &meta)
{
    // The request comes from m_request, the one stored by the latest launch.
    launchExported(module, recordLayoutOf(meta), m_request);
}

void PlayLauncher::launchExported(const QString &module, const RecordLayout &layout,
                                  const PlayRequest &request)
{
    // A scene that was never saved is named "untitled" in the run.
    const QString sceneName = request.scenePath.isEmpty() ? QStringLiteral("untitled")
                                                          : QFileInfo(request.scenePath).fileName();
    auto *run =
        new Trainer(request.python, module, layout, QStringLiteral("play"), QString(), m_runParent);
    run->setProgram(playprogram::compose(module, request.settings));
    run->setRunSettings(runSettings(request));
    // The run is named after the model's file without its last suffix: "run/model.v2.zip" gives
    // "model.v2".
    run->setNames(sceneName, QFileInfo(request.settings.model).completeBaseName());
    if (!request.recordPath.isEmpty()) {
        QString error;
        // Saving is set up before runCreated, so if it fails the run is deleted and never
        // announced or started.
        if (!run->saveTo(request.recordPath, sceneName, &error)) {
            delete run;
            emit failed(
                QStringLiteral("Saving: cannot create %1: %2").arg(request.recordPath, error));
            return;
        }
    }
    // Emitted before start so that listeners connect before the run produces anything.
    emit runCreated(run);
    run->start();
}
