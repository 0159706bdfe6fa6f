#include "training/recordlayout.h"

#include "export/scenedescription.h"
#include "scene/itemtypes.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/shape.h"

RecordLayout recordLayoutOf(Scene *scene)
{
    const DescribedObjects objects = describedObjects(scene);
    RecordLayout layout;
    layout.bodies = int(objects.bodies.size());
    layout.joints = int(objects.joints.size());
    for (int b = 0; b < layout.bodies; ++b) {
        Shape *body = objects.bodies[b];
        layout.bodyTypes.append(body->type());
        if (body->enableDynamic()) {
            layout.dynamicBodyIndexes.append(b);
            ++layout.dynamicBodies;
        }
        if (body->type() == ItemType::PolygonShape) {
            const int count = int(static_cast<PolygonShape *>(body)->polygon().size());
            layout.polygonBodies.append(b);
            layout.polygonVertexCounts.append(count);
            layout.polygonVertices += count;
        }
    }
    // The same order as the environment's action list: the bodies' forces and torques, then
    // the joints' motors.
    for (int b = 0; b < layout.bodies; ++b) {
        const Shape *body = objects.bodies[b];
        if (body->actForceX())
            layout.actions.append({ActionRef::ForceX, b});
        if (body->actForceY())
            layout.actions.append({ActionRef::ForceY, b});
        if (body->actTorque())
            layout.actions.append({ActionRef::Torque, b});
    }
    for (int j = 0; j < layout.joints; ++j) {
        if (objects.joints[j]->actMotorSpeed())
            layout.actions.append({ActionRef::JointMotor, j});
    }
    layout.rewardNames = {QStringLiteral("default")};
    return layout;
}
