#pragma once

#include <QStringList>

class Scene;

// The names of the values of a scene's observation and action spaces, in the order the exported
// environment packs them: the object and the quantity ("cart position x", "hinge motor speed").
// The script's own values follow as "script 0", "script 1"...
struct SpaceNames
{
    QStringList observations;
    QStringList actions;

    static SpaceNames of(Scene *scene);
    // The name of value i of a space whose scene part has these names.
    static QString nameOf(const QStringList &sceneNames, qsizetype i);
};
