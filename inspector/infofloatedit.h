#pragma once

#include "inspector/baselineedit.h"
#include "inspector/propertyedit.h"

#include <QByteArray>
#include <QPointer>

#include <type_traits>

// Number field bound to a float Qt property. By default every keystroke writes the property so
// the body follows the typing; a property that can refuse values is written once, with the whole
// number, when the edit is finished, so no typed prefix of a refused number stays behind. The
// scene is marked modified, and the edit becomes one undo step, when the edit is finished.
class InfoFloatEdit final : public BaseLineEdit
{
    Q_OBJECT

public:
    // maxWidth <= 0 means the default of 80 px.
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

    // Writes the property only when the edit is finished (Return or focus out). Returns this, for
    // use where the field is made.
    InfoFloatEdit *applyWhenFinished();

public slots:
    // Shows a value coming from the object without writing it back.
    void showValue(float value);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void write(const QString &text);
    QString formatted(const QString &text) const;

    QPointer<QObject> m_object;
    QByteArray m_property;
    PropertyEdit m_edit;
    bool m_whileTyping = true;
};
