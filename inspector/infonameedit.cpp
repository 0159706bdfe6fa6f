/*
 * Line edit for an object's name property. The validator limits typing to identifiers. When the
 * edit ends, the text is checked for being empty, reserved by the script or already used in the
 * object's scene before it is written as one undo step. A refused name stays in the field with its
 * reason shown through setRefusal, and revertEdit reloads the stored name.
 */
#include "inspector/infonameedit.h"

#include "inspector/scenenotify.h"
#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scene/scriptnames.h"

#include <QFocusEvent>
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
    // The scene is captured once here, so an object that is no QGraphicsObject, or is not in a
    // scene yet, leaves m_scene null and duplicate names go unchecked.
    if (auto *item = qobject_cast<QGraphicsObject *>(object))
        m_scene = item->scene();

    setMaximumWidth(150);
    // An identifier starts with a letter, followed by letters, digits or underscores; for example
    // "body_2" can be typed, but "2body" cannot.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9_]*")), this));
    if (object)
        setText(object->property(property).toString());
    setCursorPosition(0);
}

void InfoNameEdit::focusOutEvent(QFocusEvent *event)
{
    BaseLineEdit::focusOutEvent(event);
    // A menu opened over the field takes the focus only for a while.
    if (event->reason() != Qt::PopupFocusReason)
        finishEdit();
}

void InfoNameEdit::revertEdit()
{
    if (m_object)
        setText(m_object->property(m_property.constData()).toString());
    setCursorPosition(0);
}

void InfoNameEdit::finishEdit()
{
    // Qt finishes an edit on every focus loss; an unchanged name changes nothing.
    if (!m_object || text() == m_object->property(m_property.constData()).toString()) {
        // Also clears a refusal left by an earlier typed name once the text matches the stored
        // name again.
        setRefusal({});
        return;
    }
    const QString reason = refusalOf(text());
    setRefusal(reason);
    if (!reason.isEmpty())
        return;
    m_edit.begin();
    m_object->setProperty(m_property.constData(), QVariant(text()));
    m_edit.commit();
    inspector::notifySceneModified(m_object);
}

QString InfoNameEdit::refusalOf(const QString &name) const
{
    if (name.isEmpty())
        return QStringLiteral("needs a name");
    if (isReservedScriptName(name))
        return QStringLiteral("is reserved in the script");
    if (isTakenName(name))
        return QStringLiteral("another object has this name");
    return {};
}

bool InfoNameEdit::isTakenName(const QString &name) const
{
    // sceneObjects() leaves out the settings object, whose name is no identifier of the script.
    const auto *scene = qobject_cast<const Scene *>(m_scene.data());
    if (!scene)
        return false;
    const QList<SceneObject *> objects = scene->sceneObjects();
    return std::any_of(objects.cbegin(), objects.cend(),
                       [&name](const SceneObject *obj) { return obj->name() == name; });
}
