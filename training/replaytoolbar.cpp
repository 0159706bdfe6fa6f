/*
 * Builds the replay's control row and turns its widgets into signals. The speed box carries each
 * factor as item data. The episode box counts from 1 while the signals count from 0. The model and
 * policy buttons are shown together only once a model text is set. Changes the code makes to the
 * episode box happen under a signal blocker, so they are not announced back as the user's choices.
 */
#include "training/replaytoolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

const QList<double> &ReplayToolbar::speeds()
{
    // The last entry, 0, is offered as "Fastest". setSpeed() finds entries by exact data, so a
    // factor not in this list is ignored.
    static const QList<double> all = {0.1, 0.25, 0.5, 1.0, 2.0, 4.0, 10.0, 0.0};
    return all;
}

ReplayToolbar::ReplayToolbar(QWidget *parent)
    : QWidget(parent)
    , m_speed(new QComboBox(this))
    , m_episode(new QSpinBox(this))
    , m_video(new QPushButton(QStringLiteral("Save Video..."), this))
    , m_model(new QPushButton(this))
    , m_policy(new QPushButton(QStringLiteral("Export Policy..."), this))
{
    for (double speed : speeds())
        m_speed->addItem(speed > 0 ? QStringLiteral("%1×").arg(speed) : QStringLiteral("Fastest"),
                         speed);
    m_speed->setObjectName(QStringLiteral("ReplaySpeed"));
    m_speed->setToolTip(QStringLiteral("Replay speed, by the scene's time step"));
    m_speed->setFocusPolicy(Qt::NoFocus);
    // The speed is selected before the signal is connected, so the initial 1× is not announced.
    setSpeed(1.0);
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this] { emit speedChanged(speed()); });

    m_episode->setObjectName(QStringLiteral("ReplayEpisode"));
    m_episode->setPrefix(QStringLiteral("Episode "));
    m_episode->setRange(0, 0);
    // With keyboard tracking off, a typed number counts only on Enter or when focus leaves, not on
    // each digit.
    m_episode->setKeyboardTracking(false);
    // Only a click gives it the keyboard, and a choice gives it back: Space and the arrows step
    // the replay.
    m_episode->setFocusPolicy(Qt::ClickFocus);
    connect(m_episode, &QSpinBox::valueChanged, this, [this](int value) {
        m_episode->clearFocus();
        // Value 0 occurs only while the range is 0 to 0, with no episodes, so it is not announced.
        // Value 3 announces episode 2.
        if (value > 0)
            emit episodeChosen(value - 1);
    });

    m_video->setObjectName(QStringLiteral("SaveVideo"));
    m_video->setFocusPolicy(Qt::NoFocus);
    connect(m_video, &QPushButton::clicked, this, &ReplayToolbar::saveVideoRequested);
    m_model->setObjectName(QStringLiteral("PlayModel"));
    m_model->setFocusPolicy(Qt::NoFocus);
    m_model->hide();
    connect(m_model, &QPushButton::clicked, this, &ReplayToolbar::modelRequested);
    m_policy->setObjectName(QStringLiteral("ExportPolicy"));
    m_policy->setFocusPolicy(Qt::NoFocus);
    m_policy->setToolTip(QStringLiteral("Save the model's policy as an ONNX graph"));
    m_policy->hide();
    connect(m_policy, &QPushButton::clicked, this, &ReplayToolbar::policyExportRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Speed"), this));
    layout->addWidget(m_speed);
    layout->addWidget(m_episode);
    layout->addStretch(1);
    layout->addWidget(m_model);
    layout->addWidget(m_policy);
    layout->addWidget(m_video);
}

double ReplayToolbar::speed() const
{
    return m_speed->currentData().toDouble();
}

void ReplayToolbar::setSpeed(double speed)
{
    const int index = m_speed->findData(speed);
    if (index >= 0)
        m_speed->setCurrentIndex(index);
}

void ReplayToolbar::setEpisodeCount(int count)
{
    const QSignalBlocker blocker(m_episode);
    // With no episodes the box shows 0 and nothing can be chosen; with 5 episodes it offers 1 to
    // 5. The blocker keeps a value clamped by the new range from being announced.
    m_episode->setRange(count > 0 ? 1 : 0, count);
}

void ReplayToolbar::showEpisode(int e)
{
    // Skipping the update while the box has focus keeps the replay from overwriting a number the
    // user is still typing.
    if (m_episode->hasFocus())
        return; // the user is typing one
    const QSignalBlocker blocker(m_episode);
    m_episode->setValue(e + 1);
}

void ReplayToolbar::setModelButton(const QString &text, const QString &toolTip)
{
    m_model->setText(text);
    m_model->setToolTip(toolTip);
    m_model->setVisible(!text.isEmpty());
    // A model to play is a model whose policy can be exported.
    m_policy->setVisible(!text.isEmpty());
}
