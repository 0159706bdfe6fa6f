/*
 * Combo box of (identifier, text) items bound to an int property; a change of index writes that
 * item's identifier as one undo step.
 */
#include "inspector/infodropdown.h"

#include "inspector/scenenotify.h"

#include <QSignalBlocker>
#include <QVariant>

namespace {
constexpr int kDefaultWidth = 150;
} // namespace

InfoDropdown::InfoDropdown(QObject *object, const char *property, const Items &items, int width,
                           QWidget *parent)
    : QComboBox(parent)
    , m_object(object)
    , m_property(property)
    , m_edit(object)
{
    setFixedWidth(width > 0 ? width : kDefaultWidth);
    setMaxVisibleItems(10);
    // With no object, or a stored identifier that is not offered, findData yields -1 and nothing
    // is selected.
    fill(items, object ? std::optional(object->property(property).toInt()) : std::nullopt);

    connect(this, &QComboBox::currentIndexChanged, this, &InfoDropdown::write);
}

void InfoDropdown::updateItems(const QList<std::pair<int, QString>> &objInfo)
{
    // clear and setCurrentIndex both emit currentIndexChanged, and blocking them keeps write from
    // firing while the list is swapped.
    const QSignalBlocker blocker(this);
    const QVariant current = currentData();
    fill(objInfo, current.isValid() ? std::optional(current.toInt()) : std::nullopt);
}

void InfoDropdown::fill(const Items &items, std::optional<int> currentId)
{
    clear();
    for (const auto &[id, text] : items)
        addItem(text, id);
    setCurrentIndex(currentId ? findData(*currentId) : -1);
}

void InfoDropdown::write(int index)
{
    if (index < 0 || !m_object)
        return;
    const int id = itemData(index).toInt();
    // The chosen identifier goes into the snapshot too, since the write may move that object.
    m_edit.begin({id});
    m_object->setProperty(m_property.constData(), QVariant(id));
    m_edit.commit();
    inspector::notifySceneModified(m_object);
}
