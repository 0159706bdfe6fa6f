#pragma once

#include "inspector/propertyedit.h"

#include <QByteArray>
#include <QPointer>
#include <QToolButton>

#include <type_traits>

// Small tick box bound to a bool Qt property; a click writes it and marks the scene modified.
class InfoCheckBox final : public QToolButton
{
    Q_OBJECT

public:
    explicit InfoCheckBox(QObject *object, const char *property, QWidget *parent = nullptr);

    // Also follows the object: `changed` is a signal of the object carrying the new bool value.
    template <typename Object, typename Signal>
    requires std::is_member_function_pointer_v<Signal>
    InfoCheckBox(Object *object, const char *property, Signal changed, QWidget *parent = nullptr)
        : InfoCheckBox(object, property, parent)
    {
        connect(object, changed, this, &InfoCheckBox::showValue);
    }

public slots:
    // Shows a state coming from the object without writing it back.
    void showValue(bool checked);

private:
    void write(bool checked);
    void updateIcon(bool checked);

    QPointer<QObject> m_object;
    QByteArray m_property;
    PropertyEdit m_edit;
};
