#pragma once

#include "scene/sceneobject.h"

// The scene's world settings. They never reach the editor's Box2D world: they are what the
// exported environment is built with. Only the gravity is saved with the scene.
class ProxyObject final : public SceneObject
{
    Q_OBJECT
    Q_PROPERTY(float gravityX READ gravityX WRITE setGravityX)
    Q_PROPERTY(float gravityY READ gravityY WRITE setGravityY)
    Q_PROPERTY(float gloLinDamp READ gloLinDamp WRITE setGloLinDamp)
    Q_PROPERTY(float gloAngDamp READ gloAngDamp WRITE setGloAngDamp)
    Q_PROPERTY(bool doSleep READ doSleep WRITE setDoSleep)
    Q_PROPERTY(float timeStep READ timeStep WRITE setTimeStep)
    Q_PROPERTY(int velIters READ velIters WRITE setVelIters)
    Q_PROPERTY(int posIters READ posIters WRITE setPosIters)
    Q_PROPERTY(int subStep READ subStep WRITE setSubStep)

public:
    ProxyObject();

    int type() const override { return ItemType::SceneObject; }
    bool readRecord(QDataStream &stream, bool asNew) override;
    void writeRecord(QDataStream &stream) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    InfoPanel *createInfoPanel() override;

    float gravityX() const { return m_gravityX; }
    void setGravityX(float value) { m_gravityX = value; }
    float gravityY() const { return m_gravityY; }
    void setGravityY(float value) { m_gravityY = value; }
    float gloLinDamp() const { return m_gloLinDamp; }
    void setGloLinDamp(float value) { m_gloLinDamp = value; }
    float gloAngDamp() const { return m_gloAngDamp; }
    void setGloAngDamp(float value) { m_gloAngDamp = value; }
    bool doSleep() const { return m_doSleep; }
    void setDoSleep(bool value) { m_doSleep = value; }
    float timeStep() const { return m_timeStep; }
    void setTimeStep(float value) { m_timeStep = value; }
    int velIters() const { return m_velIters; }
    void setVelIters(int value) { m_velIters = value; }
    int posIters() const { return m_posIters; }
    void setPosIters(int value) { m_posIters = value; }
    int subStep() const { return m_subStep; }
    void setSubStep(int value) { m_subStep = value; }

private:
    float m_gravityX = 0.0f;
    float m_gravityY = -10.0f;
    float m_gloLinDamp = 0.0f;
    float m_gloAngDamp = 0.0f;
    bool m_doSleep = true;
    float m_timeStep = 60.0f;
    int m_velIters = 30;
    int m_posIters = 20;
    int m_subStep = 0; // 0 or 1
};
