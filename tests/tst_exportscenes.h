#pragma once

// Scenes built the way the editor builds them, for the export tests. Positions and sizes are
// given in metres (y up) and converted once here.

#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/polygonshape.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/units.h"

#include <QPolygonF>
#include <QStringList>

namespace exportscenes {

inline QPointF px(double x, double y)
{
    return units::toScene(QPointF(x, y));
}

template <typename T>
T *named(Scene &scene, T *obj, const QString &name)
{
    scene.addObject(obj);
    obj->setName(name);
    return obj;
}

inline RectShape *addRect(Scene &scene, const QString &name, double x, double y, double w, double h,
                          bool dynamic = true)
{
    auto *body = named(scene, new RectShape(px(x, y), units::toPixels(w), units::toPixels(h),
                                            scene.worldId(), scene.takeNextId()), name);
    body->setEnableDynamic(dynamic);
    return body;
}

inline CircleShape *addCircle(Scene &scene, const QString &name, double x, double y, double diameter,
                              bool dynamic = true)
{
    const double d = units::toPixels(diameter);
    auto *body = named(scene, new CircleShape(px(x, y), d, d, scene.worldId(), scene.takeNextId()), name);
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
    auto *body = named(scene, new PolygonShape(box.center(), box.width(), box.height(), scenePoints,
                                               scene.worldId(), scene.takeNextId()), name);
    body->setEnableDynamic(dynamic);
    return body;
}

inline Joint *addJoint(Scene &scene, const QString &name, double x, double y, Shape *child, Shape *parent)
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

// The scene of the description's worked example: a dynamic 80 x 40 pixel box at (1.5, 2)
// observing its position and angle, pushed along x in [-10, 10], and a static circle of 40
// pixels at (0, -3).
inline void buildExampleScene(Scene &scene)
{
    RectShape *box = addRect(scene, QStringLiteral("body_1"), 1.5, 2.0, 1.0, 0.5);
    box->setFriction(0.5f);
    setFlags(box, {QStringLiteral("obsLinVelX"), QStringLiteral("obsLinVelY"), QStringLiteral("obsAngVel")}, false);
    box->setProperty("actForceX", true);
    box->setProperty("actMinForceX", -10.0f);
    box->setProperty("actMaxForceX", 10.0f);
    CircleShape *ball = addCircle(scene, QStringLiteral("body_2"), 0.0, -3.0, 0.5, false);
    ball->setFriction(0.5f);
}

// A static base carrying a two-link arm; both joints limited to +-90 degrees, motors driven in
// [-3, 3].
inline void buildArm(Scene &scene)
{
    RectShape *base = addRect(scene, QStringLiteral("base"), 0.0, 0.0, 1.0, 0.5, false);
    RectShape *upper = addRect(scene, QStringLiteral("upper"), 0.0, 1.0, 0.2, 1.0);
    RectShape *lower = addRect(scene, QStringLiteral("lower"), 0.0, 2.0, 0.2, 1.0);
    Joint *shoulder = addJoint(scene, QStringLiteral("shoulder"), 0.0, 0.5, upper, base);
    Joint *elbow = addJoint(scene, QStringLiteral("elbow"), 0.0, 1.5, lower, upper);
    for (Joint *joint : {shoulder, elbow}) {
        joint->setLowerAngle(-90.0f);
        joint->setUpperAngle(90.0f);
        joint->setProperty("enableLimit", true);
        joint->setProperty("actMinMotorSpeed", -3.0f);
        joint->setProperty("actMaxMotorSpeed", 3.0f);
    }
}

} // namespace exportscenes
