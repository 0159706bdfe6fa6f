#pragma once

#include "core/status.h"
#include "python/interpreter.h"
#include "training/trainingoptions.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class DocumentPrompts;
class EnvironmentCheck;
class ItpSelector;
class Trainer;
class TrainingLauncher;
class TrainingTarget;
class WorkspaceFolder;
class QComboBox;
class QToolButton;

// The training controls at the right of the main window's top strip: the algorithm (or a
// training file), the interpreter, the run settings kept for the session and the Train button,
// which starts a run on the target's scene through the launcher.
class TrainingStrip final : public QWidget
{
    Q_OBJECT

public:
    // Runs started here become children of runParent, which ends them when it goes. The runs go
    // into the open folder's "runs", else beside their scene.
    TrainingStrip(TrainingTarget *target, const WorkspaceFolder *folder, QObject *runParent,
                  QWidget *parent = nullptr);

    ItpSelector *interpreterSelector() const { return m_itpSelector; }
    QString interpreterPath() const { return m_interpreterPath; }
    QString algorithm() const { return m_algorithm; }
    // From the click on Train until the run has sent data or failed.
    bool isStarting() const { return m_starting; }
    // The settings of the runs Train starts, kept for the session; the run folder and the
    // model path are each run's own.
    const trainingprogram::Options &options() const { return m_options; }
    void setOptions(const trainingprogram::Options &options);
    // Not owned; the program's dialogs when never set.
    void setPrompts(DocumentPrompts *prompts) { m_prompts = prompts; }
    // The training file of the "Custom" choice; empty while none is chosen.
    QString trainingFile() const { return m_customTrainFile; }
    void setTrainingFile(const QString &path);

public slots:
    void setInterpreter(Interpreter itp);
    // Opens the run settings dialog; its accepted settings become the session's.
    void editRunSettings();
    // Starts a training run on the target's scene; refused while another run is starting, and
    // with a message while "Custom" has no training file.
    void startTraining();
    // Gives up the start under way: its check, its script analysis or its run before the first
    // data.
    void cancelStart();
    // Opens a try window on the target's scene, the script settled as for training.
    void startTry();
    // The shown document changed: Train is there to press only with a scene to train.
    void updateTrainButton();

signals:
    // A start has begun, reached a stage, failed at it, or shown its first data.
    void startBegun();
    void stageReached(Status status);
    void startFailed(const QString &message);
    void startSucceeded();
    // A note for the status bar.
    void message(const QString &text, int timeoutMs);
    // A try window asks to show a line of a script.
    void scriptLineRequested(const QString &file, int line);

private:
    void chooseCustomFile();
    void algorithmChosen(int index);
    void finishStart();
    void runCreated(Trainer *run);
    QString runsFolder(const QString &scenePath) const;

    TrainingTarget *m_target;
    const WorkspaceFolder *m_folder;
    DocumentPrompts *m_prompts;
    TrainingLauncher *m_launcher;
    ItpSelector *m_itpSelector;
    QToolButton *m_customFileButton;
    QComboBox *m_algorithmBox;
    QToolButton *m_interpreterButton;
    QToolButton *m_runSettingsButton;
    QToolButton *m_trainButton;
    QToolButton *m_tryButton;

    QString m_interpreterPath;
    QString m_algorithm = QStringLiteral("ppo");
    QString m_customTrainFile;
    trainingprogram::Options m_options;
    bool m_starting = false;
    // The run of the start under way, once made.
    QPointer<Trainer> m_startingRun;
    // The check of the start under way, before its launch.
    QPointer<EnvironmentCheck> m_precheck;
};
