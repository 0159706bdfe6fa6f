#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Joint;
class Scene;
class Shape;

// The scene JSON together with the code fragments derived from the same walk over the scene.
// Entry i of the observation bounds belongs to observation line i, action bound row i to action
// object i and action function i.
struct SceneDescription
{
    QString json;
    QStringList tupleObsLines;
    QStringList flatObsLines;
    QStringList actionObjects;
    QStringList actionFunctions;
    QStringList declarations;
};

// The bodies and joints an export describes, each in ascending id order. A joint that has lost
// one of its bodies has nothing to connect and is left out, with its observations and actions;
// every other count of the export (records, actions) must walk these same lists.
struct DescribedObjects
{
    QList<Shape *> bodies;
    QList<Joint *> joints;
};
DescribedObjects describedObjects(Scene *scene);

// Describes the scene for the generated environment. Apart from pushing each body and joint
// into Box2D (syncToWorld) the scene is left unchanged.
SceneDescription describeScene(Scene *scene);
