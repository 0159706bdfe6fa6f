#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The quantities of a scene that can be drawn anew at every reset of the exported environment.
// The numbers are written to scene files and must never change.
enum class RandomQuantity : quint8
{
    Density = 1,
    Friction = 2,
    Restitution = 3,
    LinearDamping = 4,
    AngularDamping = 5,
    PositionX = 6,
    PositionY = 7,
    Angle = 8,
    VelocityX = 9,
    VelocityY = 10,
    AngularVelocity = 11,
    MaxMotorTorque = 32,
    MaxMotorSpeed = 33,
    GravityX = 64,
    GravityY = 65,
};

namespace randomquantity {

// The quantities an object of the item type can randomise, in the order they are drawn.
QList<RandomQuantity> of(int itemType);
bool appliesTo(RandomQuantity quantity, int itemType);
// A known quantity number.
bool isKnown(quint8 value);
// Its name in the environment, after the object's ("pole.density", "world.gravity_y").
QString key(RandomQuantity quantity);
// Its label in the properties panel, with the unit the range is given in.
QString label(RandomQuantity quantity);
// The object property whose value a new range starts from, or empty when the editor has none
// (a body starts at rest).
QByteArray property(RandomQuantity quantity);

} // namespace randomquantity
