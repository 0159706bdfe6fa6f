#pragma once

// Builds scenes in code the way the editor builds them, for the tests, the fuzz corpus and the
// benchmarks. Two flavours: `add`/`join` take scene pixels and give generated names (body_N,
// joint_N); `addRect`, `addCircle`, `addPolygon` and `addJoint` take metres with y up, as the
// user reads them in the inspector, and a name.

#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/units.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QPolygonF>
#include <QStringList>

#include <utility>
#include <vector>

namespace scenebuilder {

// Adds an object the way the editing modes do: the next free id, registered in the scene and
// given a generated name.
template <typename T, typename... Args> T *add(Scene &scene, Args &&...args)
{
    auto *obj = new T(std::forward<Args>(args)..., scene.worldId(), scene.takeNextId());
    scene.addObject(obj);
    scene.assignGeneratedNames({obj});
    return obj;
}

// A joint at the scene point `at`, hanging `child` from `parent`.
inline Joint *join(Scene &scene, QPointF at, Shape *child, Shape *parent)
{
    auto *joint = new Joint(at, child, parent, scene.takeNextId());
    scene.addObject(joint);
    scene.assignGeneratedNames({joint});
    return joint;
}

inline QPointF px(double x, double y)
{
    return units::toScene(QPointF(x, y));
}

template <typename T> T *named(Scene &scene, T *obj, const QString &name)
{
    scene.addObject(obj);
    obj->setName(name);
    return obj;
}

inline RectShape *addRect(Scene &scene, const QString &name, double x, double y, double w, double h,
                          bool dynamic = true)
{
    auto *body = named(scene,
                       new RectShape(px(x, y), units::toPixels(w), units::toPixels(h),
                                     scene.worldId(), scene.takeNextId()),
                       name);
    body->setEnableDynamic(dynamic);
    return body;
}

inline CircleShape *addCircle(Scene &scene, const QString &name, double x, double y,
                              double diameter, bool dynamic = true)
{
    const double d = units::toPixels(diameter);
    auto *body =
        named(scene, new CircleShape(px(x, y), d, d, scene.worldId(), scene.takeNextId()), name);
    body->setEnableDynamic(dynamic);
    return body;
}

// Points in metres, relative to the body's origin (the centre of their bounding box).
inline PolygonShape *addPolygon(Scene &scene, const QString &name, double x, double y,
                                const QList<QPointF> &points, bool dynamic = true)
{
    QPolygonF scenePoints;
    for (const QPointF &p : points)
        scenePoints << px(x + p.x(), y + p.y());
    const QRectF box = scenePoints.boundingRect();
    auto *body = named(scene,
                       new PolygonShape(box.center(), box.width(), box.height(), scenePoints,
                                        scene.worldId(), scene.takeNextId()),
                       name);
    body->setEnableDynamic(dynamic);
    return body;
}

inline Joint *addJoint(Scene &scene, const QString &name, double x, double y, Shape *child,
                       Shape *parent)
{
    return named(scene, new Joint(px(x, y), child, parent, scene.takeNextId()), name);
}

inline void setFlags(QObject *obj, const QStringList &names, bool on)
{
    for (const QString &name : names)
        obj->setProperty(name.toLatin1().constData(), on);
}

inline const QStringList kBodyObservations = {
    QStringLiteral("obsPosX"),    QStringLiteral("obsPosY"),    QStringLiteral("obsAngle"),
    QStringLiteral("obsLinVelX"), QStringLiteral("obsLinVelY"), QStringLiteral("obsAngVel"),
};

// Large scenes for the benchmarks: `bodies` bodies on a grid `spacing` pixels apart, rectangles,
// circles and triangles in turn (rectangles only if `rectsOnly`). The first `chained` bodies (half
// of them if negative) are chained by joints between neighbours, in limbs of `chainLength` bodies;
// a length of at least `chained` makes one chain, the deepest object tree a scene can have.
// Returns the bodies in order.
inline std::vector<Shape *> addChainedBodies(Scene &scene, int bodies, int chainLength,
                                             double spacing = 60.0, bool rectsOnly = false,
                                             int chained = -1)
{
    std::vector<Shape *> made;
    std::vector<QPointF> places; // asking a body deep in a chain for its place walks the chain
    const int columns = 40;
    for (int i = 0; i < bodies; ++i) {
        const QPointF at(double(i % columns) * spacing, double(i / columns) * spacing);
        places.push_back(at);
        const int kind = rectsOnly ? 0 : i % 3;
        if (kind == 0)
            made.push_back(add<RectShape>(scene, at, spacing * 2 / 3, spacing / 2));
        else if (kind == 1)
            made.push_back(add<CircleShape>(scene, at, spacing / 2, spacing / 2));
        else
            made.push_back(add<PolygonShape>(scene, at, spacing * 2 / 3, spacing * 2 / 3,
                                             QPolygonF{at + QPointF(-spacing / 3, -spacing / 3),
                                                       at + QPointF(spacing / 3, -spacing / 3),
                                                       at + QPointF(0, spacing / 3)}));
    }
    if (chained < 0)
        chained = bodies / 2;
    for (int i = 1; i < chained; ++i) {
        if (i % chainLength == 0)
            continue; // a new limb starts here
        const QPointF at = (places[std::size_t(i - 1)] + places[std::size_t(i)]) / 2.0;
        join(scene, at, made[std::size_t(i)], made[std::size_t(i - 1)]);
    }
    return made;
}

// The scene's file bytes, as a save writes them.
inline QByteArray saved(Scene &scene)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    scene.writeToStream(out);
    return bytes;
}

// Values written one after another as the scene file writes them, for hand-made records.
QByteArray raw(auto... values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    (out << ... << values);
    return bytes;
}

} // namespace scenebuilder
