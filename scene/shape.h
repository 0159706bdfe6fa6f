#pragma once

#include "scene/sceneobject.h"
#include "scene/shapehandle.h"

#include <QList>
#include <QPointF>
#include <QPointer>

class HandleFrame;
class Joint;

// A rigid body of the scene: one Box2D body carrying one Box2D shape. The item's origin is the
// body's origin and its rotation the body's rotation. Geometry, position and angle live in the
// item and reach Box2D through syncToWorld; the body type and the material live in Box2D and
// are written there at once. A body hangs from at most one joint (its parent joint), through
// which it is a child item of its parent body.
class Shape : public SceneObject
{
    Q_OBJECT
    Q_PROPERTY(float posX READ posX WRITE setPosX NOTIFY posXChanged)
    Q_PROPERTY(float posY READ posY WRITE setPosY NOTIFY posYChanged)
    Q_PROPERTY(float angle READ angleProperty WRITE setAngleProperty NOTIFY angleChanged)
    Q_PROPERTY(float pWidth READ pWidth WRITE setPWidth NOTIFY pWidthChanged)
    Q_PROPERTY(float pHeight READ pHeight WRITE setPHeight NOTIFY pHeightChanged)
    Q_PROPERTY(bool enableDynamic READ enableDynamic WRITE setEnableDynamic)
    Q_PROPERTY(float density READ density WRITE setDensity NOTIFY densityChanged)
    Q_PROPERTY(float friction READ friction WRITE setFriction NOTIFY frictionChanged)
    Q_PROPERTY(float restitution READ restitution WRITE setRestitution NOTIFY restitutionChanged)
    Q_PROPERTY(float linDamp READ linDamp WRITE setLinDamp)
    Q_PROPERTY(float angDamp READ angDamp WRITE setAngDamp)
    Q_PROPERTY(bool obsPosX MEMBER m_obsPosX)
    Q_PROPERTY(bool obsPosY MEMBER m_obsPosY)
    Q_PROPERTY(bool obsAngle MEMBER m_obsAngle)
    Q_PROPERTY(bool obsLinVelX MEMBER m_obsLinVelX)
    Q_PROPERTY(bool obsLinVelY MEMBER m_obsLinVelY)
    Q_PROPERTY(bool obsAngVel MEMBER m_obsAngVel)
    Q_PROPERTY(bool actForceX MEMBER m_actForceX)
    Q_PROPERTY(bool actForceY MEMBER m_actForceY)
    Q_PROPERTY(bool actTorque MEMBER m_actTorque)
    Q_PROPERTY(float actMinForceX READ actMinForceX WRITE setActMinForceX)
    Q_PROPERTY(float actMaxForceX READ actMaxForceX WRITE setActMaxForceX)
    Q_PROPERTY(float actMinForceY READ actMinForceY WRITE setActMinForceY)
    Q_PROPERTY(float actMaxForceY READ actMaxForceY WRITE setActMaxForceY)
    Q_PROPERTY(float actMinTorque READ actMinTorque WRITE setActMinTorque)
    Q_PROPERTY(float actMaxTorque READ actMaxTorque WRITE setActMaxTorque)

public:
    ~Shape() override;

    int type() const override { return ItemType::Shape; }

    // SceneObject operations.
    bool readRecord(QDataStream &stream, bool asNew) override;
    void writeRecord(QDataStream &stream) const override;
    void beginChange(int cause) override;
    void destroyObject() override;
    void syncToWorld() override;
    void onZoomChanged(double zoom) override;
    // Scales the handles for the view's zoom when they are not yet.
    void scaleHandles();
    void setSelectionHighlight(bool on) override;
    void resetHighlight() override;
    void attachToParent(SceneObject *parent) override;
    void detachFromParent() override;
    InfoPanel *createInfoPanel() override;
    QString refusal(const QByteArray &property, double value) const override;

    // Geometry operations of each body class.
    virtual void setBaseSize(double w, double h);
    virtual void resizeGeometry(const QPointF &newTopLeft, const QPointF &newBottomRight,
                                const QPointF &shift) = 0;
    virtual bool readGeometry(QDataStream &stream) = 0;
    virtual void writeGeometry(QDataStream &stream) const = 0;

    // Resizes the body to the extent (newTopLeft, newBottomRight), given in item coordinates;
    // the geometry stays centred on the item's origin, which moves with it. Child bodies and the
    // parent joint keep their relative places. An empty, inverted or non-finite extent is
    // refused (false): it has no Box2D polygon.
    bool resize(const QPointF &newTopLeft, const QPointF &newBottomRight, bool silent);
    // Turns the body to the absolute angle deg (degrees, clockwise) about its own origin.
    void setAngle(double deg);
    void rotateTo(double deg, bool silent);
    // Turns the body to deg about its parent joint, which stays where it is.
    void rotateAboutJoint(double deg);
    void updateAbsoluteAngle(double parentAngle);
    // Places this child body after its parent body was resized, keeping the joint on the same
    // relative spot of the parent.
    void repositionInParent();

    // The joint this body hangs from. Setting one also takes the joint's place as the anchors.
    Joint *parentJoint() const;
    void setParentJoint(Joint *joint);
    // Re-reads the anchors from the parent joint's current place.
    void refreshAnchors();
    void refreshParentAnchors();

    // Property values, in metres (y up) and degrees clockwise.
    float posX() const;
    void setPosX(float value);
    float posY() const;
    void setPosY(float value);
    float angleProperty() const { return float(m_angle); }
    void setAngleProperty(float value);
    float pWidth() const;
    void setPWidth(float value);
    float pHeight() const;
    void setPHeight(float value);
    bool enableDynamic() const;
    void setEnableDynamic(bool value);
    float density() const;
    void setDensity(float value);
    float friction() const;
    void setFriction(float value);
    float restitution() const;
    void setRestitution(float value);

    double angle() const { return m_angle; }
    double baseMinX() const { return m_baseMinX; }
    double baseMaxX() const { return m_baseMaxX; }
    double baseMinY() const { return m_baseMinY; }
    double baseMaxY() const { return m_baseMaxY; }
    QPointF topLeft() const { return m_topLeft; }
    QPointF bottomRight() const { return m_bottomRight; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    QPointF anchorOwnBase() const { return m_anchorOwnBase; }
    QPointF anchorParentBase() const { return m_anchorParentBase; }
    QPointF anchorOwn() const { return m_anchorOwn; }
    QPointF anchorParent() const { return m_anchorParent; }
    QPointF localPos() const { return m_localPos; }
    double localRotation() const { return m_localRotation; }
    // A point of the current geometry in the base geometry, and back.
    QPointF toBase(const QPointF &current) const;
    QPointF fromBase(const QPointF &base) const;

    physics::BodyId bodyId() const { return m_bodyId; }
    physics::ShapeId shapeId() const { return m_shapeId; }
    const QList<ShapeHandle *> &handles() const { return m_handles; }
    // While the body is selected with others its handles give way to the group's outline.
    void setHandlesShown(bool shown);
    bool handlesShown() const;
    static void setHandleFactory(ShapeHandleFactory factory);

    // The body's own damping, added to the world's in the exported environment. Negative or
    // non-finite values are refused.
    float linDamp() const { return m_linDamp; }
    void setLinDamp(float value);
    float angDamp() const { return m_angDamp; }
    void setAngDamp(float value);
    bool obsPosX() const { return m_obsPosX; }
    bool obsPosY() const { return m_obsPosY; }
    bool obsAngle() const { return m_obsAngle; }
    bool obsLinVelX() const { return m_obsLinVelX; }
    bool obsLinVelY() const { return m_obsLinVelY; }
    bool obsAngVel() const { return m_obsAngVel; }
    bool actForceX() const { return m_actForceX; }
    bool actForceY() const { return m_actForceY; }
    bool actTorque() const { return m_actTorque; }
    float actMinForceX() const { return m_actMinForceX; }
    float actMaxForceX() const { return m_actMaxForceX; }
    float actMinForceY() const { return m_actMinForceY; }
    float actMaxForceY() const { return m_actMaxForceY; }
    float actMinTorque() const { return m_actMinTorque; }
    float actMaxTorque() const { return m_actMaxTorque; }
    // Action bounds: a minimum above its maximum, a maximum below its minimum or a value that is
    // not finite is refused, and the bound keeps its value.
    void setActMinForceX(float value);
    void setActMaxForceX(float value);
    void setActMinForceY(float value);
    void setActMaxForceY(float value);
    void setActMinTorque(float value);
    void setActMaxTorque(float value);

    // Angle wrapping into [-180, 180).
    static double wrapAngle(double deg);

signals:
    void posXChanged(float v);
    void posYChanged(float v);
    void angleChanged(float v);
    void pWidthChanged(float v);
    void pHeightChanged(float v);
    // Emitted with the kept value when an invalid material value is refused.
    void densityChanged(float v);
    void frictionChanged(float v);
    void restitutionChanged(float v);

protected:
    // A body made by the editor: dynamic, at the drawn centre, friction 0.3 and density 1.
    Shape(const QPointF &centre, physics::WorldId worldId, int id);
    // An empty body for reading a record: static at the origin, Box2D's default material.
    Shape(physics::WorldId worldId, int id);

    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

    // Sets the item's rectangle, with the snap offset that puts its top-left corner on the grid.
    void setGeometryRect(const QRectF &rect);
    // Asks the installed factory for the handles; called by the concrete constructors.
    void createHandles();
    void updateHandles();
    // Attaches `shape` (made by the subclass) as the body's one shape.
    void setShapeId(physics::ShapeId shape) { m_shapeId = shape; }
    const physics::ShapeDef &shapeDef() const { return m_shapeDef; }

private:
    double parentAngle() const;
    // The parent joint's place in this body's coordinates.
    QPointF jointPosInBody() const;
    // The point about which rotateAboutJoint turns, in the parent's (or the scene's) coordinates.
    QPointF jointPosInParent() const;
    void applyLocalRotation(double deg);
    // updateAbsoluteAngle for a body whose rotation was just set to keep its absolute angle.
    void keepAbsoluteAngle(double parentAngle);
    void emitScenePosition();
    bool resizeToSize(double widthPx, double heightPx);

    double m_baseMinY;
    double m_baseMaxY;
    double m_baseMinX;
    double m_baseMaxX;
    QPointF m_topLeft;
    QPointF m_bottomRight;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    QPointF m_anchorOwnBase;
    QPointF m_anchorParentBase;
    QPointF m_anchorOwn;
    QPointF m_anchorParent;
    double m_angle = 0.0;
    // Copies of the item's position and rotation, refreshed whenever a record is written.
    mutable QPointF m_localPos;
    mutable double m_localRotation = 0.0;
    QList<ShapeHandle *> m_handles;
    // The view's zoom, and the one the handles are scaled for (they keep their size on screen).
    double m_zoom = 1.0;
    double m_handleZoom = 1.0;
    HandleFrame *m_handleFrame = nullptr; // holds m_handles; shown while the body is selected
    physics::BodyId m_bodyId;
    physics::ShapeId m_shapeId;
    physics::ShapeDef m_shapeDef;
    float m_linDamp = 0.0f;
    float m_angDamp = 0.0f;
    bool m_obsPosX = true;
    bool m_obsPosY = true;
    bool m_obsAngle = true;
    bool m_obsLinVelX = true;
    bool m_obsLinVelY = true;
    bool m_obsAngVel = true;
    bool m_actForceX = false;
    bool m_actForceY = false;
    bool m_actTorque = false;
    float m_actMinForceX = -1.0f;
    float m_actMaxForceX = 1.0f;
    float m_actMinForceY = -1.0f;
    float m_actMaxForceY = 1.0f;
    float m_actMinTorque = -1.0f;
    float m_actMaxTorque = 1.0f;
    QPointer<Joint> m_parentJoint;

    static ShapeHandleFactory s_handleFactory;
};

// The item as a body, or null.
Shape *asShape(QGraphicsItem *item);
const Shape *asShape(const QGraphicsItem *item);
