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
    QStringList randomisedNames;    // the values drawn at the episode's reset, in order

    // Values per body and joint in the records. An episode start holds every body (x, y,
    // angle, width, height and three more), then every joint (x, y and two more), then the
    // polygon bodies' outlines (x, y per vertex), then the values drawn for the randomised
    // quantities; a step holds every dynamic body (x, y, angle,
    // x and y velocity, angular velocity), every joint (x, y, angle, speed), the actions and
    // the rewards.
    static constexpr int kStartBodyValues = 8;
    static constexpr int kStartJointValues = 4;
    static constexpr int kStepBodyValues = 6;
    static constexpr int kStepJointValues = 4;

    // Values per record: an episode start and a step.
    int startLength() const { return int(wideStartLength()); }
    int stepLength() const { return int(wideStepLength()); }
    // The same counted without overflow, for layouts read from outside bytes.
    qint64 wideStartLength() const
    {
        return kStartBodyValues * qint64(bodies) + kStartJointValues * qint64(joints)
               + 2 * qint64(polygonVertices) + randomisedNames.size();
    }
    qint64 wideStepLength() const
    {
        return kStepBodyValues * qint64(dynamicBodies) + kStepJointValues * qint64(joints)
               + actions.size() + rewardNames.size();
    }
    int rewardCount() const { return int(rewardNames.size()); }
    // Offsets within an episode start: body b, joint j, the first polygon vertex.
    int startBodyOffset(int b) const { return kStartBodyValues * b; }
    int startJointOffset(int j) const { return startBodyOffset(bodies) + kStartJointValues * j; }
    int startVertexOffset() const { return startJointOffset(joints); }
    int startRandomisedOffset() const { return startVertexOffset() + 2 * polygonVertices; }
    // Offsets within a step: dynamic body d, joint j, the actions and the rewards.
    int stepBodyOffset(int d) const { return kStepBodyValues * d; }
    int stepJointOffset(int j) const
    {
        return stepBodyOffset(dynamicBodies) + kStepJointValues * j;
    }
    int actionOffset() const { return stepJointOffset(joints); }
    int rewardOffset() const { return actionOffset() + int(actions.size()); }
};

// The layout of the records of an exported scene.
RecordLayout recordLayoutOf(const SceneMeta &meta);
// The same for a scene exported without its script (one reward component, "default").
RecordLayout recordLayoutOf(Scene *scene);
