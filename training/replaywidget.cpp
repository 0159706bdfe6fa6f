/*
 * Combines a play/pause button, a ReplaySlider, a position label and a follow toggle into one
 * widget that re-emits the user's actions as its own signals. The label is rebuilt from the
 * slider's value and maximum and the newest known position. Only this widget's setters and the
 * slider's user signals refresh it.
 */
#include "training/replaywidget.h"

#include "training/replayslider.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

ReplayWidget::ReplayWidget(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
    , m_slider(new ReplaySlider(this))
    , m_label(new QLabel(QStringLiteral("-"), this))
    , m_follow(new QPushButton(QStringLiteral("Follow latest"), this))
{
    m_button->setIcon(QIcon(QStringLiteral(":/assets/pause_btn.svg")));
    m_button->setIconSize(QSize(20, 20));
    m_button->setCheckable(true);
    // Starting checked means the replay is playing at first, which matches the pause icon set
    // above.
    m_button->setChecked(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setObjectName(QStringLiteral("ReplayPlay"));
    // toggled fires for setPlaying() as well as for clicks, so the icon always matches the state.
    // clicked fires only for the user, so resumed() and paused() are never sent for changes made
    // in code.
    connect(m_button, &QPushButton::toggled, this, [this](bool checked) {
        m_button->setIcon(QIcon(checked ? QStringLiteral(":/assets/pause_btn.svg")
                                        : QStringLiteral(":/assets/play_btn.svg")));
    });
    connect(m_button, &QPushButton::clicked, this, [this](bool checked) {
        if (checked)
            emit resumed();
        else
            emit paused();
    });

    m_slider->setMaximum(0);
    m_slider->setCursor(Qt::PointingHandCursor);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setObjectName(QStringLiteral("ReplaySlider"));
    connect(m_slider, &ReplaySlider::userPressed, this, [this](int v) {
        // The slider has already moved. Calling setValue refreshes the label before listeners
        // react to the signal.
        setValue(v);
        emit sliderPressed(v);
    });
    connect(m_slider, &ReplaySlider::userMoved, this, [this](int v) {
        setValue(v);
        emit sliderMoved(v);
    });
    connect(m_slider, &ReplaySlider::userReleased, this, [this](int v) {
        setValue(v);
        emit sliderReleased(v);
    });

    m_label->setObjectName(QStringLiteral("ReplayLabel"));

    m_follow->setObjectName(QStringLiteral("FollowLatest"));
    m_follow->setCheckable(true);
    m_follow->setFocusPolicy(Qt::NoFocus);
    m_follow->setToolTip(QStringLiteral("Play the newest episodes as they come (End)"));
    connect(m_follow, &QPushButton::clicked, this, &ReplayWidget::followToggled);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_button);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_label);
    layout->addWidget(m_follow);
}

void ReplayWidget::setMinimum(int minimum)
{
    // An unchanged bound returns early, so the label is not rebuilt for nothing.
    if (m_slider->minimum() == minimum)
        return;
    m_slider->setMinimum(minimum);
    updateLabel();
}

void ReplayWidget::setMaximum(int maximum)
{
    if (m_slider->maximum() == maximum)
        return;
    m_slider->setMaximum(maximum);
    updateLabel();
}

void ReplayWidget::setValue(int value)
{
    m_slider->setValue(value);
    updateLabel();
}

int ReplayWidget::value() const
{
    return m_slider->value();
}

int ReplayWidget::maximum() const
{
    return m_slider->maximum();
}

bool ReplayWidget::isPlaying() const
{
    return m_button->isChecked();
}

void ReplayWidget::setPlaying(bool playing)
{
    // Setting the state from code updates the icon through toggled but sends neither resumed() nor
    // paused().
    m_button->setChecked(playing);
}

void ReplayWidget::setNewest(int newest)
{
    if (m_newest == newest)
        return;
    m_newest = newest;
    updateLabel();
}

bool ReplayWidget::isFollowing() const
{
    return m_follow->isChecked();
}

void ReplayWidget::setFollowing(bool following)
{
    m_follow->setChecked(following);
}

QString ReplayWidget::labelText() const
{
    return m_label->text();
}

void ReplayWidget::updateLabel()
{
    // With value 40, maximum 120 and newest 150, the label reads "40/120 (newest 150)". The suffix
    // appears only while the newest position is past the maximum.
    QString text = QStringLiteral("%1/%2").arg(m_slider->value()).arg(m_slider->maximum());
    if (m_newest > m_slider->maximum())
        text += QStringLiteral(" (newest %1)").arg(m_newest);
    m_label->setText(text);
}
