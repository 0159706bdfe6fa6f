#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class ReplaySlider;

// Play/pause button, step slider and "value/maximum" label under the replay.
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
    QString labelText() const;
    ReplaySlider *slider() const { return m_slider; }
    QPushButton *playButton() const { return m_button; }

signals:
    void sliderReleased(int value);
    void sliderMoved(int value);
    void sliderPressed(int value);
    void resumed();
    void paused();

private:
    void updateLabel();

    QPushButton *m_button;
    ReplaySlider *m_slider;
    QLabel *m_label;
};
