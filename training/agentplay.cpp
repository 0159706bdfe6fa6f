/*
 * Starts playback of a trained agent from three entry points: a live training run, a saved run, or
 * the scene shown in the editor. Each path asks for settings with PlayDialog, fills a PlayRequest
 * with settings, interpreter and scene path, and hands it to a heap-allocated PlayLauncher.
 * watchStart hooks the launcher's failure and run-created signals, so errors appear in a warning
 * box and launchers and runs delete themselves once they fail or start. For a saved run, the scene
 * file is looked for beside the run and one folder up, and the user is asked for it if neither
 * exists; it is then read into a Scene before launching.
 */
#include "training/agentplay.h"

#include "export/scenereader.h"
#include "python/interpreterdiscovery.h"
#include "scene/scene.h"
#include "training/playdialog.h"
#include "training/playlauncher.h"
#include "training/savedrun.h"
#include "training/trainer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace {

// Title of every message box shown here.
const QString kTitle = QStringLiteral("Play Agent");

// The interpreter a saved run trained with, kept in its settings; else the first one found.
QString interpreterFor(const QString &runPath)
{
    // A missing key gives an empty path, which is not executable, so discovery runs instead.
    const QString python = readRunFolderFile(runPath, QStringLiteral("settings.json"))
                               .value(QStringLiteral("interpreter"))
                               .toString();
    if (QFileInfo(python).isExecutable())
        return python;
    const QList<Interpreter> found = discoverInterpreters(DiscoveryOptions::fromEnvironment());
    // Empty when no interpreter is discovered; playSceneFile then refuses with a warning.
    return found.isEmpty() ? QString() : found.first().path;
}

// Shows what refuses a model, and drops a run that never played.
void watchStart(QWidget *parent, PlayLauncher *launcher)
{
    // The QPointer becomes null if the parent widget is destroyed before a signal arrives, so the
    // message box then gets no parent rather than a dangling one.
    QPointer<QWidget> guard(parent);
    QObject::connect(launcher, &PlayLauncher::failed, launcher,
                     [guard, launcher](const QString &message) {
                         // Each lambda uses the emitter as its context, so the connection ends
                         // with it; deleteLater lets the emitting signal finish before the object
                         // is freed.
                         launcher->deleteLater();
                         QMessageBox::warning(guard, kTitle, message);
                     });
    QObject::connect(
        launcher, &PlayLauncher::runCreated, launcher, [guard, launcher](Trainer *run) {
            launcher->deleteLater();
            // Shared by the two lambdas below: the marker handler fills it and the failure handler
            // reads it, and each copy keeps it alive after the launcher is gone.
            auto misfit = std::make_shared<QString>();
            // sceneChanges is copied into the lambda now, because the launcher has already been
            // scheduled for deletion.
            QObject::connect(run, &Trainer::markerRead, run,
                             [misfit, changes = launcher->sceneChanges()](
                                 const QByteArray &name, const QJsonObject &payload) {
                                 // A MISFIT marker's payload becomes the message to show; a later
                                 // such marker overwrites an earlier one.
                                 if (name == "MISFIT")
                                     *misfit = PlayLauncher::misfitText(payload, changes);
                             });
            QObject::connect(
                run, &Trainer::failed, run, [guard, run, misfit](const QString &message) {
                    run->deleteLater();
                    // When a MISFIT marker was read, its text replaces the run's own failure
                    // message.
                    QMessageBox::warning(guard, kTitle, misfit->isEmpty() ? message : *misfit);
                });
        });
}

} // namespace

// Collects the final model, when named, and every .zip in runFolder/checkpoints, then keeps the
// one modified last; candidates that are not existing files are skipped, so a final model not yet
// written does not count.
QString AgentPlay::latestModel(const QString &runFolder, const QString &finalModel)
{
    QString newest;
    QDateTime newestTime;
    QStringList candidates;
    if (!finalModel.isEmpty())
        candidates << finalModel;
    // Without the Subdirectories flag only files directly in checkpoints are listed; a missing
    // folder yields none.
    QDirIterator it(QDir(runFolder).filePath(QStringLiteral("checkpoints")),
                    {QStringLiteral("*.zip")}, QDir::Files);
    while (it.hasNext())
        candidates << it.next();
    for (const QString &candidate : std::as_const(candidates)) {
        const QFileInfo info(candidate);
        // Strict > keeps the earlier candidate on equal times, so the final model wins a tie with
        // a checkpoint.
        if (info.isFile() && (newest.isEmpty() || info.lastModified() > newestTime)) {
            newest = info.absoluteFilePath();
            newestTime = info.lastModified();
        }
    }
    return newest;
}

QString AgentPlay::sceneOf(const QString &runPath, const QString &sceneName)
{
    if (sceneName.isEmpty())
        return QString();
    // The folder holding the run file, not runPath itself.
    const QDir dir = QFileInfo(runPath).absoluteDir();
    // Beside the run file first, then one folder up; the first existing file wins.
    for (const QString &candidate :
         {dir.filePath(sceneName), dir.filePath(QStringLiteral("../") + sceneName)}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

void AgentPlay::offer(QWidget *parent, Trainer *run)
{
    // A live run plays its newest model so far; a replayed run plays the model it saved.
    const bool live = !run->isReplay();
    const QString model =
        live ? latestModel(run->options().runFolder, run->options().modelPath) : run->savedModel();
    // Nothing to play yet; with a checkpoint interval of 5000 the message reads "the first
    // checkpoint comes at step 5000".
    if (live && model.isEmpty()) {
        QMessageBox::information(
            parent, kTitle,
            run->options().checkpointInterval > 0
                ? QStringLiteral("No model yet: the first checkpoint comes at step %1.")
                      .arg(run->options().checkpointInterval)
                : QStringLiteral("No model yet: this run saves its model when it ends."));
        return;
    }
    // The dialog starts in the folder of the chosen model.
    PlayDialog dialog(run->sceneName(), model, QFileInfo(model).absolutePath(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PlayRequest request;
    request.settings = dialog.settings();
    if (live) {
        // The training run's own environment module: no export, and the training goes on.
        request.python = run->interpreter();
        request.scenePath = run->sceneName();
        auto *launcher = new PlayLauncher(run->parent(), run->parent());
        watchStart(parent, launcher);
        launcher->launchExported(run->module(), run->layout(), request);
        return;
    }
    // Saved run: the scene is found near the run file, else asked for; cancelling the file dialog
    // plays nothing.
    QString scenePath = sceneOf(run->runFile(), run->sceneName());
    if (scenePath.isEmpty()) {
        scenePath = QFileDialog::getOpenFileName(
            parent, QStringLiteral("Where is %1?").arg(run->sceneName()),
            QFileInfo(run->runFile()).absolutePath(), QStringLiteral("Scenes (*.envscn)"));
        if (scenePath.isEmpty())
            return;
    }
    // Saved runs use the interpreter recorded with the run, falling back to the first one
    // discovered.
    request.python = interpreterFor(run->runFile());
    playSceneFile(parent, scenePath, request, run->parent());
}

// Refuses early without an interpreter, then reads the scene file; the Scene is destroyed when
// this function returns, after launch() has been called with it.
void AgentPlay::playSceneFile(QWidget *parent, const QString &scenePath, PlayRequest request,
                              QObject *runParent)
{
    if (request.python.isEmpty()) {
        QMessageBox::warning(parent, kTitle, QStringLiteral("No Python interpreter was found."));
        return;
    }
    QString error;
    const std::unique_ptr<Scene> scene = readSceneFile(scenePath, &error);
    if (!scene) {
        QMessageBox::warning(parent, kTitle, QStringLiteral("Could not read the scene: ") + error);
        return;
    }
    request.scenePath = scenePath;
    auto *launcher = new PlayLauncher(runParent, runParent);
    watchStart(parent, launcher);
    launcher->launch(scene.get(), request);
}

void AgentPlay::askAndPlay(QWidget *parent, Scene *scene, const QString &scenePath,
                           const QString &python, const QString &modelFolder, QObject *runParent)
{
    // An unsaved scene is offered to the dialog as "untitled".
    const QString sceneName =
        scenePath.isEmpty() ? QStringLiteral("untitled") : QFileInfo(scenePath).fileName();
    PlayDialog dialog(sceneName, QString(), modelFolder, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Unlike playSceneFile, the dialog comes first, so a missing interpreter is only reported
    // after the user accepts.
    if (python.isEmpty()) {
        QMessageBox::warning(parent, kTitle,
                             QStringLiteral("Choose a Python interpreter at the top right first."));
        return;
    }
    PlayRequest request;
    request.settings = dialog.settings();
    request.python = python;
    request.scenePath = scenePath;
    auto *launcher = new PlayLauncher(runParent, runParent);
    watchStart(parent, launcher);
    launcher->launch(scene, request);
}
