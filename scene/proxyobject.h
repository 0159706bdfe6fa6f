#pragma once

#include "scene/sceneobject.h"

// The scene's world settings. They never reach the editor's Box2D world: they are what the
// exported environment is built with. The scene file keeps the gravity in its header and the
// others, when they differ from their defaults, in its extension record (SceneExtension).
// Setters refuse values the physics cannot run with and keep the old value.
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
    static constexpr float kDefaultDamping = 0.0f;
    static constexpr bool kDefaultSleep = true;
    static constexpr float kDefaultTimeStep = 60.0f; // steps per second
    static constexpr int kDefaultVelIters = 30;
    static constexpr int kDefaultPosIters = 20;
    static constexpr int kDefaultSubStep = 0;

    ProxyObject();

    int type() const override { return ItemType::SceneObject; }
    // The record holds every setting; the history takes it before and after a panel edit.
    bool readRecord(QDataStream &stream, bool asNew) override;
    void writeRecord(QDataStream &stream) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    InfoPanel *createInfoPanel() override;
    QString refusal(const QByteArray &property, double value) const override;

    // Damping of the world or of a body: finite and not negative.
    static bool isValidDamping(float value);
    // Steps per second: finite and above 0.
    static bool isValidTimeStep(float value);
    // Solver iterations: at least one.
    static bool isValidIterations(int value);

    float gravityX() const { return m_gravityX; }
    void setGravityX(float value);
    float gravityY() const { return m_gravityY; }
    void setGravityY(float value);
    float gloLinDamp() const { return m_gloLinDamp; }
    void setGloLinDamp(float value);
    float gloAngDamp() const { return m_gloAngDamp; }
    void setGloAngDamp(float value);
    bool doSleep() const { return m_doSleep; }
    void setDoSleep(bool value) { m_doSleep = value; }
    float timeStep() const { return m_timeStep; }
    void setTimeStep(float value);
    int velIters() const { return m_velIters; }
    void setVelIters(int value);
    int posIters() const { return m_posIters; }
    void setPosIters(int value);
    int subStep() const { return m_subStep; }
    // Any value but 0 turns sub-stepping on.
    void setSubStep(int value) { m_subStep = value != 0 ? 1 : 0; }

private:
    float m_gravityX = 0.0f;
    float m_gravityY = -10.0f;
    float m_gloLinDamp = kDefaultDamping;
    float m_gloAngDamp = kDefaultDamping;
    bool m_doSleep = kDefaultSleep;
    float m_timeStep = kDefaultTimeStep;
    int m_velIters = kDefaultVelIters;
    int m_posIters = kDefaultPosIters;
    int m_subStep = kDefaultSubStep; // 0 or 1
};
