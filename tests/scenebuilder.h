#pragma once

#include "scene/scene.h"

#include <utility>

namespace scenebuilder {

// Adds an object the way the editing modes do: the next free id, registered in the scene and
// given a generated name.
template <typename T, typename... Args>
T *add(Scene &scene, Args &&...args)
{
    auto *obj = new T(std::forward<Args>(args)..., scene.worldId(), scene.takeNextId());
    scene.addObject(obj);
    scene.assignGeneratedNames({obj});
    return obj;
}

} // namespace scenebuilder
