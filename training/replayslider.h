#pragma once

#include <QSlider>

// A slider that reports the user's presses, drags and releases with the value they led to (a
// click on the groove reports the value it jumped to).
class ReplaySlider final : public QSlider
{
    Q_OBJECT

public:
    explicit ReplaySlider(QWidget *parent = nullptr);

signals:
    void userPressed(int value);
    void userMoved(int value);
    void userReleased(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
