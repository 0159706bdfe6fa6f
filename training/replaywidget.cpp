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
    m_button->setChecked(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral(R"(
        QPushButton {
            width: 32px;
            height: 32px;
            border-radius: 16px;
            background-color: transparent;
        }
        QPushButton:checked {
            background-color: transparent;
        }
        QPushButton:hover {
            background-color: #4b4b4b;
        }
    )"));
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
    m_slider->setStyleSheet(QStringLiteral(R"(
        QSlider { height: 24px; }
        QSlider::groove:horizontal { background: #878787; height: 6px; border-radius: 3px; }
        QSlider::groove:horizontal:hover { height: 10px; border-radius: 5px; }
        QSlider::handle:horizontal { background: #4d7db8; width: 16px; height: 16px; border-radius: 8px; margin: -5px 0; }
        QSlider::sub-page:horizontal { background: #4d7db8; border-radius: 3px; }
        QSlider::sub-page:horizontal:hover { border-radius: 5px; }
        QSlider:focus { outline: none; }
    )"));
    connect(m_slider, &ReplaySlider::userPressed, this, [this](int v) {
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

    m_label->setStyleSheet(QStringLiteral(R"(
        QLabel {
            color: #e0e0e0;
            font-size: 14px;
        }
    )"));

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
    QString text = QStringLiteral("%1/%2").arg(m_slider->value()).arg(m_slider->maximum());
    if (m_newest > m_slider->maximum())
        text += QStringLiteral(" (newest %1)").arg(m_newest);
    m_label->setText(text);
}
