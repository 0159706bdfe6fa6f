#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Joint;
class Scene;
class Shape;

// The scene JSON together with the code fragments derived from the same walk over the scene.
// The observed values follow the order of the observation bounds, and action bound row i is
// applied from the action value a[i].
struct SceneDescription
{
    QString json;
    // One line per observed body or joint: what a reset binds for reading it
    // ("_view(ue.box.position),"), the names default_obs gives those bindings ("box_position,")
    // and the values it reads from them ("_x(box_position), _y(box_position),").
    QStringList observedBindings;
    QStringList observedLocals;
    QStringList observedValues;
    // What a reset binds for applying the actions, one line per acting object
    // ("ue.box.ApplyForceToCenter, _reader(ue.box, \"angle\"),"), the names apply_action gives
    // them, and the lines that apply each action value a[i].
    QStringList actuatedBindings;
    QStringList actuatedLocals;
    QStringList actionCode;
    // The same for the state a step record holds: one line per dynamic body, then per joint, of
    // bindings, their names and the values read; a joint's anchor is fetched once first.
    QStringList recordedBindings;
    QStringList recordedLocals;
    QStringList recordedAnchors;
    QStringList recordedValues;
    QStringList declarations;
    // The scene randomises something: its JSON has a "randomised" array, and the module draws it.
    bool randomised = false;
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
