/*
 * Builds a SceneMeta by walking the same id-ordered body and joint lists the export describes, so
 * every stored index is a position in those lists, then adds the names of the randomised entries
 * drawn over those objects.
 */
#include "export/scenemeta.h"

#include "export/randomisedentries.h"
#include "export/scenedescription.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/shape.h"

SceneMeta collectSceneMeta(Scene *scene)
{
    const DescribedObjects objects = describedObjects(scene);
    SceneMeta meta;
    for (int i = 0; i < objects.bodies.size(); ++i) {
        const Shape *body = objects.bodies.at(i);
        ++meta.numBodies;
        if (body->enableDynamic()) {
            ++meta.numDynamicBodies;
            meta.dynamicBodies.append(i);
        }
        // A body adds up to three action entries in the order force x, force y, torque; e.g. body
        // 2 acting in x and torque gives (1, 2) then (3, 2).
        if (body->actForceX())
            meta.actions.append({1, i});
        if (body->actForceY())
            meta.actions.append({2, i});
        if (body->actTorque())
            meta.actions.append({3, i});
        meta.bodyTypes.append(body->type());
        // Only polygon bodies add a vertex count, and numPolygonVertices is the sum of those
        // counts.
        if (const auto *polygon = dynamic_cast<const PolygonShape *>(body)) {
            const int count = int(polygon->polygon().size());
            meta.polygonVertexCounts.append(count);
            meta.numPolygonVertices += count;
            meta.polygonBodies.append(i);
        }
    }
    for (int j = 0; j < objects.joints.size(); ++j) {
        ++meta.numJoints;
        // Joint motor entries come after all body entries in actions.
        if (objects.joints.at(j)->actMotorSpeed())
            meta.actions.append({0, j});
    }
    for (const RandomisedEntry &entry : randomisedEntries(scene, objects))
        meta.randomisedNames.append(entry.name);
    return meta;
}
