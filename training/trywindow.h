#pragma once

#include "training/trysession.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class Canvas;
class EpisodeDrawing;
class QComboBox;
class QGraphicsScene;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class Scene;
class TryActionPanel;

// Drives a scene by hand before it is trained: the scene moves in a child that steps the same
// environment training builds, with one slider and a key pair per action, the observations and
// the reward components read live, time at real speed, slower, faster, paused or step by step,
// and the session recorded as a run file. Deleted when closed, which ends the child.
class TryWindow final : public QWidget
{
    Q_OBJECT

public:
    enum class Mode
    {
        Hand,
        Zero,
        Random
    };
    // Speed factors offered; 0 is as fast as it goes.
    static const QList<double> &speeds();

    // runsFolder is where recordings go; python runs the child.
    TryWindow(Scene *scene, const QString &python, const QString &sceneName,
              const QString &runsFolder, QWidget *parent = nullptr);
    ~TryWindow() override;

    TrySession *session() const { return m_session; }
    TryActionPanel *actionPanel() const { return m_actions; }
    QTableWidget *observationTable() const { return m_observations; }
    QTableWidget *rewardTable() const { return m_rewards; }
    QString statusText() const;
    QString messageText() const;
    QString reportText() const;
    bool isPlaying() const { return m_playing; }
    EpisodeDrawing *drawing() const { return m_drawing.get(); }
    Canvas *view() const { return m_view; }
    // The shortest time between two drawings: steps that come faster are drawn once a frame.
    static constexpr int kFrameMs = 16;

    void setMode(Mode mode);
    // Index into speeds().
    void setSpeed(int index);
    void play();
    void pause();
    void singleStep();
    // A new seed, or the seed of the episode shown.
    void resetEpisode(bool sameSeed);
    void setRecording(bool on);
    void runCheck();
    // The action the next step sends, as the mode gives it.
    QList<double> nextAction();

signals:
    // The user asked to see a line of the script.
    void scriptLineRequested(const QString &file, int line);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ready(const TryInfo &info);
    void resetDone(const QList<double> &observation, int episode);
    void stepped(const TryStep &step);
    void showObservation(const QList<double> &observation);
    void showVisibleObservations();
    void drawNewest();
    void recordsRead();
    void tick();
    void scheduleNext();
    void showMessage(const QString &text);
    void updateStatus();

    TrySession *m_session;
    QGraphicsScene *m_scene;
    Canvas *m_view;
    std::unique_ptr<EpisodeDrawing> m_drawing;
    TryActionPanel *m_actions;
    QTableWidget *m_observations;
    QTableWidget *m_rewards;
    QLabel *m_status;
    QLabel *m_message;
    QPlainTextEdit *m_report;
    QComboBox *m_modeBox;
    QComboBox *m_speedBox;
    QPushButton *m_playButton;
    QPushButton *m_recordButton;
    QPushButton *m_restartButton;
    QTimer *m_timer;
    QTimer *m_frameTimer;
    bool m_drawDue = false;
    // A beat of the timer came while a step was still under way.
    bool m_stepDue = false;
    QString m_sceneName;
    QString m_runsFolder;
    QStringList m_observationNames;
    QStringList m_actionNames;
    QList<double> m_episodeSums;
    QList<double> m_observation;
    qint64 m_seed = 0;
    int m_episode = -1;
    int m_step = 0;
    int m_drawnEpisode = -1;
    QString m_ending;
    bool m_playing = true;
    bool m_over = false;
};
