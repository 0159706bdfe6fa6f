/*
 * Copies a scene's exported metadata into the RecordLayout that the training side uses to cut and
 * draw records, turning each action's kind and index pair into an ActionRef.
 */
#include "training/recordlayout.h"

#include "export/scenemeta.h"

RecordLayout recordLayoutOf(const SceneMeta &meta)
{
    RecordLayout layout;
    layout.bodies = meta.numBodies;
    layout.dynamicBodies = meta.numDynamicBodies;
    layout.joints = meta.numJoints;
    layout.polygonVertices = meta.numPolygonVertices;
    for (const auto &[kind, index] : meta.actions)
        layout.actions.append({kind, index});
    layout.rewardNames = meta.rewardNames;
    layout.bodyTypes = meta.bodyTypes;
    layout.polygonVertexCounts = meta.polygonVertexCounts;
    layout.polygonBodies = meta.polygonBodies;
    layout.dynamicBodyIndexes = meta.dynamicBodies;
    layout.randomisedNames = meta.randomisedNames;
    return layout;
}

RecordLayout recordLayoutOf(Scene *scene)
{
    // The scene's metadata is collected first, then converted by the overload above.
    return recordLayoutOf(collectSceneMeta(scene));
}
