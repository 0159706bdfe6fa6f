/*
 * Line edit for one bound, min or max, of the random range an object keeps for a quantity. refresh
 * and revertEdit show the stored bound, or an empty disabled field when there is no range for that
 * quantity. Finishing an edit checks the typed number against the other bound and writes the whole
 * range set back as one undo step.
 */
#include "inspector/rangeboundedit.h"

#include "inspector/numberformat.h"
#include "inspector/scenenotify.h"
#include "scene/sceneobject.h"

#include <QDoubleValidator>
#include <QFocusEvent>
#include <QLocale>

#include <cmath>

namespace {
constexpr int kDecimals = 5;
constexpr int kWidth = 60;
} // namespace

RangeBoundEdit::RangeBoundEdit(SceneObject *object, RandomQuantity quantity, Bound bound,
                               QWidget *parent)
    : BaseLineEdit(parent)
    , m_object(object)
    , m_quantity(quantity)
    , m_bound(bound)
    , m_edit(object)
{
    setValidator(inspector::numberValidator(kDecimals, this));
    setMaximumWidth(kWidth);
    setPlaceholderText(bound == Min ? QStringLiteral("min") : QStringLiteral("max"));
    refresh();
}

void RangeBoundEdit::refresh()
{
    // Text the user is typing is left alone; the field catches up on a later refresh or when the
    // edit ends.
    if (hasFocus())
        return;
    setRefusal({});
    revertEdit();
}

void RangeBoundEdit::focusOutEvent(QFocusEvent *event)
{
    BaseLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        finishEdit();
}

void RangeBoundEdit::revertEdit()
{
    const auto range = m_object ? m_object->ranges().range(m_quantity) : std::nullopt;
    setEnabled(range.has_value());
    if (!range) {
        setText({});
        return;
    }
    const float value = m_bound == Min ? range->min : range->max;
    // The float passes through 9 significant digits, then is cut to at most 5 decimals with a
    // point kept, so 2 shows as "2.0".
    setText(inspector::formatNumber(QString::number(value, 'g', 9), kDecimals, true));
    setCursorPosition(0);
}

void RangeBoundEdit::finishEdit()
{
    const auto range = m_object ? m_object->ranges().range(m_quantity) : std::nullopt;
    if (!range)
        return;
    bool isNumber = false;
    const double typed = QLocale::c().toDouble(text(), &isNumber);
    if (!isNumber || !std::isfinite(typed)) {
        revertEdit();
        setRefusal({});
        return;
    }
    RandomRange changed = *range;
    (m_bound == Min ? changed.min : changed.max) = float(typed);
    // Equal bounds are allowed; for example, a min of 5 typed against a max of 3 is refused and
    // not written.
    if (changed.min > changed.max) {
        setRefusal(m_bound == Min ? QStringLiteral("must not be above max")
                                  : QStringLiteral("must not be below min"));
        return;
    }
    setRefusal({});
    // Retyping the same value writes nothing and adds no undo step.
    if (changed != *range) {
        RandomRanges ranges = m_object->ranges();
        ranges.set(m_quantity, changed);
        m_edit.begin();
        m_object->setRanges(ranges);
        m_edit.commit();
        inspector::notifySceneModified(m_object);
    }
    revertEdit();
}
