/*
 * Maps a record's type tag to a new empty object with id -1. Only SceneObject, the three concrete
 * shapes and Joint are built, so any other tag gives null.
 */
#include "scene/objectfactory.h"

#include "scene/circleshape.h"
#include "scene/itemtypes.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/rectshape.h"

SceneObject *createObjectForType(int type, physics::WorldId world)
{
    switch (type) {
    case ItemType::SceneObject:
        return new SceneObject(world, -1);
    case ItemType::RectShape:
        return new RectShape(world, -1);
    case ItemType::PolygonShape:
        return new PolygonShape(world, -1);
    case ItemType::CircleShape:
        return new CircleShape(world, -1);
    case ItemType::Joint:
        return new Joint(world, -1);
    default:
        return nullptr;
    }
}
