#pragma once

// The scenes the export tests share, in metres (y up) through the scene builder.

#include "tests/scenebuilder.h"

namespace exportscenes {

using namespace scenebuilder;

// A box and a ball: a dynamic 80 x 40 pixel box at (1.5, 2)
// observing its position and angle, pushed along x in [-10, 10], and a static circle of 40
// pixels at (0, -3).
inline void buildExampleScene(Scene &scene)
{
    RectShape *box = addRect(scene, QStringLiteral("body_1"), 1.5, 2.0, 1.0, 0.5);
    box->setFriction(0.5f);
    setFlags(
        box,
        {QStringLiteral("obsLinVelX"), QStringLiteral("obsLinVelY"), QStringLiteral("obsAngVel")},
        false);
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
