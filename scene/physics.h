#pragma once

#include <array>
#include <cstdint>

// The physics adapter: the only door to Box2D. Handles are opaque, generation-checked ids,
// so a stale handle (say, a joint that Box2D removed together with its body) is simply
// invalid instead of dangling. Every setter validates first and refuses what Box2D would
// abort on; a refused call changes nothing and returns false.
namespace physics {

inline constexpr int kMaxPolygonVertices = 8;
inline constexpr float kLinearSlop = 0.005f;
// Joint limits are kept inside +-0.99 pi (178.2 degrees).
inline constexpr float kMaxJointLimit = 0.99f * 3.14159265358979f;

struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;
};

struct WorldId
{
    std::uint16_t index = 0; // 1-based; 0 is the null id
    std::uint16_t generation = 0;
};

struct BodyId
{
    WorldId world;
    std::int32_t index = -1;
    std::uint32_t generation = 0;
};

struct ShapeId
{
    WorldId world;
    std::int32_t index = -1;
    std::uint32_t generation = 0;
};

struct JointId
{
    WorldId world;
    std::int32_t index = -1;
    std::uint32_t generation = 0;
};

enum class BodyType
{
    Static,
    Dynamic
};

struct Hull
{
    std::array<Vec2, kMaxPolygonVertices> points{};
    int count = 0; // 0 when the points form no valid hull
};

struct Polygon
{
    std::array<Vec2, kMaxPolygonVertices> vertices{};
    int count = 0;
    float radius = 0.0f;
};

struct BodyDef
{
    BodyType type = BodyType::Static;
    Vec2 position;
    float angle = 0.0f; // radians, counter-clockwise
};

struct ShapeDef
{
    float density = 1.0f;
    float friction = 0.6f;
    float restitution = 0.0f;
};

struct RevoluteJointDef
{
    BodyId bodyA;
    BodyId bodyB;
    Vec2 localAnchorA;
    Vec2 localAnchorB;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
};

// The linked Box2D's version as major, minor and revision.
std::array<int, 3> version();

BodyDef defaultBodyDef();
ShapeDef defaultShapeDef();
RevoluteJointDef defaultRevoluteJointDef();

bool isValidMaterial(float value);
bool isValidLimits(float lower, float upper);

// Worlds. At most 128 live at once; World_Create returns a null id beyond that.
WorldId World_Create();
void World_Destroy(WorldId world);
bool World_IsValid(WorldId world);
Vec2 World_GetGravity(WorldId world);
// Number of live bodies and joints; 0 for an invalid world.
int World_GetBodyCount(WorldId world);
int World_GetJointCount(WorldId world);

// Bodies.
BodyId Body_Create(WorldId world, const BodyDef &def);
void Body_Destroy(BodyId body);
bool Body_IsValid(BodyId body);
BodyType Body_GetType(BodyId body);
// Refused (false) when Box2D could not compute sound mass data for the body as dynamic.
bool Body_SetType(BodyId body, BodyType type);
Vec2 Body_GetPosition(BodyId body);
float Body_GetAngle(BodyId body);
bool Body_SetTransform(BodyId body, Vec2 position, float angle);
Vec2 Body_GetLinearVelocity(BodyId body);
bool Body_SetLinearVelocity(BodyId body, Vec2 velocity);
float Body_GetAngularVelocity(BodyId body);
bool Body_SetAngularVelocity(BodyId body, float velocity);
float Body_GetMass(BodyId body);

// Polygon making.
Hull ComputeHull(const Vec2 *points, int count);
Polygon MakePolygon(const Hull &hull, float radius); // count 0 for an invalid hull
Polygon MakeBox(float halfWidth, float halfHeight);  // count 0 for a non-positive size

// Shapes. A body carries one shape; creating a shape on an invalid body or from an invalid
// polygon or radius returns an invalid id.
ShapeId Shape_CreatePolygon(BodyId body, const ShapeDef &def, const Polygon &polygon);
ShapeId Shape_CreateCircle(BodyId body, const ShapeDef &def, Vec2 center, float radius);
bool Shape_IsValid(ShapeId shape);
bool Shape_SetPolygon(ShapeId shape, const Polygon &polygon);
Polygon Shape_GetPolygon(ShapeId shape);
bool Shape_SetCircle(ShapeId shape, Vec2 center, float radius);
float Shape_GetCircleRadius(ShapeId shape);
// Also updates the body's mass; a density that would make the mass data unsound is refused.
bool Shape_SetDensity(ShapeId shape, float density);
float Shape_GetDensity(ShapeId shape);
bool Shape_SetFriction(ShapeId shape, float friction);
float Shape_GetFriction(ShapeId shape);
bool Shape_SetRestitution(ShapeId shape, float restitution);
float Shape_GetRestitution(ShapeId shape);

// Revolute joints. Destroying a body also destroys its joints; their ids turn invalid.
JointId RevoluteJoint_Create(WorldId world, const RevoluteJointDef &def);
void Joint_Destroy(JointId joint);
bool Joint_IsValid(JointId joint);
bool RevoluteJoint_SetLimits(JointId joint, float lower, float upper);
float RevoluteJoint_GetLowerLimit(JointId joint);
float RevoluteJoint_GetUpperLimit(JointId joint);
void RevoluteJoint_EnableLimit(JointId joint, bool enable);
bool RevoluteJoint_IsLimitEnabled(JointId joint);
bool RevoluteJoint_SetMaxMotorTorque(JointId joint, float torque);
float RevoluteJoint_GetMaxMotorTorque(JointId joint);
void RevoluteJoint_EnableMotor(JointId joint, bool enable);
bool RevoluteJoint_IsMotorEnabled(JointId joint);
// Local anchors (frames with identity rotation). The joint id stays the same.
bool Joint_SetLocalAnchorA(JointId joint, Vec2 anchor);
bool Joint_SetLocalAnchorB(JointId joint, Vec2 anchor);
Vec2 Joint_GetLocalAnchorA(JointId joint);
Vec2 Joint_GetLocalAnchorB(JointId joint);

} // namespace physics
