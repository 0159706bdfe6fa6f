#pragma once

#include "scene/editsnapshot.h"

#include <QList>
#include <QPointer>

#include <optional>

class QObject;

// A committed edit of one bound property as one undo step of the object's scene. The state of
// the object, and of all that a change of it can move, is taken before the first write and
// recorded when the edit is committed. Objects outside a scene are just written.
class PropertyEdit final
{
public:
    explicit PropertyEdit(QObject *object);

    // Takes the state before the edit, unless an edit is open already. alsoIds names further
    // objects the write may move (the body a joint is about to take).
    void begin(const QList<int> &alsoIds = {});
    // Records the open edit, if it changed anything, and closes it.
    void commit();
    bool isOpen() const { return m_before.has_value(); }

private:
    QPointer<QObject> m_object;
    std::optional<EditSnapshot> m_before;
};
