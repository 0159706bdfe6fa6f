#pragma once

#include "scene/randomquantity.h"

#include <QList>
#include <QString>
#include <QStringList>

class JsonTextWriter;
class Scene;
struct DescribedObjects;

// One randomised quantity as the exported environment draws it, its range in pybox2d's units
// (radians counter-clockwise for angles).
struct RandomisedEntry
{
    QString name;   // "pole.density", "world.gravity_y"
    QString object; // the body or joint attribute, or "world"
    RandomQuantity quantity = RandomQuantity::Density;
    double low = 0.0;
    double high = 0.0;
    bool observe = false;
    // A start angle turns the body about its parent joint, when it has one.
    QString pivot;
    // The bodies below a body, which its start place and angle carry along.
    QStringList carries;
    // Added to a drawn damping: the world's, as the body's own damping adds to it.
    double base = 0.0;
};

// The scene's randomised quantities in drawing order: the world's, then the bodies' and the
// joints' in ascending id order, each object's in ascending quantity numbers.
QList<RandomisedEntry> randomisedEntries(Scene *scene, const DescribedObjects &objects);
// Their names in that order: what an episode start record carries after the scene's values.
QStringList randomisedNames(Scene *scene);
// The "randomised" array of the scene JSON.
void writeRandomised(JsonTextWriter &writer, const QList<RandomisedEntry> &entries);
