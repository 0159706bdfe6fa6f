/*
 * Mirrors a bool property of a QObject as a checkable tick button. Toggles only redraw the icon,
 * while user clicks write the property as one undo step and notify the scene.
 */
#include "inspector/infocheckbox.h"

#include "inspector/scenenotify.h"

#include <QIcon>
#include <QVariant>

InfoCheckBox::InfoCheckBox(QObject *object, const char *property, QWidget *parent)
    : QToolButton(parent)
    , m_object(object)
    , m_property(property)
    , m_edit(object)
{
    setCheckable(true);
    setFixedSize(18, 18);
    setIconSize(QSize(12, 12));
    setChecked(object && object->property(property).toBool());
    updateIcon(isChecked());

    connect(this, &QToolButton::toggled, this, &InfoCheckBox::updateIcon);
    // Bound to clicked rather than toggled because setChecked does not emit clicked, so showValue
    // never writes the value back.
    connect(this, &QToolButton::clicked, this, &InfoCheckBox::write);
}

void InfoCheckBox::showValue(bool checked)
{
    setChecked(checked);
}

void InfoCheckBox::write(bool checked)
{
    if (!m_object)
        return;
    m_edit.begin();
    m_object->setProperty(m_property.constData(), QVariant(checked));
    m_edit.commit();
    inspector::notifySceneModified(m_object);
}

void InfoCheckBox::updateIcon(bool checked)
{
    setIcon(checked ? QIcon(QStringLiteral(":/assets/tick.svg")) : QIcon());
}
