/*
 * Builds the randomised-quantity entries of the exported scene and writes them as the JSON
 * "randomised" array. Entries come first from the world proxy, then from each described body, then
 * from each described joint, each with the ranges that object holds. Bounds are rounded through
 * the JSON writer's text so that they equal what the file shows. Body entries also gather a pivot
 * joint, the bodies carried along and a damping base.
 */
#include "export/randomisedentries.h"

#include "export/jsontextwriter.h"
#include "export/scenedescription.h"
#include "scene/joint.h"
#include "scene/proxyobject.h"
#include "scene/scene.h"
#include "scene/shape.h"
#include "scene/units.h"

namespace {

// A bound as the scene file holds it, read back as the double the JSON shows.
double asWritten(float value)
{
    // Going through the writer's text rounds the float exactly as the file will hold it, so the
    // exported code and the JSON give the same double.
    return JsonTextWriter::valueText(value).toDouble();
}

// Depth first, parent before children. Only Shape children are listed and descended into, so a
// non-shape child hides everything below it.
void appendBelow(const QGraphicsItem *item, QStringList &names)
{
    const QList<QGraphicsItem *> children = item->childItems();
    for (const QGraphicsItem *child : children) {
        if (const Shape *body = asShape(child)) {
            names.append(body->name());
            appendBelow(body, names);
        }
    }
}

void appendEntries(const SceneObject *obj, const QString &object, Scene *scene,
                   const DescribedObjects &objects, QList<RandomisedEntry> &out)
{
    const RandomRanges &ranges = obj->ranges();
    for (RandomQuantity quantity : ranges.quantities()) {
        // quantities() lists the quantities that have a range, so the dereference finds one.
        const RandomRange range = *ranges.range(quantity);
        RandomisedEntry entry;
        entry.name = object + QLatin1Char('.') + randomquantity::key(quantity);
        entry.object = object;
        entry.quantity = quantity;
        entry.low = asWritten(range.min);
        entry.high = asWritten(range.max);
        entry.observe = range.observe;
        if (const Shape *body = asShape(obj)) {
            if (quantity == RandomQuantity::Angle) {
                // Degrees clockwise in the editor, radians counter-clockwise in Box2D.
                entry.low = units::toRadians(entry.high);
                entry.high = units::toRadians(asWritten(range.min));
                const Joint *joint = body->parentJoint();
                // The pivot is named only when the joint is among the described joints, that is,
                // one with both bodies and a valid physics joint.
                if (joint && objects.joints.contains(joint))
                    entry.pivot = joint->name();
            }
            if (quantity == RandomQuantity::LinearDamping)
                entry.base = scene->proxy()->gloLinDamp();
            if (quantity == RandomQuantity::AngularDamping)
                entry.base = scene->proxy()->gloAngDamp();
            appendBelow(body, entry.carries);
        }
        out.append(entry);
    }
}

} // namespace

// The world's entries come first under the name "world", then the bodies' and the joints' in the
// order describedObjects gives them.
QList<RandomisedEntry> randomisedEntries(Scene *scene, const DescribedObjects &objects)
{
    QList<RandomisedEntry> entries;
    appendEntries(scene->proxy(), QStringLiteral("world"), scene, objects, entries);
    for (const Shape *body : objects.bodies)
        appendEntries(body, body->name(), scene, objects, entries);
    for (const Joint *joint : objects.joints)
        appendEntries(joint, joint->name(), scene, objects, entries);
    return entries;
}

QStringList randomisedNames(Scene *scene)
{
    QStringList names;
    // A fresh describedObjects is built here, so the names follow the same object order as the
    // description.
    for (const RandomisedEntry &entry : randomisedEntries(scene, describedObjects(scene)))
        names.append(entry.name);
    return names;
}

void writeRandomised(JsonTextWriter &writer, const QList<RandomisedEntry> &entries)
{
    writer.beginArray(QStringLiteral("randomised"));
    for (const RandomisedEntry &entry : entries) {
        writer.beginObject();
        writer.writeString(QStringLiteral("name"), entry.name);
        writer.writeString(QStringLiteral("object"), entry.object);
        writer.writeString(QStringLiteral("quantity"), randomquantity::key(entry.quantity));
        writer.writeValue(QStringLiteral("low"), entry.low);
        writer.writeValue(QStringLiteral("high"), entry.high);
        writer.writeValue(QStringLiteral("observe"), entry.observe);
        // Empty for none: the inline form of the JSON is read as a Python literal, which knows
        // no null. Body names hold no spaces.
        writer.writeString(QStringLiteral("pivot"), entry.pivot);
        // Sub-bodies are written as one space-separated string rather than an array.
        writer.writeString(QStringLiteral("carries"), entry.carries.join(QLatin1Char(' ')));
        writer.writeValue(QStringLiteral("base"), entry.base);
        writer.end();
    }
    writer.end();
}
