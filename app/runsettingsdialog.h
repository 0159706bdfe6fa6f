#pragma once

#include "training/trainingprogram.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>

class HyperparameterPanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The settings of the runs the Train button starts: steps, environments, seed, threads,
// evaluations, checkpoints and the model to continue. A field that does not read keeps the
// dialog open with the reason shown in it.
class RunSettingsDialog final : public QDialog
{
    Q_OBJECT

public:
    // `algorithm` ("ppo", "sac" or "custom") decides the default number of environments and
    // whether a model can be continued.
    RunSettingsDialog(const trainingprogram::Options &options, const QString &algorithm,
                      QWidget *parent = nullptr);

    // The settings in the fields; environments is 0 while the number follows the algorithm.
    // Call once problem() is empty (after an accept).
    trainingprogram::Options options() const;
    // Why the fields cannot be taken, or empty.
    QString problem() const;
    // The folder the resume chooser opens in.
    void setModelFolder(const QString &folder) { m_modelFolder = folder; }
    // The settings file the scene's runs take (empty: none), shown in the hyperparameters.
    void setSettingsFile(const QString &path, const QString &sceneName);

    QSpinBox *stepsBox() const { return m_steps; }
    QSpinBox *environmentsBox() const { return m_environments; }
    QToolButton *environmentsDefaultButton() const { return m_environmentsDefault; }
    QCheckBox *subprocessBox() const { return m_subprocesses; }
    QLineEdit *seedEdit() const { return m_seed; }
    QSpinBox *threadsBox() const { return m_threads; }
    QSpinBox *evaluationIntervalBox() const { return m_evaluationInterval; }
    QSpinBox *evaluationEpisodesBox() const { return m_evaluationEpisodes; }
    QSpinBox *checkpointIntervalBox() const { return m_checkpointInterval; }
    QLineEdit *resumeEdit() const { return m_resume; }
    QLabel *problemLabel() const { return m_problem; }
    // Null for training files, which build their own model.
    HyperparameterPanel *hyperparameterPanel() const { return m_hyperparameters; }

public slots:
    void accept() override;

private:
    void fill(const trainingprogram::Options &options);
    void followDefaultEnvironments(bool follow);
    void chooseModel();

    QString m_algorithm;
    QString m_modelFolder;
    bool m_environmentsChosen = false;
    QSpinBox *m_steps;
    QSpinBox *m_environments;
    QToolButton *m_environmentsDefault;
    QLabel *m_environmentsNote;
    QCheckBox *m_subprocesses;
    QLineEdit *m_seed;
    QSpinBox *m_threads;
    QSpinBox *m_evaluationInterval;
    QSpinBox *m_evaluationEpisodes;
    QSpinBox *m_checkpointInterval;
    QLineEdit *m_resume;
    QLabel *m_problem;
    HyperparameterPanel *m_hyperparameters = nullptr;
    // What the options held of other algorithms' keys, kept for when the algorithm changes back.
    QJsonObject m_givenHyperparameters;
};
