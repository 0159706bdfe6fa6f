/*
 * Finds the first action bound pair whose minimum exceeds its maximum. Every described body is
 * checked against three force and torque pairs, then every described joint against the motor speed
 * pair. The first crossed pair becomes a sentence naming the object, both labels and both values;
 * with none crossed the result is empty.
 */
#include "export/exportcheck.h"

#include "export/scenedescription.h"
#include "scene/joint.h"
#include "scene/shape.h"

#include <QObject>
#include <QVariant>

namespace {

// Two property names read from the object, and the labels the message shows for them.
struct BoundPair
{
    const char *min;
    const char *max;
    const char *minLabel;
    const char *maxLabel;
};

const BoundPair kBodyPairs[] = {
    {"actMinForceX", "actMaxForceX", "Min force x", "Max force x"},
    {"actMinForceY", "actMaxForceY", "Min force y", "Max force y"},
    {"actMinTorque", "actMaxTorque", "Min torque", "Max torque"},
};
const BoundPair kJointPairs[] = {
    {"actMinMotorSpeed", "actMaxMotorSpeed", "Min motor speed", "Max motor speed"},
};

template <typename Pairs> QString crossedPair(const SceneObject *obj, const Pairs &pairs)
{
    for (const BoundPair &pair : pairs) {
        const float min = obj->property(pair.min).toFloat();
        const float max = obj->property(pair.max).toFloat();
        // Equal bounds pass; only a minimum strictly above its maximum is reported. With min 2 and
        // max 1 on a body named Box, the text is: Box: "Min force x" (2) is above "Max force x"
        // (1).
        if (min > max) {
            return QStringLiteral("%1: \"%2\" (%3) is above \"%4\" (%5).")
                .arg(obj->name(), QLatin1String(pair.minLabel), QString::number(min),
                     QLatin1String(pair.maxLabel), QString::number(max));
        }
    }
    return {};
}

} // namespace

QString exportProblem(Scene *scene)
{
    const DescribedObjects described = describedObjects(scene);
    // Bodies are checked before joints, so a crossed body bound is reported even when a joint is
    // also crossed.
    for (const Shape *body : described.bodies) {
        if (QString problem = crossedPair(body, kBodyPairs); !problem.isEmpty())
            return problem;
    }
    for (const Joint *joint : described.joints) {
        if (QString problem = crossedPair(joint, kJointPairs); !problem.isEmpty())
            return problem;
    }
    return {};
}
