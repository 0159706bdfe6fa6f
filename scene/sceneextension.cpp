/*
 * Builds, writes, reads, checks and applies the extension record of a scene file. `of` gathers the
 * settings object's world values, each body whose damping is off the default, and every object's
 * ranges. It sorts both lists so that `write` puts out entries in the order the reader demands.
 * `read` takes entries after the tag and refuses keys out of order and repeated ids or quantities.
 * `fits` checks that every id the record names stands for a fitting object of the scene, and
 * `applyTo` hands the values to the settings object and the bodies.
 */
#include "scene/sceneextension.h"

#include "scene/itemtypes.h"
#include "scene/proxyobject.h"
#include "scene/recordstream.h"
#include "scene/scene.h"
#include "scene/shape.h"

#include <QDataStream>
#include <QMap>

#include <algorithm>

// The defaults are ProxyObject's own, so a record built here equals one taken from an untouched
// scene; the integer sub-step default is kept as a bool.
SceneExtension::SceneExtension()
    : m_linDamp(ProxyObject::kDefaultDamping)
    , m_angDamp(ProxyObject::kDefaultDamping)
    , m_sleep(ProxyObject::kDefaultSleep)
    , m_timeStep(ProxyObject::kDefaultTimeStep)
    , m_velIters(ProxyObject::kDefaultVelIters)
    , m_posIters(ProxyObject::kDefaultPosIters)
    , m_subStep(ProxyObject::kDefaultSubStep != 0)
{}

SceneExtension SceneExtension::of(const Scene &scene)
{
    SceneExtension record;
    const ProxyObject *proxy = scene.proxy();
    record.m_linDamp = proxy->gloLinDamp();
    record.m_angDamp = proxy->gloAngDamp();
    record.m_sleep = proxy->doSleep();
    record.m_timeStep = proxy->timeStep();
    record.m_velIters = proxy->velIters();
    record.m_posIters = proxy->posIters();
    record.m_subStep = proxy->subStep() != 0;
    // A body goes in when either damping differs from the default. The hash yields bodies in no
    // set order, hence the sort by id, which readEntry requires strictly ascending.
    for (const SceneObject *obj : scene.objectsById()) {
        const Shape *body = asShape(obj);
        if (body
            && (body->linDamp() != ProxyObject::kDefaultDamping
                || body->angDamp() != ProxyObject::kDefaultDamping))
            record.m_bodies.append({body->id(), body->linDamp(), body->angDamp()});
    }
    std::sort(record.m_bodies.begin(), record.m_bodies.end(),
              [](const Body &a, const Body &b) { return a.id < b.id; });
    // The settings object's ranges are gathered with the registered objects'. The sort below
    // orders all entries by id, then quantity, whatever order they were gathered in.
    QList<const SceneObject *> ranged{proxy};
    for (const SceneObject *obj : scene.objectsById())
        ranged.append(obj);
    for (const SceneObject *obj : std::as_const(ranged)) {
        const RandomRanges &ranges = obj->ranges();
        for (RandomQuantity quantity : ranges.quantities())
            record.m_ranges.append({obj->id(), quantity, *ranges.range(quantity)});
    }
    std::sort(record.m_ranges.begin(), record.m_ranges.end(),
              [](const RangeEntry &a, const RangeEntry &b) {
                  return std::pair(a.id, a.quantity) < std::pair(b.id, b.quantity);
              });
    return record;
}

bool SceneExtension::isEmpty() const
{
    // Empty means every value is its default and both lists are empty, by the defaulted
    // comparison.
    return *this == SceneExtension();
}

void SceneExtension::write(QDataStream &stream) const
{
    if (isEmpty())
        return;
    // A world value is written only when it is off its default, and keys go out in enum order, 1
    // to 9, which read's order check expects. A scene whose only change is its time step writes
    // the tag, key 4 and one float.
    const SceneExtension defaults;
    stream << quint32(ItemType::SceneExtensionTag);
    if (m_linDamp != defaults.m_linDamp)
        stream << quint16(LinearDamping) << m_linDamp;
    if (m_angDamp != defaults.m_angDamp)
        stream << quint16(AngularDamping) << m_angDamp;
    if (m_sleep != defaults.m_sleep)
        stream << quint16(Sleep) << m_sleep;
    if (m_timeStep != defaults.m_timeStep)
        stream << quint16(TimeStep) << m_timeStep;
    if (m_velIters != defaults.m_velIters)
        stream << quint16(VelocityIterations) << m_velIters;
    if (m_posIters != defaults.m_posIters)
        stream << quint16(PositionIterations) << m_posIters;
    if (m_subStep != defaults.m_subStep)
        stream << quint16(SubStepping) << m_subStep;
    for (const Body &body : m_bodies)
        stream << quint16(BodyDamping) << body.id << body.linear << body.angular;
    for (const RangeEntry &entry : m_ranges) {
        stream << quint16(Range) << entry.id;
        RandomRanges::writeEntry(stream, entry.quantity, entry.range);
    }
}

bool SceneExtension::read(QDataStream &stream)
{
    // Starting at 0, below every key, lets any first key pass the order check.
    quint16 last = 0;
    // Entries run to the stream's end, so this record must be the last thing in the file.
    while (stream.status() == QDataStream::Ok && !stream.atEnd()) {
        quint16 key = 0;
        stream >> key;
        if (stream.status() != QDataStream::Ok)
            return false;
        // Only body and range entries repeat; a key out of order would make two writes of one
        // value.
        if (key < last || (key == last && key != BodyDamping && key != Range))
            return recordstream::fail(stream);
        if (!readEntry(stream, key))
            return recordstream::fail(stream);
        last = key;
    }
    // A record with the tag and no entries reads as true and leaves every default in place.
    return stream.status() == QDataStream::Ok;
}

bool SceneExtension::readEntry(QDataStream &stream, quint16 key)
{
    switch (key) {
    case LinearDamping:
        stream >> m_linDamp;
        return stream.status() == QDataStream::Ok && ProxyObject::isValidDamping(m_linDamp);
    case AngularDamping:
        stream >> m_angDamp;
        return stream.status() == QDataStream::Ok && ProxyObject::isValidDamping(m_angDamp);
    case Sleep:
        stream >> m_sleep;
        return stream.status() == QDataStream::Ok;
    case TimeStep:
        stream >> m_timeStep;
        return stream.status() == QDataStream::Ok && ProxyObject::isValidTimeStep(m_timeStep);
    case VelocityIterations:
        stream >> m_velIters;
        return stream.status() == QDataStream::Ok && ProxyObject::isValidIterations(m_velIters);
    case PositionIterations:
        stream >> m_posIters;
        return stream.status() == QDataStream::Ok && ProxyObject::isValidIterations(m_posIters);
    case SubStepping:
        stream >> m_subStep;
        return stream.status() == QDataStream::Ok;
    case BodyDamping: {
        Body body;
        stream >> body.id >> body.linear >> body.angular;
        // Ids must rise strictly: a body after id 3 with id 3 again fails on 3 <= 3.
        if (stream.status() != QDataStream::Ok || body.id < 0
            || !ProxyObject::isValidDamping(body.linear)
            || !ProxyObject::isValidDamping(body.angular)
            || (!m_bodies.isEmpty() && body.id <= m_bodies.constLast().id))
            return false;
        m_bodies.append(body);
        return true;
    }
    case Range:
        return readRange(stream);
    default:
        return false;
    }
}

bool SceneExtension::readRange(QDataStream &stream)
{
    RangeEntry entry;
    quint8 quantity = 0;
    // The quantity is read as a raw byte and checked with isKnown before it is cast; an id of -1
    // is allowed for the settings object.
    stream >> entry.id >> quantity >> entry.range.min >> entry.range.max >> entry.range.observe;
    if (stream.status() != QDataStream::Ok || entry.id < -1 || !randomquantity::isKnown(quantity)
        || !entry.range.isValid())
        return false;
    entry.quantity = RandomQuantity(quantity);
    // Ordering is by id, then quantity: (5, q) after (4, anything) passes, while a second (5, q)
    // after (5, q) fails.
    if (!m_ranges.isEmpty()
        && std::pair(entry.id, entry.quantity)
               <= std::pair(m_ranges.constLast().id, m_ranges.constLast().quantity))
        return false;
    m_ranges.append(entry);
    return true;
}

bool SceneExtension::fits(const Scene &scene) const
{
    const bool bodies = std::all_of(m_bodies.cbegin(), m_bodies.cend(), [&scene](const Body &body) {
        return asShape(scene.findObject(body.id)) != nullptr;
    });
    return bodies
           && std::all_of(m_ranges.cbegin(), m_ranges.cend(), [&scene](const RangeEntry &entry) {
                  // historyObject also resolves the settings object's id, so its ranges fit; the
                  // quantity must also apply to the object's type.
                  const SceneObject *obj = scene.historyObject(entry.id);
                  return obj && randomquantity::appliesTo(entry.quantity, obj->type());
              });
}

void SceneExtension::applyTo(Scene &scene) const
{
    ProxyObject *proxy = scene.proxy();
    proxy->setGloLinDamp(m_linDamp);
    proxy->setGloAngDamp(m_angDamp);
    proxy->setDoSleep(m_sleep);
    proxy->setTimeStep(m_timeStep);
    proxy->setVelIters(m_velIters);
    proxy->setPosIters(m_posIters);
    proxy->setSubStep(m_subStep ? 1 : 0);
    for (const Body &body : m_bodies) {
        // An id that names no body is skipped here; refusing such a record is left to fits.
        if (Shape *shape = asShape(scene.findObject(body.id))) {
            shape->setLinDamp(body.linear);
            shape->setAngDamp(body.angular);
        }
    }
    // The settings object's ranges are cleared so that it ends with none when the record names
    // none for it. Other objects the record does not name keep the ranges they have.
    proxy->setRanges({});
    // Entries are grouped per object so that each one gets one setRanges call holding all of its
    // quantities.
    QMap<SceneObject *, RandomRanges> ranges;
    for (const RangeEntry &entry : m_ranges) {
        if (SceneObject *obj = scene.historyObject(entry.id))
            ranges[obj].set(entry.quantity, entry.range);
    }
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it)
        it.key()->setRanges(it.value());
}
