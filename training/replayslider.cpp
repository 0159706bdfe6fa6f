/*
 * Makes a click on the slider's groove jump straight to that value. Each press, drag and release
 * is reported with the value the base slider holds after handling it.
 */
#include "training/replayslider.h"

#include <QMouseEvent>
#include <QStyle>

ReplaySlider::ReplaySlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{}

void ReplaySlider::mousePressEvent(QMouseEvent *event)
{
    // A click on the groove jumps there at once instead of paging.
    if (event->button() == Qt::LeftButton) {
        // The x position is mapped across the whole widget width: on a slider from 0 to 100 that
        // is 200 pixels wide, a click at x 50 sets 25.
        const int value = QStyle::sliderValueFromPosition(minimum(), maximum(),
                                                          int(event->position().x()), width());
        setValue(value);
    }
    // The base handler still runs, so a press on the handle starts a drag as usual.
    QSlider::mousePressEvent(event);
    emit userPressed(value());
}

void ReplaySlider::mouseMoveEvent(QMouseEvent *event)
{
    QSlider::mouseMoveEvent(event);
    emit userMoved(value());
}

void ReplaySlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    emit userReleased(value());
}
