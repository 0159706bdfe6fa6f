/*
 * Builds one row per action, holding a slider, a value label and a key hint, and turns slider
 * positions and held keys into action values. setActions rebuilds the rows and clears every held
 * key. press and release set or clear a held direction, which overrides the slider with the lower
 * or upper bound until released. values collects valueOf for each action, and the labels show the
 * value mapped onto the scene's bounds where those are given.
 */
#include "training/tryactionpanel.h"

#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace {

// (lower, upper) key pairs in the order the values get them.
const QList<QPair<int, int>> &keyPairs()
{
    // Only the first twelve actions get keys; keysOf gives (0, 0) for the rest.
    static const QList<QPair<int, int>> pairs = {
        {Qt::Key_Left, Qt::Key_Right}, {Qt::Key_Down, Qt::Key_Up}, {Qt::Key_A, Qt::Key_D},
        {Qt::Key_S, Qt::Key_W},        {Qt::Key_J, Qt::Key_L},     {Qt::Key_K, Qt::Key_I},
        {Qt::Key_Z, Qt::Key_X},        {Qt::Key_C, Qt::Key_V},     {Qt::Key_B, Qt::Key_N},
        {Qt::Key_F, Qt::Key_G},        {Qt::Key_H, Qt::Key_Y},     {Qt::Key_Q, Qt::Key_E},
    };
    return pairs;
}

// The arrow keys show as arrows; any other key shows as its QKeySequence text.
QString keyText(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    default:
        return QKeySequence(key).toString();
    }
}

} // namespace

TryActionPanel::TryActionPanel(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    // The slider column takes the spare width.
    m_grid->setColumnStretch(1, 1);
}

void TryActionPanel::setActions(const QStringList &names, const QList<double> &low,
                                const QList<double> &high,
                                const QList<QPair<double, double>> &sceneBounds)
{
    // Deletes the old rows' widgets before the new rows are built; the grid itself stays.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_sliders.clear();
    m_labels.clear();
    m_low = low;
    m_high = high;
    m_sceneBounds = sceneBounds;
    m_held = QList<int>(low.size(), 0);
    // With no actions there is one message spanning the grid and no sliders.
    if (low.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("This scene has no actions: every step sends an "
                                               "empty action, and the scene moves by itself."),
                                this);
        none->setWordWrap(true);
        m_grid->addWidget(none, 0, 0, 1, 3);
        return;
    }
    for (int i = 0; i < low.size(); ++i) {
        auto *name = new QLabel(names.value(i), this);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("TryAction%1").arg(i));
        // The range is symmetric about 0, so the slider starts in the middle of the bounds.
        slider->setRange(-kSteps / 2, kSteps / 2);
        slider->setValue(0);
        slider->setMinimumWidth(120);
        // The keys belong to the actions, not to whichever slider was touched last.
        slider->setFocusPolicy(Qt::NoFocus);
        auto *label = new QLabel(this);
        label->setMinimumWidth(110);
        const QPair<int, int> keys = keysOf(i);
        // Actions without keys get an empty hint.
        auto *keyLabel =
            new QLabel(keys.first ? keyText(keys.first) + QStringLiteral(" ") + keyText(keys.second)
                                  : QString(),
                       this);
        keyLabel->setToolTip(QStringLiteral("Hold to push to the lower or upper bound"));
        m_grid->addWidget(name, i, 0);
        m_grid->addWidget(slider, i, 1);
        m_grid->addWidget(label, i, 2);
        m_grid->addWidget(keyLabel, i, 3);
        m_sliders.append(slider);
        m_labels.append(label);
        connect(slider, &QSlider::valueChanged, this, [this, i] { updateLabel(i); });
        updateLabel(i);
    }
}

double TryActionPanel::sliderValue(int i) const
{
    // Zero in the middle of the slider: the middle of the bounds.
    const double middle = (m_low[i] + m_high[i]) / 2.0;
    const double half = (m_high[i] - m_low[i]) / 2.0;
    return middle + half * m_sliders[i]->value() / (kSteps / 2.0);
}

double TryActionPanel::valueOf(int i) const
{
    // A held key wins over the slider: lower key gives the low bound, upper key the high bound.
    if (m_held[i] != 0)
        return m_held[i] < 0 ? m_low[i] : m_high[i];
    return sliderValue(i);
}

QList<double> TryActionPanel::values() const
{
    QList<double> values;
    values.reserve(m_low.size());
    for (int i = 0; i < m_low.size(); ++i)
        values.append(valueOf(i));
    return values;
}

QPair<int, int> TryActionPanel::keysOf(int i) const
{
    return i < keyPairs().size() ? keyPairs()[i] : QPair<int, int>(0, 0);
}

// Gives the key to the first action whose pair holds it and returns whether it was used.
bool TryActionPanel::press(int key)
{
    for (int i = 0; i < m_low.size(); ++i) {
        const QPair<int, int> keys = keysOf(i);
        if (key == keys.first || key == keys.second) {
            m_held[i] = key == keys.first ? -1 : 1;
            updateLabel(i);
            return true;
        }
    }
    return false;
}

bool TryActionPanel::release(int key)
{
    for (int i = 0; i < m_low.size(); ++i) {
        const QPair<int, int> keys = keysOf(i);
        if (key == keys.first || key == keys.second) {
            // Only the key that holds it lets it go: the other of the pair may be down now.
            if (m_held[i] == (key == keys.first ? -1 : 1))
                m_held[i] = 0;
            updateLabel(i);
            // The key counts as used even when the other key of its pair still holds the action.
            return true;
        }
    }
    return false;
}

void TryActionPanel::releaseAll()
{
    for (int i = 0; i < m_held.size(); ++i) {
        m_held[i] = 0;
        updateLabel(i);
    }
}

void TryActionPanel::updateLabel(int i)
{
    // Guards calls for rows that have no label.
    if (i >= m_labels.size())
        return;
    const double value = valueOf(i);
    QString text = QString::number(value, 'f', 2);
    if (i < m_sceneBounds.size()) {
        // The scene maps -1..1 onto its bounds.
        const auto [low, high] = m_sceneBounds[i];
        // With scene bounds 0 and 10, a value of 0.5 shows as 0 + 10 × 1.5 / 2 = 7.5.
        text = QString::number(low + (high - low) * (value + 1.0) / 2.0, 'g', 4);
    }
    if (m_held[i] != 0)
        text += QStringLiteral(" (key)");
    m_labels[i]->setText(text);
}
