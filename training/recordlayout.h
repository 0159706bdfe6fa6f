#pragma once

#include <QList>
#include <QStringList>

class Scene;
struct SceneMeta;

// One entry of the action list, in the order the environment receives its actions.
struct ActionRef
{
    enum Kind
    {
        JointMotor = 0,
        ForceX = 1,
        ForceY = 2,
        Torque = 3
    };
    int kind = ForceX;
    // A joint's position among the joints for JointMotor, a body's among the bodies otherwise.
    int index = 0;
};

// What the training side needs to know of an exported scene to cut its record stream and to
// draw the replay. Bodies and joints are counted in the order the environment writes them.
struct RecordLayout
{
    int bodies = 0;
    int dynamicBodies = 0;
    int joints = 0;
    int polygonVertices = 0;
    QList<ActionRef> actions;
    QStringList rewardNames;
    QList<int> bodyTypes;           // item type codes of the bodies
    QList<int> polygonVertexCounts; // per polygon body
    QList<int> polygonBodies;       // body index of each polygon body
    QList<int> dynamicBodyIndexes;  // body index of each dynamic body

    // Values per record: an episode start and a step.
    int startLength() const { return int(wideStartLength()); }
    int stepLength() const { return int(wideStepLength()); }
    // The same counted without overflow, for layouts read from outside bytes.
    qint64 wideStartLength() const
    {
        return 8 * qint64(bodies) + 4 * qint64(joints) + 2 * qint64(polygonVertices);
    }
    qint64 wideStepLength() const
    {
        return 6 * qint64(dynamicBodies) + 4 * qint64(joints) + actions.size() + rewardNames.size();
    }
    int rewardCount() const { return int(rewardNames.size()); }
    // Offset of the actions and of the rewards within a step record.
    int actionOffset() const { return 6 * dynamicBodies + 4 * joints; }
    int rewardOffset() const { return actionOffset() + int(actions.size()); }
};

// The layout of the records of an exported scene.
RecordLayout recordLayoutOf(const SceneMeta &meta);
// The same for a scene exported without its script (one reward component, "default").
RecordLayout recordLayoutOf(Scene *scene);
