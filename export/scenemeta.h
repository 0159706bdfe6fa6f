#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <utility>

class Scene;

// What the training side needs to know of an exported scene to read its record stream. Body
// and joint indexes are positions in the exported (id-ordered) body and joint lists.
struct SceneMeta
{
    int numBodies = 0;
    int numDynamicBodies = 0;
    int numPolygonVertices = 0;
    int numJoints = 0;
    // (kind, index) per action entry: 1 force x, 2 force y, 3 torque of a body; 0 motor speed
    // of a joint.
    QList<std::pair<int, int>> actions;
    QStringList rewardNames = {QStringLiteral("default")};
    QList<int> bodyTypes;
    QList<int> polygonVertexCounts;
    QList<int> polygonBodies;
    QList<int> dynamicBodies;
    // The randomised quantities, whose drawn values end each episode start record.
    QStringList randomisedNames;
};
Q_DECLARE_METATYPE(SceneMeta)

SceneMeta collectSceneMeta(Scene *scene);
