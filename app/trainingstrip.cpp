/*
 * Training toolbar for the scene that TrainingTarget names: it picks the algorithm, training file,
 * Python interpreter and run settings, and starts either a training or a Try window. startTraining
 * checks the training file, the model to resume and the scene's settings file, settles the script,
 * then runs a short EnvironmentCheck; TrainingLauncher launches only if that check passes. While a
 * start is under way m_starting disables Train and refuses a second start, until finishStart runs
 * on a launcher or check failure, on the run's first data or failure, or in cancelStart. Progress
 * goes out through stageReached and the outcome through startSucceeded or startFailed.
 */
#include "app/trainingstrip.h"

#include "app/dialogprompts.h"
#include "app/runsettingsdialog.h"
#include "app/trainingtarget.h"
#include "core/workspacefolder.h"
#include "editor/view.h"
#include "export/exporter.h"
#include "python/analysisinterpreter.h"
#include "python/itpselector.h"
#include "scene/scene.h"
#include "training/environmentcheck.h"
#include "training/hyperparameterfile.h"
#include "training/trainer.h"
#include "training/traininglauncher.h"
#include "training/trywindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>
#include <QToolButton>

TrainingStrip::TrainingStrip(TrainingTarget *target, const WorkspaceFolder *folder,
                             QObject *runParent, QWidget *parent)
    : QWidget(parent)
    , m_target(target)
    , m_folder(folder)
    , m_prompts(DialogPrompts::instance())
    , m_launcher(new TrainingLauncher(runParent, this))
    , m_itpSelector(new ItpSelector(this))
    , m_customFileButton(new QToolButton(this))
    , m_algorithmBox(new QComboBox(this))
    , m_interpreterButton(new QToolButton(this))
    , m_runSettingsButton(new QToolButton(this))
    , m_trainButton(new QToolButton(this))
    , m_tryButton(new QToolButton(this))
    , m_options(trainingprogram::defaults())
{
    // Hidden until "Custom" is chosen in the algorithm box.
    m_customFileButton->setText(QStringLiteral("No file selected"));
    m_customFileButton->setToolTip(QStringLiteral("The Python file whose train(env) trains"));
    m_customFileButton->hide();
    connect(m_customFileButton, &QToolButton::clicked, this, &TrainingStrip::chooseCustomFile);

    m_algorithmBox->setObjectName(QStringLiteral("ComboBox"));
    // The item data is the algorithm name that checks, settings files and requests use; the text
    // is only shown.
    m_algorithmBox->addItem(QStringLiteral("Custom"), QStringLiteral("custom"));
    m_algorithmBox->addItem(QStringLiteral("PPO"), QStringLiteral("ppo"));
    m_algorithmBox->addItem(QStringLiteral("SAC"), QStringLiteral("sac"));
    // Set before the connection below, so algorithmChosen does not run for this first choice.
    m_algorithmBox->setCurrentIndex(1);
    connect(m_algorithmBox, &QComboBox::currentIndexChanged, this, &TrainingStrip::algorithmChosen);

    // The first interpreter discovery finds becomes current unless the user has chosen one by then.
    m_interpreterButton->setText(QStringLiteral("No Python found"));
    // A choice in the selector sets m_interpreterPath, which keeps the discovery result below from
    // replacing it.
    connect(m_itpSelector, &ItpSelector::itpSelected, this, &TrainingStrip::setInterpreter);
    connect(m_itpSelector, &ItpSelector::discoveryFinished, this, [this] {
        if (!m_interpreterPath.isEmpty())
            return;
        if (m_itpSelector->interpreters().isEmpty())
            m_interpreterButton->setText(QStringLiteral("No Python found"));
        else
            setInterpreter(m_itpSelector->interpreters().first());
    });
    connect(m_interpreterButton, &QToolButton::clicked, m_itpSelector, &ItpSelector::choose);
    m_itpSelector->setStartFolder(m_folder->rootDir());
    // The discovery result later replaces this text with the found interpreter or "No Python
    // found".
    if (m_itpSelector->isDiscovering())
        m_interpreterButton->setText(QStringLiteral("Looking for Python..."));

    // An icon keeps the strip narrow enough for every mode button in a small window.
    m_runSettingsButton->setText(QStringLiteral("Run Settings..."));
    // Icon only, with the full name kept in the tooltip.
    m_runSettingsButton->setIcon(QIcon(QStringLiteral(":/assets/run_settings.svg")));
    m_runSettingsButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_runSettingsButton->setToolTip(QStringLiteral(
        "Run Settings: steps, environments, seed, threads, evaluations, checkpoints, resuming"));
    connect(m_runSettingsButton, &QToolButton::clicked, this, &TrainingStrip::editRunSettings);

    m_trainButton->setText(QStringLiteral("▶ Train"));
    connect(m_trainButton, &QToolButton::clicked, this, &TrainingStrip::startTraining);
    m_tryButton->setText(QStringLiteral("Try"));
    m_tryButton->setObjectName(QStringLiteral("TryButton"));
    connect(m_tryButton, &QToolButton::clicked, this, &TrainingStrip::startTry);
    // Sets the buttons once for the current scene, then again on each change of the target.
    updateTrainButton();
    connect(m_target, &TrainingTarget::changed, this, &TrainingStrip::updateTrainButton);

    // The exporter's progress is passed on as start stages, like those of the pre-check and the
    // run.
    connect(m_launcher->exporter(), &Exporter::statusChanged, this, &TrainingStrip::stageReached);
    // A launcher failure ends the start state before the failure is reported.
    connect(m_launcher, &TrainingLauncher::failed, this, [this](const QString &message) {
        finishStart();
        emit startFailed(message);
    });
    connect(m_launcher, &TrainingLauncher::runCreated, this, &TrainingStrip::runCreated);
    connect(m_launcher, &TrainingLauncher::notSaved, this,
            [this](const QString &folder, const QString &error) {
                // The run itself goes on; only its record on disk is missing.
                emit message(
                    QStringLiteral("The run is not saved: %1 (%2)")
                        .arg(QDir::toNativeSeparators(QDir(folder).path()),
                             error.isEmpty() ? QStringLiteral("cannot create the folder") : error),
                    15000);
            });

    // From left to right: training file, algorithm, interpreter, Run Settings, Try, Train.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_customFileButton);
    layout->addWidget(m_algorithmBox);
    layout->addWidget(m_interpreterButton);
    layout->addWidget(m_runSettingsButton);
    layout->addWidget(m_tryButton);
    layout->addWidget(m_trainButton);
}

void TrainingStrip::setInterpreter(Interpreter itp)
{
    // Shows, for example, "Python 3.11 (venv)" for a virtual environment and "Python 3.11"
    // otherwise.
    m_interpreterButton->setText(
        QStringLiteral("Python %1%2")
            .arg(itp.version, itp.isVenv ? QStringLiteral(" (venv)") : QString()));
    m_interpreterPath = itp.path;
    // The same interpreter is also handed to analysisinterpreter::setChosen.
    analysisinterpreter::setChosen(itp);
}

void TrainingStrip::chooseCustomFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select File"), m_folder->rootDir(),
                                     QStringLiteral("Python file (*.py);;All Files (*)"));
    // A cancelled dialog returns an empty path, which keeps the file chosen before.
    if (!path.isEmpty())
        setTrainingFile(path);
}

void TrainingStrip::setTrainingFile(const QString &path)
{
    m_customTrainFile = path;
    // An empty path resets the button to "No file selected".
    m_customFileButton->setText(path.isEmpty() ? QStringLiteral("No file selected")
                                               : QFileInfo(path).fileName());
}

void TrainingStrip::algorithmChosen(int index)
{
    // The box reports -1 when it has no current item; nothing changes then.
    if (index < 0)
        return;
    m_algorithm = m_algorithmBox->itemData(index).toString();
    m_customFileButton->setVisible(m_algorithm == QLatin1String("custom"));
    // A training file builds its own model: nothing could continue the chosen one.
    if (m_algorithm == QLatin1String("custom") && !m_options.resumeFrom.isEmpty()) {
        emit message(QStringLiteral("Resume from checkpoint cleared: a training file starts its "
                                    "own model (%1).")
                         .arg(QDir::toNativeSeparators(m_options.resumeFrom)),
                     15000);
        m_options.resumeFrom.clear();
    }
}

// Called with the options accepted in Run Settings.
void TrainingStrip::setOptions(const trainingprogram::Options &options)
{
    m_options = options;
    // Each run gets its own folder and model beside its saved records.
    m_options.runFolder.clear();
    m_options.modelPath.clear();
}

void TrainingStrip::editRunSettings()
{
    RunSettingsDialog dialog(m_options, m_algorithm, this);
    // The dialog's model folder is "runs" under the open folder, or under the folder's root when
    // none is open.
    const QString base = m_folder->isOpen() ? m_folder->path() : m_folder->rootDir();
    dialog.setModelFolder(QDir(base).filePath(QStringLiteral("runs")));
    // The settings file beside the scene is given only when there is a scene to train.
    if (const View *view = m_target->scene())
        dialog.setSettingsFile(hyperparameterfile::besideScene(view->filePath, m_algorithm),
                               QFileInfo(view->filePath).completeBaseName());
    // Cancelling the dialog keeps the current options.
    if (dialog.exec() == QDialog::Accepted)
        setOptions(dialog.options());
}

void TrainingStrip::updateTrainButton()
{
    const View *view = m_target->scene();
    // Train is off while a start is under way; Try needs only a scene.
    m_trainButton->setEnabled(view != nullptr && !m_starting);
    // From a script tab the scene trained is not the one shown: the tip names it.
    const QString name =
        view && !view->fileName.isEmpty() ? view->fileName : QStringLiteral("the scene");
    m_trainButton->setToolTip(view ? QStringLiteral("Train %1").arg(name) : QString());
    m_tryButton->setEnabled(view != nullptr);
    m_tryButton->setToolTip(view ? QStringLiteral("Try %1 by hand (Ctrl+T)").arg(name) : QString());
}

void TrainingStrip::finishStart()
{
    m_starting = false;
    // m_startingRun is a pointer that is cleared here, so cancelStart no longer touches a run that
    // has started.
    m_startingRun.clear();
    updateTrainButton();
}

void TrainingStrip::cancelStart()
{
    // Does nothing unless a start is under way.
    if (!m_starting)
        return;
    m_launcher->exporter()->cancel();
    // m_precheck may already be gone; its check deletes itself when it finishes.
    delete m_precheck.data();
    if (Trainer *run = m_startingRun) {
        // Nothing of it may reach the strip any more: no late failure, no first data.
        disconnect(run, nullptr, this, nullptr);
        const QString file = run->savePath();
        const QString folder = run->options().runFolder;
        run->stop();
        delete run;
        // Given up before its first data, the run has nothing to replay: its file goes, and its
        // folder unless something was written there.
        if (!file.isEmpty())
            QFile::remove(file);
        if (!folder.isEmpty())
            QDir().rmdir(folder);
    }
    finishStart();
    emit message(QStringLiteral("Training start cancelled."), 5000);
}

void TrainingStrip::startTraining()
{
    View *view = m_target->scene();
    // One start at a time: a second click would cross-wire two runs' signals.
    if (!view || m_starting)
        return;
    // An empty training file path also fails isFile, which gives the "none is chosen" text.
    if (m_algorithm == QLatin1String("custom") && !QFileInfo(m_customTrainFile).isFile()) {
        // Without its file the run would fail far from here, on a name the user never wrote.
        m_prompts->warn(window(), QStringLiteral("Train"),
                        m_customTrainFile.isEmpty()
                            ? QStringLiteral("\"Custom\" trains with a Python file that defines "
                                             "train(env), and none is chosen.\nChoose it with "
                                             "the button beside the algorithm.")
                            : QStringLiteral("The training file \"%1\" does not exist.\nChoose "
                                             "another one with the button beside the algorithm.")
                                  .arg(QDir::toNativeSeparators(m_customTrainFile)));
        return;
    }
    // Only a missing model to resume is refused here.
    const std::optional<trainingprogram::Problem> problem =
        trainingprogram::check(m_options, m_algorithm);
    if (problem && problem->kind == trainingprogram::Problem::ResumeMissing) {
        QMessageBox::warning(this, QStringLiteral("Train"),
                             QStringLiteral("The model to resume from, \"%1\", does not exist.\n"
                                            "Choose another one in Run Settings, or clear it.")
                                 .arg(QDir::toNativeSeparators(m_options.resumeFrom)));
        return;
    }
    // The scene's settings file under the values chosen in Run Settings, read before anything
    // starts so that a wrong key is named at once.
    trainingprogram::Options options = m_options;
    const QString settingsFile = hyperparameterfile::besideScene(view->filePath, m_algorithm);
    if (!settingsFile.isEmpty()) {
        // A non-empty result names what is wrong with the file, and training does not start.
        const QString problem = hyperparameterfile::apply(
            settingsFile, QFileInfo(view->filePath).completeBaseName(), m_algorithm, options, true);
        if (!problem.isEmpty()) {
            m_prompts->warn(
                window(), QStringLiteral("Train"),
                QStringLiteral("The scene's settings file cannot be used:\n\n%1").arg(problem));
            return;
        }
    }
    // Refusing to settle the script leaves the strip idle: no start state is entered.
    if (!m_target->settleScript(view, m_prompts, window()))
        return;
    m_starting = true;
    updateTrainButton();
    // From here one of finishStart's paths must end the start, or Train stays disabled.
    emit startBegun();

    TrainingRequest request;
    request.scenePath = view->filePath;
    request.algorithm = m_algorithm;
    request.trainingFile = m_customTrainFile;
    request.python = m_interpreterPath;
    request.options = options;
    request.runsFolder = runsFolder(request.scenePath);

    // The cheap part of the environment check first, one reset and one step: a wrong shape or
    // a non-finite value is refused here rather than shown minutes later as a flat curve.
    auto *precheck = new EnvironmentCheck(this);
    m_precheck = precheck;
    connect(precheck, &EnvironmentCheck::statusChanged, this, &TrainingStrip::stageReached);
    // The scene may be closed while the check runs; the lambda tests this pointer before
    // launching.
    QPointer<Scene> scene = view->sceneDocument();
    connect(precheck, &EnvironmentCheck::finished, this,
            [this, precheck, scene, request](const EnvCheckReport &report) {
                // deleteLater, because this handler runs inside the check's own finished emission.
                precheck->deleteLater();
                if (report.hasErrors() || !scene) {
                    finishStart();
                    emit startFailed(
                        scene ? QStringLiteral("The environment fails the check made before "
                                               "training:\n\n")
                                    + report.errorText()
                              : QStringLiteral("The scene was closed before its training began."));
                    return;
                }
                // The launcher then either emits runCreated, handled in runCreated, or failed,
                // which ends the start.
                m_launcher->launch(scene, request);
            });
    tryprogram::Settings settings;
    // PreCheck mode is the short check: one reset and one step.
    settings.mode = tryprogram::Mode::PreCheck;
    precheck->start(scene, request.python, settings);
}

QString TrainingStrip::runsFolder(const QString &scenePath) const
{
    // Into the open folder, else beside the scene; a scene never saved has no folder of its own.
    QString folder = m_folder->path();
    // With no open folder and a scene at scenes/maze.envscn, runs go to scenes/runs; an unsaved
    // scene with no open folder uses the user's Documents folder.
    if (folder.isEmpty())
        folder = scenePath.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                     : QFileInfo(scenePath).absolutePath();
    return QDir(folder).filePath(QStringLiteral("runs"));
}

void TrainingStrip::startTry()
{
    // There is no start-state check: Try opens even while a training is starting.
    View *view = m_target->scene();
    if (!view || !m_target->settleScript(view, m_prompts, window()))
        return;
    const QString name = view->fileName.isEmpty() ? QStringLiteral("untitled") : view->fileName;
    auto *tryWindow =
        new TryWindow(view->sceneDocument(), m_interpreterPath, name, runsFolder(view->filePath));
    connect(tryWindow, &TryWindow::scriptLineRequested, this, &TrainingStrip::scriptLineRequested);
    // A window of its own, ended with the program: the strip's window owns it.
    tryWindow->setParent(window(), Qt::Window);
    tryWindow->resize(1100, 700);
    tryWindow->show();
}

void TrainingStrip::runCreated(Trainer *run)
{
    // Remembered so cancelStart can stop and delete the run until its first data arrives.
    m_startingRun = run;
    emit stageReached(ImportingModules);
    // importFinished moves the stage from importing modules to running.
    connect(run, &Trainer::importFinished, this, [this] { emit stageReached(Running); });
    connect(run, &Trainer::dataStarted, this, [this] {
        // The first data ends the start: Train is enabled again and cancelStart no longer applies
        // to this run.
        finishStart();
        emit startSucceeded();
    });
    connect(run, &Trainer::failed, this, [this, run](const QString &message) {
        finishStart();
        emit startFailed(message);
        // deleteLater, because this handler runs inside the run's own failed emission.
        run->deleteLater();
    });
}
