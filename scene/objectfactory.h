#pragma once

#include "scene/physics.h"

class SceneObject;

// Creates an empty object of the class that a record's type tag names, bound to the given
// world and not yet in any scene; null when the tag names no object class. Reading a record
// can only go on with a known class, since records carry no length.
SceneObject *createObjectForType(int type, physics::WorldId world);
