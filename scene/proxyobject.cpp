/*
 * Holds the scene-wide simulation settings in an item that draws nothing and cannot be selected or
 * moved, and checks the values that enter it. Values come in three ways. The property setters keep
 * the old value when an input is rejected. `refusal` gives the inspector a message for an
 * out-of-range time step, iteration count or damping. `readRecord` checks a whole record before it
 * assigns anything. `writeRecord` puts the fields after the base object's part, in the order
 * `readRecord` reads them.
 */
#include "scene/proxyobject.h"

#include "inspector/infocheckbox.h"
#include "inspector/infofloatedit.h"
#include "inspector/infopanel.h"
#include "inspector/infosection.h"
#include "inspector/rangesection.h"
#include "scene/recordstream.h"
#include "scene/refusals.h"

#include <QDataStream>

#include <cmath>

ProxyObject::ProxyObject()
{
    // The settings object stands for the whole scene: it must never be picked, dragged or
    // swept up by a selection.
    setFlag(ItemIsSelectable, false);
    setFlag(ItemIsMovable, false);
}

bool ProxyObject::isValidDamping(float value)
{
    // NaN and infinity fail `isfinite`. Negative zero compares equal to zero, so it is accepted.
    return std::isfinite(value) && value >= 0.0f;
}

bool ProxyObject::isValidTimeStep(float value)
{
    // Unlike damping, zero is refused here: the rate must be strictly positive.
    return std::isfinite(value) && value > 0.0f;
}

bool ProxyObject::isValidIterations(int value)
{
    return value >= 1;
}

void ProxyObject::setGravityX(float value)
{
    // A NaN or infinite gravity is dropped silently. Any finite value, zero included, is kept.
    if (std::isfinite(value))
        m_gravityX = value;
}

void ProxyObject::setGravityY(float value)
{
    if (std::isfinite(value))
        m_gravityY = value;
}

QString ProxyObject::refusal(const QByteArray &property, double value) const
{
    // Values arrive as doubles because the panel edits the integer settings with the float editor.
    // A value of 0.5 for an iteration count is therefore refused here.
    if (property == "timeStep")
        return refusals::aboveZero(value);
    if (property == "velIters" || property == "posIters")
        return value >= 1.0 ? QString() : QStringLiteral("must be at least 1");
    if (property == "gloLinDamp" || property == "gloAngDamp")
        return refusals::notNegative(value);
    // Gravity and every other property go to the base object's rules.
    return SceneObject::refusal(property, value);
}

void ProxyObject::setGloLinDamp(float value)
{
    if (isValidDamping(value))
        m_gloLinDamp = value;
}

void ProxyObject::setGloAngDamp(float value)
{
    if (isValidDamping(value))
        m_gloAngDamp = value;
}

void ProxyObject::setTimeStep(float value)
{
    if (isValidTimeStep(value))
        m_timeStep = value;
}

void ProxyObject::setVelIters(int value)
{
    if (isValidIterations(value))
        m_velIters = value;
}

void ProxyObject::setPosIters(int value)
{
    if (isValidIterations(value))
        m_posIters = value;
}

// The base part is read first. The nine settings are then read into locals and assigned only after
// all of them pass, so a rejected record leaves this object's settings as they were. A stream
// error returns false with its status unchanged, while a bad value marks the stream corrupt.
// `subStep` must be exactly 0 or 1 here, whereas `setSubStep` turns any nonzero value into 1.
bool ProxyObject::readRecord(QDataStream &stream, bool asNew)
{
    if (!SceneObject::readRecord(stream, asNew))
        return false;
    float gx = 0.0f, gy = 0.0f, linDamp = 0.0f, angDamp = 0.0f, timeStep = 0.0f;
    bool sleep = false;
    qint32 velIters = 0, posIters = 0, subStep = 0;
    stream >> gx >> gy >> linDamp >> angDamp >> sleep >> timeStep >> velIters >> posIters
        >> subStep;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (!std::isfinite(gx) || !std::isfinite(gy) || !isValidDamping(linDamp)
        || !isValidDamping(angDamp) || !isValidTimeStep(timeStep) || !isValidIterations(velIters)
        || !isValidIterations(posIters) || (subStep != 0 && subStep != 1))
        return recordstream::fail(stream);
    m_gravityX = gx;
    m_gravityY = gy;
    m_gloLinDamp = linDamp;
    m_gloAngDamp = angDamp;
    m_doSleep = sleep;
    m_timeStep = timeStep;
    m_velIters = velIters;
    m_posIters = posIters;
    m_subStep = subStep;
    return true;
}

void ProxyObject::writeRecord(QDataStream &stream) const
{
    SceneObject::writeRecord(stream);
    // The integers are written as qint32, the width `readRecord` reads, whatever the size of int.
    stream << m_gravityX << m_gravityY << m_gloLinDamp << m_gloAngDamp << m_doSleep << m_timeStep
           << qint32(m_velIters) << qint32(m_posIters) << qint32(m_subStep);
}

void ProxyObject::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // The settings object has no drawing.
    Q_UNUSED(painter);
    Q_UNUSED(option);
    Q_UNUSED(widget);
}

InfoPanel *ProxyObject::createInfoPanel()
{
    auto *panel = new InfoPanel;

    auto *physicsSection = new InfoSection(QStringLiteral("Physics"));
    physicsSection->addRow(QStringLiteral("Gravity x:"), new InfoFloatEdit(this, "gravityX"));
    physicsSection->addRow(QStringLiteral("Gravity y:"), new InfoFloatEdit(this, "gravityY"));
    physicsSection->addRow(QStringLiteral("Linear damping:"),
                           new InfoFloatEdit(this, "gloLinDamp"));
    physicsSection->addRow(QStringLiteral("Angular damping:"),
                           new InfoFloatEdit(this, "gloAngDamp"));
    panel->addSection(physicsSection);

    // Integer settings share the float editor; the property system converts on write. Settings
    // that refuse values are written once the edit is finished, not at every typed prefix.
    auto *simulationSection = new InfoSection(QStringLiteral("Simulation"));
    simulationSection->addRow(QStringLiteral("Allow sleep:"), new InfoCheckBox(this, "doSleep"));
    // The stored "time step" is a rate: 60 means steps of 1/60 s.
    auto *stepRate = new InfoFloatEdit(this, "timeStep");
    stepRate->setPointAlways(false);
    simulationSection->addRow(QStringLiteral("Steps per second:"), stepRate);
    simulationSection->addRow(QStringLiteral("Velocity iterations:"),
                              new InfoFloatEdit(this, "velIters"));
    simulationSection->addRow(QStringLiteral("Position iterations:"),
                              new InfoFloatEdit(this, "posIters"));
    simulationSection->addRow(QStringLiteral("Substepping:"), new InfoCheckBox(this, "subStep"));
    panel->addSection(simulationSection);
    // `type()` reports `ItemType::SceneObject`, and randomquantity maps that kind to the two
    // gravity quantities.
    panel->addSection(new RangeSection(this));

    return panel;
}
