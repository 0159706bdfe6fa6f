#pragma once

#include "training/replaystage.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <utility>

class Canvas;
class DrawnValuesLabel;
class EvaluationChart;
class GraphWidget;
class LineArrowItem;
class QAbstractGraphicsShapeItem;
class QGraphicsItem;
class QGraphicsScene;
class QLabel;
class QJsonObject;
class QTimer;
class ReplayToolbar;
class ReplayWidget;
class Trainer;
struct Evaluation;

// Replays a training run's episodes while it trains: bodies and joints move as recorded, with
// arrows for body velocities (blue, world axes), joint speeds (red) and the applied actions
// (green; forces turn with their body, as they are applied in its axes). One step per 16 ms
// tick towards the newest step; the slider and the arrow keys seek; two reward charts follow
// the shown step. While a run trains the replay follows its newest episodes (End jumps there;
// seeking by hand stops following) and the status says how far the run has come. A monitored
// run's evaluations have a chart of their own, and the settings the program reported show under
// the replay. Deleted when closed, which ends the run.
class TrainingWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kInterval = 16;
    // The most steps one tick shows, however fast the replay goes.
    static constexpr int kMostStepsPerTick = 1000;
    // Pixels per metre per second of a velocity, and per unit of a force action.
    static constexpr double kVelocityScale = ReplayStage::kVelocityScale;
    static constexpr double kForceScale = ReplayStage::kForceScale;
    // Time a run that saves a model gets to save it when asked to stop.
    static constexpr int kStopGraceMs = 15000;

    // Stops the run; one that saves a model gets the time to save it, any other the run's own
    // short grace time.
    static void stopRun(Trainer *run);

    // One line for a run's reported settings: "PPO · 8 environments · seed 3 · 1 thread".
    static QString settingsText(const QJsonObject &settings, qint64 resumedStep = 0);
    // "Training stopped; model saved" and the like: the end text, and whether a model was saved.
    static QString endingText(const QString &endText, const QString &savedModel);
    // "Qorv - Training cartpole.envscn - cartpole-20261214-120000".
    static QString titleFor(const Trainer *run);

    explicit TrainingWindow(Trainer *run, QWidget *parent = nullptr);
    ~TrainingWindow() override;

    qsizetype currentStep() const { return m_currentStep; }
    int currentEpisode() const { return m_currentEpisode; }
    bool isPaused() const { return m_paused; }
    ReplayWidget *replayControls() const { return m_controls; }
    ReplayToolbar *replayToolbar() const { return m_toolbar; }
    GraphWidget *rewardGraph() const { return m_rewardGraph; }
    GraphWidget *cumulativeGraph() const { return m_cumulativeGraph; }
    EvaluationChart *evaluationChart() const { return m_evaluationChart; }
    QLabel *evaluationLabel() const { return m_evaluationText; }
    QLabel *settingsLabel() const { return m_settings; }
    QString statusText() const;
    Canvas *view() const { return m_view; }
    const QList<QAbstractGraphicsShapeItem *> &bodyItems() const { return m_stage->bodyItems(); }
    const QList<LineArrowItem *> &velocityArrows() const { return m_stage->velocityArrows(); }
    const QList<QGraphicsItem *> &actionArrows() const { return m_stage->actionArrows(); }

    void seek(qsizetype n);
    // Shows the first step of episode e (from 0) and stops following.
    void showEpisode(int e);
    // Shows the first step of the newest episode and follows the newest episodes from there.
    void jumpToLatest();

public slots:
    void tick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void recordsRead();
    // Shows the next step; false when there is none yet.
    bool advance();
    void markerRead(const QByteArray &name, const QJsonObject &payload);
    // The evaluation of a player's episodes so far.
    void showPlayed();
    void followPlayTimeStep();
    // The button that plays the run's model, when there is one to play.
    void offerModel();
    void runEnded(const QString &text);
    void evaluated(const Evaluation &evaluation);
    void showSettings();
    void buildEpisode(int e);
    void showStep(qsizetype n, bool addPoints);
    void addGraphPoints(qsizetype n);
    void resume();
    void pause();
    void syncRange();
    QString progressText() const;
    void showDefaultReward(bool shown);
    void revealDefaultReward(const float *rewards);

    QPointer<Trainer> m_run;
    QGraphicsScene *m_scene;
    Canvas *m_view;
    ReplayWidget *m_controls;
    ReplayToolbar *m_toolbar;
    QLabel *m_status;
    DrawnValuesLabel *m_drawn = nullptr;
    GraphWidget *m_rewardGraph;
    GraphWidget *m_cumulativeGraph;
    EvaluationChart *m_evaluationChart;
    QLabel *m_evaluationText;
    QLabel *m_settings;
    QTimer *m_timer;
    QTimer *m_progressTimer;

    std::unique_ptr<ReplayStage> m_stage;

    // Milliseconds a step lasts in real time (a player reports its scene's time step; a
    // training run replays a step a tick), and the part of a step a tick has left over.
    double m_stepMs = kInterval;
    double m_stepCredit = 0;
    qsizetype m_currentStep = -1;
    int m_currentEpisode = -1;
    qsizetype m_lastStep = -1;
    qint64 m_shownResumedStep = 0;
    bool m_paused = false;
    // The default reward component's index while the script names others; -1 otherwise.
    int m_defaultReward = -1;
    bool m_defaultShown = true;
    QString m_corruptText;
    QString m_endText;
};
