#include "inspector/infonameedit.h"

#include "inspector/scenenotify.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/scriptnames.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QRegularExpressionValidator>
#include <QVariant>

#include <algorithm>

InfoNameEdit::InfoNameEdit(QObject *object, const char *property, QWidget *parent)
    : BaseLineEdit(parent)
    , m_object(object)
    , m_property(property)
    , m_edit(object)
{
    if (auto *item = qobject_cast<QGraphicsObject *>(object))
        m_scene = item->scene();

    setMaximumWidth(150);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9_]*")), this));
    if (object)
        setText(object->property(property).toString());
    setCursorPosition(0);

    connect(this, &QLineEdit::editingFinished, this, &InfoNameEdit::write);
}

void InfoNameEdit::focusOutEvent(QFocusEvent *event)
{
    if (isTakenName(text()))
        setText(m_focusText);
    BaseLineEdit::focusOutEvent(event);
}

void InfoNameEdit::write()
{
    // Qt finishes an edit on every focus loss; an unchanged name changes nothing.
    if (!m_object || text() == m_object->property(m_property.constData()).toString())
        return;
    m_edit.begin();
    m_object->setProperty(m_property.constData(), QVariant(text()));
    m_edit.commit();
    inspector::notifySceneModified(m_object);
}

bool InfoNameEdit::isTakenName(const QString &name) const
{
    // sceneObjects() leaves out the settings object, whose name is no identifier of the script.
    if (isReservedScriptName(name))
        return true;
    const auto *scene = qobject_cast<const Scene *>(m_scene.data());
    if (!scene)
        return false;
    const QList<SceneObject *> objects = scene->sceneObjects();
    return std::any_of(objects.cbegin(), objects.cend(),
                       [&name](const SceneObject *obj) { return obj->name() == name; });
}
