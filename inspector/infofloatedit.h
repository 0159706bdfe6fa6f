#pragma once

#include "inspector/baselineedit.h"
#include "inspector/propertyedit.h"

#include <QByteArray>
#include <QPointer>

#include <type_traits>

// Number field bound to a float Qt property. Typing writes nothing: the number is written once,
// when the edit is finished (Return or leaving the field), as one undo step, so a body does not
// jump through every prefix of the number on its way. Esc brings back the value from before the
// edit. A value the object refuses is not written; the field keeps it, with the object's reason
// beside it, until the field takes a value or Esc.
class InfoFloatEdit final : public BaseLineEdit
{
    Q_OBJECT

public:
    // maxWidth <= 0 means the default of 88 px. The field carries its quantity's unit as the
    // "unit" property, which the panel shows beside it.
    InfoFloatEdit(QObject *object, const char *property, int maxWidth = 0,
                  QWidget *parent = nullptr);

    // Also follows the object: `changed` is a signal of the object carrying the new float value,
    // e.g. new InfoFloatEdit(shape, "posX", &Shape::posXChanged).
    template <typename Object, typename Signal>
    requires std::is_member_function_pointer_v<Signal>
    InfoFloatEdit(Object *object, const char *property, Signal changed, int maxWidth = 0,
                  QWidget *parent = nullptr)
        : InfoFloatEdit(object, property, maxWidth, parent)
    {
        connect(object, changed, this, &InfoFloatEdit::showValue);
    }

    // Whether a whole value is shown with ".0"; by default it is, but never for a property of
    // whole numbers, which takes no decimals either.
    void setPointAlways(bool pointAlways);

    QSize sizeHint() const override;

public slots:
    // Shows a value coming from the object without writing it back.
    void showValue(float value);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void revertEdit() override;

private:
    void finishEdit();
    void showText(const QString &text);
    QString formatted(const QString &text) const;
    // The field's width that shows text whole.
    int widthFor(const QString &text) const;

    QPointer<QObject> m_object;
    QByteArray m_property;
    PropertyEdit m_edit;
    QString m_shown; // the text of the object's value, as last shown
    bool m_pointAlways = true;
    int m_maxWidth = 0;
};
