#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <utility>

class SceneObject;

// The records of objects taken before a change, kept until the change is recorded as one undo
// step. An object deleted meanwhile drops out of it.
using EditSnapshot = QList<std::pair<QPointer<SceneObject>, QByteArray>>;
