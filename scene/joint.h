#pragma once

#include "scene/sceneobject.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <utility>

class Shape;

// A revolute joint between a parent body (Box2D body A) and a child body (body B), drawn as a
// small circle at the joint point. It owns a Box2D joint while it has both bodies. Joints also
// make the object tree: the child body is a child item of the parent body and the joint a child
// item of the child body (or of the parent body while it has no child body).
class Joint final : public SceneObject
{
    Q_OBJECT
    Q_PROPERTY(int bodyAId READ bodyAId WRITE setBodyAId)
    Q_PROPERTY(int bodyBId READ bodyBId WRITE setBodyBId)
    Q_PROPERTY(float lowerAngle READ lowerAngle WRITE setLowerAngle NOTIFY lowerAngleChanged)
    Q_PROPERTY(float upperAngle READ upperAngle WRITE setUpperAngle NOTIFY upperAngleChanged)
    Q_PROPERTY(bool enableLimit MEMBER m_enableLimit)
    Q_PROPERTY(float maxMotorTorque READ maxMotorTorque WRITE setMaxMotorTorque NOTIFY
                   maxMotorTorqueChanged)
    Q_PROPERTY(bool enableMotor MEMBER m_enableMotor)
    Q_PROPERTY(bool obsAngle MEMBER m_obsAngle)
    Q_PROPERTY(bool obsSpeed MEMBER m_obsSpeed)
    Q_PROPERTY(bool actMotorSpeed MEMBER m_actMotorSpeed)
    Q_PROPERTY(float actMinMotorSpeed READ actMinMotorSpeed WRITE setActMinMotorSpeed)
    Q_PROPERTY(float actMaxMotorSpeed READ actMaxMotorSpeed WRITE setActMaxMotorSpeed)

public:
    // (id, name) pairs offered by the body dropdowns.
    using BodyList = QList<std::pair<int, QString>>;

    // Angle limits stay within this many degrees either way (0.99 pi), as Box2D requires.
    static constexpr float kAngleLimit = 178.2f;

    // A joint made by the editor at scenePos between two bodies.
    Joint(const QPointF &scenePos, Shape *child, Shape *parent, int id);
    // An empty joint for reading a record: no bodies, no Box2D joint.
    Joint(physics::WorldId worldId, int id);
    ~Joint() override;

    int type() const override { return ItemType::Joint; }
    bool readRecord(QDataStream &stream, bool asNew) override;
    void writeRecord(QDataStream &stream) const override;
    void destroyObject() override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void syncToWorld() override;
    void setSelectionHighlight(bool on) override;
    InfoPanel *createInfoPanel() override;
    QString refusal(const QByteArray &property, double value) const override;

    // Property setters of the body dropdowns; -1 removes the body. A body that is not among the
    // candidates (it would close a loop, or already hangs from another joint) is refused, and so
    // is an id that names no body, which leaves the joint without that body.
    enum class End
    {
        Parent,
        Child
    };
    void setBodyId(End end, int id);
    int bodyAId() const;
    void setBodyAId(int id) { setBodyId(End::Parent, id); }
    int bodyBId() const;
    void setBodyBId(int id) { setBodyId(End::Child, id); }
    // Direct links, for restored objects; null is ignored.
    void setParentBody(Shape *body);
    void setChildBody(Shape *body);
    // Used when a body is deleted.
    void loseParentBody();
    void loseChildBody();
    // Rebuilds the Box2D joint and the item links from the two bodies.
    void recreate();
    // Re-places the joint in its child body after that body was resized.
    void repositionInBody();
    // Places the joint at pos in its parent item, silently, remembering it as its local place.
    void placeInBody(const QPointF &pos);
    // Links the bodies named by the record read last. An id that names no body leaves the joint
    // without it; a body that cannot take the place (the same body twice, a loop, a body that
    // already hangs from another joint) makes it false, with the joint unlinked. A whole file
    // read calls this once every record is in; a single record links at once.
    bool linkRecordedBodies();

    BodyList parentCandidates() const;
    BodyList childCandidates() const;

    Shape *parentBody() const;
    Shape *childBody() const;
    bool hasBothBodies() const;
    physics::JointId jointId() const { return m_jointId; }
    QPointF localPos() const { return m_localPos; }

    float lowerAngle() const { return m_lowerAngle; }
    void setLowerAngle(float value);
    float upperAngle() const { return m_upperAngle; }
    void setUpperAngle(float value);
    float maxMotorTorque() const { return m_maxMotorTorque; }
    void setMaxMotorTorque(float value);
    bool enableLimit() const { return m_enableLimit; }
    bool enableMotor() const { return m_enableMotor; }
    bool obsAngle() const { return m_obsAngle; }
    bool obsSpeed() const { return m_obsSpeed; }
    bool actMotorSpeed() const { return m_actMotorSpeed; }
    float actMinMotorSpeed() const { return m_actMinMotorSpeed; }
    float actMaxMotorSpeed() const { return m_actMaxMotorSpeed; }
    // A minimum above the maximum, a maximum below the minimum or a value that is not finite is
    // refused; the bound keeps its value.
    void setActMinMotorSpeed(float value);
    void setActMaxMotorSpeed(float value);

    static bool isValidLimits(float lower, float upper);

signals:
    void updateBodyAs(QList<std::pair<int, QString>> objInfo);
    void updateBodyBs(QList<std::pair<int, QString>> objInfo);
    // Emitted with the kept value when a value outside the limits' invariant is refused.
    void lowerAngleChanged(float v);
    void upperAngleChanged(float v);
    void maxMotorTorqueChanged(float v);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Shape *findBody(int id) const;
    bool isParentCandidate(const Shape *body) const;
    bool isChildCandidate(const Shape *body) const;
    BodyList candidates(bool (Joint::*accepts)(const Shape *) const) const;
    // The link changes behind setBodyId, without outlines or signals.
    void changeParentBody(Shape *body);
    void changeChildBody(Shape *body);
    void highlightBody(Shape *body, int state) const;
    void emitCandidateLists();
    void createBox2DJoint();
    void destroyBox2DJoint();
    // Frees the child body and leaves the item tree; both links are cleared.
    void unlinkBodies();
    // The joint's place in the child body's coordinates.
    QPointF posInChildBody() const;

    physics::JointId m_jointId;
    QPointF m_localPos;
    int m_recordedParentId = -1;
    int m_recordedChildId = -1;
    QPointer<Shape> m_parentBody;
    QPointer<Shape> m_childBody;
    float m_lowerAngle = -kAngleLimit;
    float m_upperAngle = kAngleLimit;
    bool m_enableLimit = false;
    float m_maxMotorTorque = 100.0f;
    bool m_enableMotor = true;
    bool m_obsAngle = true;
    bool m_obsSpeed = true;
    bool m_actMotorSpeed = true;
    float m_actMinMotorSpeed = -1.0f;
    float m_actMaxMotorSpeed = 1.0f;
};
