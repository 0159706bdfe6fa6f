#include "inspector/infofloatedit.h"

#include "inspector/numberformat.h"
#include "inspector/scenenotify.h"
#include "scene/propertyunits.h"
#include "scene/sceneobject.h"

#include <QDoubleValidator>
#include <QFocusEvent>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace {
constexpr int kDecimals = 5;
constexpr int kDefaultMaxWidth = 88;
// What the frame and the cursor take beside the text.
constexpr int kTextPadding = 12;
} // namespace

InfoFloatEdit::InfoFloatEdit(QObject *object, const char *property, int maxWidth, QWidget *parent)
    : BaseLineEdit(parent)
    , m_object(object)
    , m_property(property)
    , m_edit(object)
{
    QDoubleValidator *validator = inspector::numberValidator(kDecimals, this);
    setValidator(validator);
    m_maxWidth = maxWidth > 0 ? maxWidth : kDefaultMaxWidth;
    setMaximumWidth(m_maxWidth);
    setProperty("unit", propertyunits::of(m_property));
    // A count (iterations) reads as one: "30", and no decimals to type.
    if (object && object->property(property).typeId() == QMetaType::Int) {
        validator->setDecimals(0);
        m_pointAlways = false;
    }

    if (object)
        showText(object->property(property).toString());
}

void InfoFloatEdit::setPointAlways(bool pointAlways)
{
    m_pointAlways = pointAlways;
    showText(m_shown);
}

void InfoFloatEdit::showValue(float value)
{
    // While the user types, the typed text stays; the field catches up when the edit ends.
    if (hasFocus())
        return;
    // The object moved on: a refusal of an earlier value no longer applies.
    setRefusal({});
    showText(QString::number(value, 'g', 6));
}

void InfoFloatEdit::focusOutEvent(QFocusEvent *event)
{
    BaseLineEdit::focusOutEvent(event);
    // A menu opened over the field takes the focus only for a while.
    if (event->reason() != Qt::PopupFocusReason)
        finishEdit();
}

void InfoFloatEdit::revertEdit()
{
    // Nothing is written while typing, so the object still holds the value from before.
    const QVariant stored = m_object ? m_object->property(m_property.constData()) : QVariant();
    showText(stored.isValid() ? QString::number(stored.toDouble(), 'g', 9) : m_shown);
}

void InfoFloatEdit::finishEdit()
{
    if (!m_object)
        return;
    // Leaving the field untouched must not round the stored value to the shown decimals.
    if (text() == m_shown && refusal().isEmpty())
        return;
    bool isNumber = false;
    const double typed = QLocale::c().toDouble(text(), &isNumber);
    if (!isNumber || !std::isfinite(typed)) {
        // An emptied field or a lone "-" is no value: the one from before comes back.
        revertEdit();
        setRefusal({});
        return;
    }
    const auto *sceneObject = qobject_cast<const SceneObject *>(m_object.data());
    const QString reason = sceneObject ? sceneObject->refusal(m_property, typed) : QString();
    setRefusal(reason);
    if (!reason.isEmpty())
        return;

    const QVariant stored = m_object->property(m_property.constData());
    if (!stored.isValid() || stored.toFloat() != float(typed)) {
        m_edit.begin();
        m_object->setProperty(m_property.constData(), QVariant(float(typed)));
        m_edit.commit();
        inspector::notifySceneModified(m_object);
    }
    // Shows what the object kept, in its own form (an angle wrapped, a count made whole).
    revertEdit();
}

void InfoFloatEdit::showText(const QString &text)
{
    m_shown = formatted(text);
    setText(m_shown);
    setCursorPosition(0);
    // The whole value fits, its sign included, as far as the field's limit allows.
    setMinimumWidth(qMin(widthFor(m_shown), m_maxWidth));
    updateGeometry();
}

int InfoFloatEdit::widthFor(const QString &text) const
{
    const QMargins margins = textMargins() + contentsMargins();
    return fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + kTextPadding;
}

QSize InfoFloatEdit::sizeHint() const
{
    // As wide as the value, with room for a few more digits; not the line edit's 17 characters.
    const int wide = qMax(widthFor(m_shown), widthFor(QStringLiteral("-000.00")));
    return {qMin(wide, m_maxWidth), BaseLineEdit::sizeHint().height()};
}

QString InfoFloatEdit::formatted(const QString &text) const
{
    const auto *v = qobject_cast<const QDoubleValidator *>(validator());
    return v ? inspector::formatNumber(text, v->decimals(), m_pointAlways) : text;
}
