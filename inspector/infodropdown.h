#pragma once

#include "inspector/propertyedit.h"

#include <QByteArray>
#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// Choice among identified items (identifier, text) bound to an int Qt property holding the
// identifier, e.g. a joint's parent body.
class InfoDropdown final : public QComboBox
{
    Q_OBJECT

public:
    using Items = QList<std::pair<int, QString>>;

    // width <= 0 means the default of 150 px.
    InfoDropdown(QObject *object, const char *property, const Items &items, int width = 0,
                 QWidget *parent = nullptr);

    // Also follows the object: `updated` is a signal of the object carrying a new item list.
    template <typename Object, typename Signal>
    requires std::is_member_function_pointer_v<Signal>
    InfoDropdown(Object *object, const char *property, const Items &items, Signal updated,
                 int width = 0, QWidget *parent = nullptr)
        : InfoDropdown(object, property, items, width, parent)
    {
        connect(object, updated, this, &InfoDropdown::updateItems);
    }

public slots:
    // Replaces the items, keeping the current identifier selected when it is still offered.
    // Writes nothing.
    void updateItems(const QList<std::pair<int, QString>> &objInfo);

private:
    void fill(const Items &items, std::optional<int> currentId);
    void write(int index);

    QPointer<QObject> m_object;
    QByteArray m_property;
    PropertyEdit m_edit;
};
