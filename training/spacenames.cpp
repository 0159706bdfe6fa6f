/*
 * Builds the ordered names of a scene's observation and action values by walking its described
 * bodies and then its joints. For each flag that is set it appends "<object name> <quantity>", so
 * the order of the checks below is the order of the names. nameOf names the values that come after
 * the scene's part by their offset into the script's part.
 */
#include "training/spacenames.h"

#include "export/scenedescription.h"
#include "scene/joint.h"
#include "scene/shape.h"

SpaceNames SpaceNames::of(Scene *scene)
{
    SpaceNames names;
    const DescribedObjects objects = describedObjects(scene);
    // Position and velocity observations are listed only for a dynamic body. Force and torque
    // actions are listed for every body, dynamic or not.
    for (const Shape *body : objects.bodies) {
        const QString n = body->name() + QLatin1Char(' ');
        if (body->enableDynamic()) {
            if (body->obsPosX())
                names.observations << n + QStringLiteral("position x");
            if (body->obsPosY())
                names.observations << n + QStringLiteral("position y");
            if (body->obsAngle())
                names.observations << n + QStringLiteral("angle");
            if (body->obsLinVelX())
                names.observations << n + QStringLiteral("velocity x");
            if (body->obsLinVelY())
                names.observations << n + QStringLiteral("velocity y");
            if (body->obsAngVel())
                names.observations << n + QStringLiteral("angular velocity");
        }
        if (body->actForceX())
            names.actions << n + QStringLiteral("force x");
        if (body->actForceY())
            names.actions << n + QStringLiteral("force y");
        if (body->actTorque())
            names.actions << n + QStringLiteral("torque");
    }
    for (const Joint *joint : objects.joints) {
        const QString n = joint->name() + QLatin1Char(' ');
        if (joint->obsAngle())
            names.observations << n + QStringLiteral("angle");
        if (joint->obsSpeed())
            names.observations << n + QStringLiteral("speed");
        if (joint->actMotorSpeed())
            names.actions << n + QStringLiteral("motor speed");
    }
    return names;
}

QString SpaceNames::nameOf(const QStringList &sceneNames, qsizetype i)
{
    // Indices at or past the scene's names count from zero into the script's values. With three
    // scene names, index 4 gives "script 1".
    return i < sceneNames.size() ? sceneNames[i]
                                 : QStringLiteral("script %1").arg(i - sceneNames.size());
}
