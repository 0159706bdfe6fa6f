#include "scene/proxyobject.h"

#include "inspector/infocheckbox.h"
#include "inspector/infofloatedit.h"
#include "inspector/infopanel.h"
#include "inspector/infosection.h"

#include <QDataStream>

ProxyObject::ProxyObject()
{
    // The settings object stands for the whole scene: it must never be picked, dragged or
    // swept up by a selection.
    setFlag(ItemIsSelectable, false);
    setFlag(ItemIsMovable, false);
}

bool ProxyObject::readRecord(QDataStream &stream, bool asNew)
{
    if (!SceneObject::readRecord(stream, asNew))
        return false;
    float gx = 0.0f;
    float gy = 0.0f;
    stream >> gx >> gy;
    if (stream.status() != QDataStream::Ok)
        return false;
    m_gravityX = gx;
    m_gravityY = gy;
    return true;
}

void ProxyObject::writeRecord(QDataStream &stream) const
{
    SceneObject::writeRecord(stream);
    stream << m_gravityX << m_gravityY;
}

void ProxyObject::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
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

    // Integer settings share the float editor; the property system converts on write.
    auto *simulationSection = new InfoSection(QStringLiteral("Simulation"));
    simulationSection->addRow(QStringLiteral("Allow sleep:"), new InfoCheckBox(this, "doSleep"));
    simulationSection->addRow(QStringLiteral("Time step:"), new InfoFloatEdit(this, "timeStep"));
    simulationSection->addRow(QStringLiteral("Velocity iterations:"),
                              new InfoFloatEdit(this, "velIters"));
    simulationSection->addRow(QStringLiteral("Position iterations:"),
                              new InfoFloatEdit(this, "posIters"));
    simulationSection->addRow(QStringLiteral("Substepping:"), new InfoCheckBox(this, "subStep"));
    panel->addSection(simulationSection);

    return panel;
}
