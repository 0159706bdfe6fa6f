#include "scene/objectfactory.h"

#include "scene/itemtypes.h"
#include "scene/sceneobject.h"

SceneObject *createObjectForType(int type, physics::WorldId world)
{
    switch (type) {
    case ItemType::SceneObject:
        return new SceneObject(world, -1);
    default:
        return nullptr;
    }
}
