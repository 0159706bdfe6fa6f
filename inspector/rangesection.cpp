/*
 * Builds one row per randomisable quantity of the object's type: a toggle, the two bound fields
 * and an "observe" box. Each row's show lambda re-reads the object's ranges whenever rangesChanged
 * fires and sets the widgets with their signals blocked, so a refresh never writes back. A user's
 * toggle goes through setRandomised or setObserved. These copy the object's RandomRanges, change
 * one entry and write the whole set back between PropertyEdit begin and commit, then tell the
 * scene it changed. The header title counts the randomised quantities.
 */
#include "inspector/rangesection.h"

#include "inspector/propertyedit.h"
#include "inspector/rangeboundedit.h"
#include "inspector/scenenotify.h"
#include "scene/sceneobject.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

RangeSection::RangeSection(SceneObject *object, QWidget *parent)
    : InfoSection(QStringLiteral("Randomisation"), parent)
    , m_object(object)
    , m_title(QStringLiteral("Randomisation"))
{
    setObjectName(QStringLiteral("RangeSection"));
    // With no object the section gets no rows, and its title is never connected or refreshed.
    if (!object)
        return;
    for (RandomQuantity quantity : randomquantity::of(object->type()))
        addWidget(makeRow(quantity));
    connect(object, &SceneObject::rangesChanged, this, &RangeSection::refreshTitle);
    refreshTitle();
}

QWidget *RangeSection::makeRow(RandomQuantity quantity)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("range_") + randomquantity::key(quantity));
    // The toggle above its bounds, so that the row fits a narrow panel.
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(2);
    auto *bounds = new QHBoxLayout;
    bounds->setContentsMargins(22, 0, 0, 0);
    auto *toggle = new QCheckBox(randomquantity::label(quantity));
    toggle->setObjectName(QStringLiteral("randomise"));
    toggle->setToolTip(QStringLiteral("Draw this anew at every reset, uniformly in the range"));
    auto *min = new RangeBoundEdit(m_object, quantity, RangeBoundEdit::Min);
    auto *max = new RangeBoundEdit(m_object, quantity, RangeBoundEdit::Max);
    min->setObjectName(QStringLiteral("min"));
    max->setObjectName(QStringLiteral("max"));
    auto *observe = new QCheckBox(QStringLiteral("observe"));
    observe->setObjectName(QStringLiteral("observe"));
    observe->setToolTip(QStringLiteral("Append the drawn value to the observation"));
    layout->addWidget(toggle);
    bounds->addWidget(min);
    bounds->addWidget(max);
    bounds->addWidget(observe);
    bounds->addStretch(1);
    layout->addLayout(bounds);

    // Captures the row's own widgets, so each row refreshes only itself; the bound fields read
    // their values through their own refresh().
    const auto show = [this, quantity, toggle, min, max, observe] {
        const auto range = m_object ? m_object->ranges().range(quantity) : std::nullopt;
        // Without the blockers, setChecked would emit toggled and call setRandomised or
        // setObserved, writing a new range on every refresh.
        const QSignalBlocker toggleQuiet(toggle);
        const QSignalBlocker observeQuiet(observe);
        toggle->setChecked(range.has_value());
        // A randomised quantity stands out in the panel.
        toggle->setProperty("randomised", range.has_value());
        // Unpolishing and polishing makes the style re-read the changed "randomised" property, so
        // style rules on it take effect at once.
        toggle->style()->unpolish(toggle);
        toggle->style()->polish(toggle);
        observe->setChecked(range && range->observe);
        // Observing is only meaningful for a range that exists; setObserved also ignores a
        // quantity without one.
        observe->setEnabled(range.has_value());
        min->refresh();
        max->refresh();
    };
    show();
    // The row is the context, so this connection ends when the row is destroyed.
    connect(m_object, &SceneObject::rangesChanged, row, show);
    connect(toggle, &QCheckBox::toggled, this,
            [this, quantity](bool on) { setRandomised(quantity, on); });
    connect(observe, &QCheckBox::toggled, this,
            [this, quantity](bool on) { setObserved(quantity, on); });
    return row;
}

void RangeSection::setRandomised(RandomQuantity quantity, bool on)
{
    if (!m_object)
        return;
    RandomRanges ranges = m_object->ranges();
    if (on) {
        // The range starts as the value the object holds, so that nothing changes until the
        // user widens it.
        const QByteArray property = randomquantity::property(quantity);
        // A quantity with no backing property starts at 0. Otherwise, a property reading 2.5 gives
        // the range {2.5, 2.5, false}: minimum and maximum equal, not observed.
        const float value =
            property.isEmpty() ? 0.0f : m_object->property(property.constData()).toFloat();
        ranges.set(quantity, {value, value, false});
    } else {
        ranges.remove(quantity);
    }
    // The begin/commit pair around setRanges makes the change one undo step.
    PropertyEdit edit(m_object);
    edit.begin();
    m_object->setRanges(ranges);
    edit.commit();
    inspector::notifySceneModified(m_object);
}

void RangeSection::setObserved(RandomQuantity quantity, bool on)
{
    if (!m_object)
        return;
    RandomRanges ranges = m_object->ranges();
    auto range = ranges.range(quantity);
    // A quantity that is not randomised has nothing to observe, so nothing is written.
    if (!range)
        return;
    range->observe = on;
    ranges.set(quantity, *range);
    PropertyEdit edit(m_object);
    edit.begin();
    m_object->setRanges(ranges);
    edit.commit();
    inspector::notifySceneModified(m_object);
}

void RangeSection::refreshTitle()
{
    // For example, two randomised quantities give "Randomisation (2 randomised)", and none gives
    // the bare title.
    const qsizetype count = m_object ? m_object->ranges().size() : 0;
    header()->setText(count > 0 ? QStringLiteral("%1 (%2 randomised)").arg(m_title).arg(count)
                                : m_title);
}
