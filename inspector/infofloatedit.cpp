#include "inspector/infofloatedit.h"

#include "inspector/numberformat.h"
#include "inspector/scenenotify.h"

#include <QDoubleValidator>
#include <QVariant>

namespace {
constexpr int kDecimals = 5;
constexpr int kDefaultMaxWidth = 80;
} // namespace

InfoFloatEdit::InfoFloatEdit(QObject *object, const char *property, int maxWidth, QWidget *parent)
    : BaseLineEdit(parent)
    , m_object(object)
    , m_property(property)
    , m_edit(object)
{
    auto *validator = new QDoubleValidator(-1000000000.0, 1000000000.0, kDecimals, this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // Typed numbers use "." whatever the system locale, like the stored text.
    validator->setLocale(QLocale::c());
    setValidator(validator);
    setMaximumWidth(maxWidth > 0 ? maxWidth : kDefaultMaxWidth);

    if (object)
        setText(formatted(object->property(property).toString()));
    setCursorPosition(0);

    connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) {
        if (m_whileTyping)
            write(typed);
    });
    // Qt finishes an edit on every focus loss; only a changed text is a change of the document.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!m_whileTyping && text() != focusText())
            write(text());
        m_edit.commit();
        if (text() != focusText())
            inspector::notifySceneModified(m_object);
    });
}

InfoFloatEdit *InfoFloatEdit::applyWhenFinished()
{
    m_whileTyping = false;
    return this;
}

void InfoFloatEdit::showValue(float value)
{
    // While the user types, the object may refuse an intermediate value (the "0" of "0.5") and
    // report the value it kept; rewriting the field then would garble the typing. The field
    // catches up on focus-out.
    if (hasFocus())
        return;
    setText(formatted(QString::number(value, 'g', 6)));
}

void InfoFloatEdit::focusOutEvent(QFocusEvent *event)
{
    BaseLineEdit::focusOutEvent(event);
    // Text that is no number finishes no edit, but what it wrote while typing is a change too.
    m_edit.commit();
    bool isNumber = false;
    const float typed = text().toFloat(&isNumber);
    const QVariant stored = m_object ? m_object->property(m_property.constData()) : QVariant();
    // A refused value leaves the object as it was: show what it kept, not what was typed.
    // So does text that is no number where only whole numbers are written.
    if (stored.isValid()
        && ((isNumber && stored.toFloat() != typed) || (!isNumber && !m_whileTyping)))
        setText(formatted(QString::number(stored.toDouble(), 'g', 9)));
    else
        setText(formatted(text()));
}

void InfoFloatEdit::write(const QString &text)
{
    if (!m_object)
        return;
    m_edit.begin();
    m_object->setProperty(m_property.constData(), QVariant(text.toFloat()));
}

QString InfoFloatEdit::formatted(const QString &text) const
{
    const auto *v = qobject_cast<const QDoubleValidator *>(validator());
    return v ? inspector::formatNumber(text, v->decimals()) : text;
}
