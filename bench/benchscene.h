/*
 * Builds a fixed benchmark scene in code. Small helpers add an object to the scene, name it and
 * return it. Positions and sizes are given in world units and converted through units. buildScene
 * lays a static ground, three force-driven carts carrying a pole or a two-link arm on motorised
 * hinges, and a free ball.
 */
#pragma once

// The benchmarks' scene: ten bodies and five joints, eight actions.

#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/units.h"

namespace benchscene {

namespace detail {

// Adds obj to the scene before naming it and hands back the same pointer, typed as T, so callers
// can keep setting it up.
template <typename T> inline T *add(Scene &scene, T *obj, const QString &name)
{
    scene.addObject(obj);
    obj->setName(name);
    return obj;
}

// The point goes through toScene and the width and height through toPixels, so callers give
// everything in world units.
inline RectShape *box(Scene &scene, const QString &name, double x, double y, double w, double h)
{
    return add(scene,
               new RectShape(units::toScene({x, y}), units::toPixels(w), units::toPixels(h),
                             scene.worldId(), scene.takeNextId()),
               name);
}

// Joins child to parent at (x, y). Every hinge gets motor speed limits of -2 to 2 as its action
// range.
inline void hinge(Scene &scene, const QString &name, double x, double y, Shape *child,
                  Shape *parent)
{
    Joint *joint =
        add(scene, new Joint(units::toScene({x, y}), child, parent, scene.takeNextId()), name);
    joint->setProperty("actMinMotorSpeed", -2.0f);
    joint->setProperty("actMaxMotorSpeed", 2.0f);
}

} // namespace detail

// The scene of bench_env_handwritten.py: three carts on a ground slab, two carrying two-link
// arms and one a single pole, and a ball.
inline void buildScene(Scene &scene)
{
    using namespace detail;
    // The ground slab has dynamics turned off, so the carts rest on it.
    box(scene, QStringLiteral("ground"), 0.0, -2.0, 12.0, 0.5)->setEnableDynamic(false);
    const double xs[] = {-3.0, 0.0, 3.0};
    for (int i = 0; i < 3; ++i) {
        const double x = xs[i];
        const QString n = QString::number(i + 1);
        // Each cart takes a horizontal force between -10 and 10 as its action.
        RectShape *cart = box(scene, QStringLiteral("cart_") + n, x, -1.5, 1.0, 0.5);
        cart->setProperty("actForceX", true);
        cart->setProperty("actMinForceX", -10.0f);
        cart->setProperty("actMaxForceX", 10.0f);
        RectShape *lower = box(scene, QStringLiteral("lower_") + n, x, -0.75, 0.2, 1.0);
        hinge(scene, QStringLiteral("hip_") + n, x, -1.25, lower, cart);
        // Only the first two carts get an upper link and a knee; the third keeps a single pole.
        if (i < 2) {
            RectShape *upper = box(scene, QStringLiteral("upper_") + n, x, 0.25, 0.2, 1.0);
            hinge(scene, QStringLiteral("knee_") + n, x, -0.25, upper, lower);
        }
    }
    add(scene,
        new CircleShape(units::toScene({1.5, 1.0}), 40.0, 40.0, scene.worldId(),
                        scene.takeNextId()),
        QStringLiteral("ball"));
}

} // namespace benchscene
