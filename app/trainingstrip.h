#pragma once

#include "core/status.h"
#include "python/interpreter.h"
#include "training/trainingoptions.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class ItpSelector;
class SceneManager;
class Trainer;
class TrainingLauncher;
class QComboBox;
class QToolButton;

// The training controls at the right of the main window's top strip: the algorithm (or a
// training file), the interpreter, the run settings kept for the session and the Train button,
// which starts a run on the current scene through the launcher.
class TrainingStrip final : public QWidget
{
    Q_OBJECT

public:
    // Runs started here become children of runParent, which ends them when it goes.
    TrainingStrip(SceneManager *scenes, QObject *runParent, QWidget *parent = nullptr);

    ItpSelector *interpreterSelector() const { return m_itpSelector; }
    QString interpreterPath() const { return m_interpreterPath; }
    QString algorithm() const { return m_algorithm; }
    // From the click on Train until the run has sent data or failed.
    bool isStarting() const { return m_starting; }
    // The settings of the runs Train starts, kept for the session; the run folder and the
    // model path are each run's own.
    const trainingprogram::Options &options() const { return m_options; }
    void setOptions(const trainingprogram::Options &options);

public slots:
    void setInterpreter(Interpreter itp);
    // Opens the run settings dialog; its accepted settings become the session's.
    void editRunSettings();
    // Starts a training run on the current scene; refused while another run is starting.
    void startTraining();
    // The current scene changed: Train is there to press only with a scene.
    void updateTrainButton();

signals:
    // A start has begun, reached a stage, failed at it, or shown its first data.
    void startBegun();
    void stageReached(Status status);
    void startFailed(const QString &message);
    void startSucceeded();
    // A note for the status bar.
    void message(const QString &text, int timeoutMs);

private:
    void chooseCustomFile();
    void algorithmChosen(int index);
    void finishStart();
    void runCreated(Trainer *run);

    SceneManager *m_scenes;
    TrainingLauncher *m_launcher;
    ItpSelector *m_itpSelector;
    QToolButton *m_customFileButton;
    QComboBox *m_algorithmBox;
    QToolButton *m_interpreterButton;
    QToolButton *m_runSettingsButton;
    QToolButton *m_trainButton;

    QString m_interpreterPath;
    QString m_algorithm = QStringLiteral("ppo");
    QString m_customTrainFile;
    trainingprogram::Options m_options;
    bool m_starting = false;
};
