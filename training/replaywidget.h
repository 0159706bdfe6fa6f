#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class ReplaySlider;

// Play/pause button, step slider, "value/maximum" label and the "follow latest" switch under
// the replay. The label names the newest step when the slider has not caught up with it.
class ReplayWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit ReplayWidget(QWidget *parent = nullptr);

    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setValue(int value);
    int value() const;
    int maximum() const;
    bool isPlaying() const;
    void setPlaying(bool playing);
    // The newest step there is, which a paused slider's range leaves out.
    void setNewest(int newest);
    bool isFollowing() const;
    void setFollowing(bool following);
    QString labelText() const;
    ReplaySlider *slider() const { return m_slider; }
    QPushButton *playButton() const { return m_button; }
    QPushButton *followButton() const { return m_follow; }

signals:
    void sliderReleased(int value);
    void sliderMoved(int value);
    void sliderPressed(int value);
    void resumed();
    void paused();
    // The user turned following the newest episode on or off.
    void followToggled(bool following);

private:
    void updateLabel();

    QPushButton *m_button;
    ReplaySlider *m_slider;
    QLabel *m_label;
    QPushButton *m_follow;
    int m_newest = -1;
};
