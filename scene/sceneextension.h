#pragma once

#include "scene/randomranges.h"

#include <QList>
#include <QtGlobal>

class QDataStream;
class Scene;

// The scene file's extension record: the world settings beyond gravity, each body's own
// damping and the randomised quantities, for which the first layout had no place. It follows the
// object records and is written only when a value differs from its default, so a scene that uses
// none keeps the bytes it always had. The record is its tag and then entries up to the end of the
// file, each a key and its value, keys ascending; an unknown key is refused, so that a file written
// by a later Qorv is not run with physics other than it holds.
class SceneExtension final
{
public:
    // A record holding only defaults.
    SceneExtension();
    // What the scene holds that differs from the defaults.
    static SceneExtension of(const Scene &scene);

    bool isEmpty() const;
    bool operator==(const SceneExtension &) const = default;
    // Writes the tag and the entries; nothing when the record is empty.
    void write(QDataStream &stream) const;
    // Reads the entries that follow the tag, to the end of the stream. False, with the stream's
    // status set, on an unknown key, keys out of order, a body named twice or a value the
    // physics cannot run with.
    bool read(QDataStream &stream);
    // True when every body the record names is a body of the scene.
    bool fits(const Scene &scene) const;
    // Gives the scene's settings object and bodies the values read (defaults where the record
    // holds none).
    void applyTo(Scene &scene) const;

private:
    enum Key : quint16
    {
        LinearDamping = 1,
        AngularDamping = 2,
        Sleep = 3,
        TimeStep = 4,
        VelocityIterations = 5,
        PositionIterations = 6,
        SubStepping = 7,
        BodyDamping = 8,
        Range = 9,
    };

    struct Body
    {
        qint32 id = -1;
        float linear = 0.0f;
        float angular = 0.0f;

        bool operator==(const Body &) const = default;
    };

    // One randomised quantity of the object with the id; the world's settings object has its id
    // (-1) too.
    struct RangeEntry
    {
        qint32 id = -1;
        RandomQuantity quantity = RandomQuantity::Density;
        RandomRange range;

        bool operator==(const RangeEntry &) const = default;
    };

    bool readEntry(QDataStream &stream, quint16 key);
    bool readRange(QDataStream &stream);

    float m_linDamp;
    float m_angDamp;
    bool m_sleep;
    float m_timeStep;
    qint32 m_velIters;
    qint32 m_posIters;
    bool m_subStep;
    QList<Body> m_bodies;       // ascending ids
    QList<RangeEntry> m_ranges; // ascending ids, then quantities
};
