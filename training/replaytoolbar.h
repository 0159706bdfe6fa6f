#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;

// The row under the replay's slider: the replay speed, the episode chooser, "Save Video..." and the
// button that plays the run's model ("Watch" while it trains, "Play Model" once saved), with
// "Export Policy..." beside it.
class ReplayToolbar final : public QWidget
{
    Q_OBJECT

public:
    // The speeds offered, as factors of real time; 0 is "as fast as it goes".
    static const QList<double> &speeds();

    explicit ReplayToolbar(QWidget *parent = nullptr);

    // Real time times this; 0: as fast as the steps come.
    double speed() const;
    void setSpeed(double speed);
    // Episodes 1 to count can be chosen.
    void setEpisodeCount(int count);
    // Shows episode e (from 0) without announcing it.
    void showEpisode(int e);
    // Shows the model button with its text, and the policy export beside it; an empty text hides
    // both.
    void setModelButton(const QString &text, const QString &toolTip = QString());

    QComboBox *speedBox() const { return m_speed; }
    QSpinBox *episodeBox() const { return m_episode; }
    QPushButton *videoButton() const { return m_video; }
    QPushButton *modelButton() const { return m_model; }
    QPushButton *policyButton() const { return m_policy; }

signals:
    void speedChanged(double speed);
    // e from 0.
    void episodeChosen(int e);
    void saveVideoRequested();
    void modelRequested();
    void policyExportRequested();

private:
    QComboBox *m_speed;
    QSpinBox *m_episode;
    QPushButton *m_video;
    QPushButton *m_model;
    QPushButton *m_policy;
};
