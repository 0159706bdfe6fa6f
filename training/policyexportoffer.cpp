/*
 * Drives the policy export from the replay window. offer() asks in turn for the model, the output
 * file, the scene when it is not found beside the run, and an interpreter, then reads the scene
 * and creates an offer on the heap. start() writes the scene's package into the offer's temporary
 * folder and starts a PolicyExport behind a busy progress dialog whose label follows the child's
 * progress lines. Finishing, failing and cancelling each end in deleteLater(), and the temporary
 * package folder goes away with the offer.
 */
#include "training/policyexportoffer.h"

#include "export/scenereader.h"
#include "python/interpreterdiscovery.h"
#include "scene/scene.h"
#include "training/agentplay.h"
#include "training/policyexport.h"
#include "training/spacenames.h"
#include "training/trainer.h"
#include "training/trainingoptions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>

namespace {

const QString kTitle = QStringLiteral("Export Policy");

} // namespace

PolicyExportOffer::PolicyExportOffer(QWidget *parent, const QString &out)
    : QObject(parent)
    , m_parent(parent)
    , m_out(out)
    , m_package(std::make_unique<QTemporaryDir>())
    , m_export(new PolicyExport(this))
    , m_progress(new QProgressDialog(parent))
{
    m_progress->setWindowTitle(kTitle);
    m_progress->setLabelText(QStringLiteral("Exporting the policy and checking it against the "
                                            "model..."));
    // A range of 0 to 0 turns the dialog into a busy indicator, since the child reports no
    // fraction done.
    m_progress->setRange(0, 0);
    // The dialog shows at once instead of after the usual delay. Auto close and auto reset are
    // off, so only done() or a cancel takes it away.
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    connect(m_export, &PolicyExport::lineRead, m_progress, &QProgressDialog::setLabelText);
    connect(m_export, &PolicyExport::finished, this, [this](const QString &out) {
        done(QStringLiteral("Wrote %1, checked against the model.")
                 .arg(QDir::toNativeSeparators(out)),
             false);
    });
    connect(m_export, &PolicyExport::failed, this,
            [this](const QString &message) { done(message, true); });
    // After stop() the child emits no outcome, so done() never runs and the offer deletes itself
    // here instead.
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_export->stop();
        deleteLater();
    });
}

PolicyExportOffer::~PolicyExportOffer()
{
    // The dialog's parent is the window, not the offer, so it is deleted explicitly; otherwise it
    // would live as long as the window.
    delete m_progress;
}

void PolicyExportOffer::offer(QWidget *parent, Trainer *run)
{
    // A replay uses its saved model, and a live run uses the latest model in its run folder. When
    // neither yields a path, the file dialog opens in the run file's folder.
    const QString runModel = run->isReplay() ? run->savedModel()
                                             : AgentPlay::latestModel(run->options().runFolder,
                                                                      run->options().modelPath);
    const QString model = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Model to export"),
        runModel.isEmpty() ? QFileInfo(run->runFile()).absolutePath() : runModel,
        QStringLiteral("stable-baselines3 models (*.zip)"));
    if (model.isEmpty())
        return;
    const QFileInfo modelFile(model);
    const QString out = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Export Policy"),
        modelFile.absoluteDir().filePath(modelFile.completeBaseName() + QStringLiteral(".onnx")),
        QStringLiteral("ONNX graphs (*.onnx)"));
    if (out.isEmpty())
        return;
    QString scenePath = AgentPlay::sceneOf(run->runFile(), run->sceneName());
    if (scenePath.isEmpty()) {
        scenePath = QFileDialog::getOpenFileName(
            parent, QStringLiteral("Where is %1?").arg(run->sceneName()),
            QFileInfo(run->runFile()).absolutePath(), QStringLiteral("Scenes (*.envscn)"));
        if (scenePath.isEmpty())
            return;
    }
    // A replay brings no interpreter of its own. It, and a run whose interpreter is empty, fall
    // back to the first interpreter discovered from the environment.
    QString python = run->isReplay() ? QString() : run->interpreter();
    if (python.isEmpty()) {
        const QList<Interpreter> found = discoverInterpreters(DiscoveryOptions::fromEnvironment());
        if (found.isEmpty()) {
            QMessageBox::warning(parent, kTitle,
                                 QStringLiteral("No Python interpreter was found."));
            return;
        }
        python = found.first().path;
    }
    QString error;
    // The scene is needed only by start(), which writes the package from it; it is destroyed when
    // offer() returns.
    const std::unique_ptr<Scene> scene = readSceneFile(scenePath, &error);
    if (!scene) {
        QMessageBox::warning(parent, kTitle, QStringLiteral("Could not read the scene: ") + error);
        return;
    }
    auto *task = new PolicyExportOffer(parent, out);
    // When start() returns false it has already shown its message, so the offer is deleted at once
    // rather than later.
    if (!task->start(scene.get(), scenePath, model, python))
        delete task;
}

bool PolicyExportOffer::start(Scene *scene, const QString &scenePath, const QString &model,
                              const QString &python)
{
    PolicyExport::Job job;
    QString error;
    // An invalid temporary folder leaves error empty, so the warning then shows the folder's own
    // error string.
    job.moduleName = m_package->isValid()
                         ? PolicyExport::writePackage(scene, m_package->path(), &error)
                         : QString();
    if (job.moduleName.isEmpty()) {
        QMessageBox::warning(m_parent, kTitle, error.isEmpty() ? m_package->errorString() : error);
        return false;
    }
    const SpaceNames names = SpaceNames::of(scene);
    job.python = python;
    job.model = model;
    job.out = m_out;
    job.packageRoot = m_package->path();
    job.sceneName = QFileInfo(scenePath).fileName();
    job.observationNames = names.observations;
    job.actionNames = names.actions;
    m_progress->show();
    m_export->start(job);
    return true;
}

void PolicyExportOffer::done(const QString &message, bool failed)
{
    m_progress->hide();
    // The parent is read through a QPointer, so a window that has already been destroyed is passed
    // to the message box as null.
    QPointer<QWidget> parent(m_parent);
    deleteLater();
    if (failed)
        QMessageBox::warning(parent, kTitle, message);
    else
        QMessageBox::information(parent, kTitle, message);
}
