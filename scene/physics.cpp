/*
 * Wraps Box2D behind small value ids, each made of a world, an index and a generation. Every world
 * sits in a fixed array of slots, and each world keeps one SlotTable per kind (bodies, fixtures,
 * joints) that maps id indices to live Box2D objects. Each lookup checks the world's generation
 * and then the object's generation, so an id kept after its object is gone finds nothing instead
 * of a later object. A fixture's or joint's user data holds its slot index plus one, which lets
 * the destruction listener clear the slots of objects Box2D removes on its own. Changes that would
 * leave a dynamic body's mass unsound are refused before Box2D sees them.
 */
#include "scene/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace physics {

std::array<int, 3> version()
{
    // The version numbers of the linked Box2D library.
    return {b2_version.major, b2_version.minor, b2_version.revision};
}
namespace {

// At most this many worlds can be live at once. World_Create returns an empty id when all are
// taken.
constexpr int kMaxWorlds = 128;

// The live Box2D objects of one kind in one world, by index. A freed index is taken again by a
// later object under the next generation, so an id kept past its object's end matches nothing
// instead of reaching the object that took its place.
template <typename T> class SlotTable
{
public:
    T *find(std::int32_t index, std::uint32_t generation) const
    {
        // Out-of-range indices, including the -1 that a zeroed user data pointer yields, find
        // nothing.
        if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size())
            return nullptr;
        const Slot &slot = m_slots[static_cast<std::size_t>(index)];
        return slot.generation == generation ? slot.ptr : nullptr;
    }

    // Index and generation of a new object's id.
    std::pair<std::int32_t, std::uint32_t> claim(T *ptr)
    {
        if (m_free.empty()) {
            // A new slot starts at generation 1, so an id whose generation is 0 never matches.
            m_slots.push_back({ptr, 1});
            return {static_cast<std::int32_t>(m_slots.size() - 1), 1};
        }
        const std::int32_t index = m_free.back();
        m_free.pop_back();
        Slot &slot = m_slots[static_cast<std::size_t>(index)];
        slot.ptr = ptr;
        // A reused slot already had its generation raised when it was released. For example, index
        // 3 released at generation 1 moves to 2, the next object gets (3, 2), and the old id (3,
        // 1) finds nothing.
        return {index, slot.generation};
    }

    // The same id now stands for a rebuilt object.
    void replace(std::int32_t index, T *ptr) { m_slots[static_cast<std::size_t>(index)].ptr = ptr; }

    // The object is gone; ids of it turn invalid and its index can be taken again.
    void release(std::int32_t index)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size())
            return;
        Slot &slot = m_slots[static_cast<std::size_t>(index)];
        // An empty slot is not released twice, so its index cannot enter the free list twice.
        if (!slot.ptr)
            return;
        slot.ptr = nullptr;
        // Generation 0 is skipped when the counter wraps around.
        if (++slot.generation == 0)
            slot.generation = 1;
        m_free.push_back(index);
    }

    void clear()
    {
        // Dropping the generations here is harmless, because the world's own generation changes
        // before the slots are used again.
        m_slots.clear();
        m_free.clear();
    }

private:
    struct Slot
    {
        T *ptr = nullptr;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<std::int32_t> m_free;
};

struct WorldSlot;

// Box2D removes the joints of a destroyed body on its own; this clears their slots so the
// ids held by the editor turn invalid rather than dangling.
class Farewell final : public b2DestructionListener
{
public:
    explicit Farewell(WorldSlot *slot)
        : m_slot(slot)
    {}
    void SayGoodbye(b2Joint *joint) override;
    void SayGoodbye(b2Fixture *fixture) override;

private:
    WorldSlot *m_slot;
};

struct WorldSlot
{
    // Null while the slot is free.
    std::unique_ptr<b2World> world;
    std::unique_ptr<Farewell> farewell;
    // Raised on every World_Create so that ids from an earlier world in this slot stop matching.
    std::uint16_t generation = 0;
    SlotTable<b2Body> bodies;
    SlotTable<b2Fixture> shapes;
    SlotTable<b2Joint> joints;
};

WorldSlot g_worlds[kMaxWorlds];

void Farewell::SayGoodbye(b2Joint *joint)
{
    // Slot index is user data minus one. A joint whose user data was zeroed before destruction
    // gives -1, which release ignores.
    m_slot->joints.release(static_cast<std::int32_t>(joint->GetUserData().pointer) - 1);
}

void Farewell::SayGoodbye(b2Fixture *fixture)
{
    m_slot->shapes.release(static_cast<std::int32_t>(fixture->GetUserData().pointer) - 1);
}

WorldSlot *worldSlot(WorldId id)
{
    // Index 0 is the empty id; slot i is stored as index i + 1.
    if (id.index == 0 || id.index > kMaxWorlds)
        return nullptr;
    WorldSlot &slot = g_worlds[id.index - 1];
    if (!slot.world || slot.generation != id.generation)
        return nullptr;
    return &slot;
}

b2Body *body(BodyId id)
{
    WorldSlot *w = worldSlot(id.world);
    return w ? w->bodies.find(id.index, id.generation) : nullptr;
}

b2Fixture *fixture(ShapeId id)
{
    WorldSlot *w = worldSlot(id.world);
    return w ? w->shapes.find(id.index, id.generation) : nullptr;
}

b2RevoluteJoint *revolute(JointId id)
{
    WorldSlot *w = worldSlot(id.world);
    b2Joint *j = w ? w->joints.find(id.index, id.generation) : nullptr;
    // Only revolute joints are returned, so every RevoluteJoint_ function sees null for any other
    // kind.
    return j && j->GetType() == e_revoluteJoint ? static_cast<b2RevoluteJoint *>(j) : nullptr;
}

bool finite(float v)
{
    return std::isfinite(v);
}
bool finite(Vec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
b2Vec2 toB2(Vec2 v)
{
    return {v.x, v.y};
}
Vec2 fromB2(const b2Vec2 &v)
{
    return {v.x, v.y};
}

float cross(Vec2 o, Vec2 a, Vec2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
float distanceSquared(Vec2 a, Vec2 b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Distance of p from the line through a and b.
float lineDistance(Vec2 a, Vec2 b, Vec2 p)
{
    const float len = std::sqrt(distanceSquared(a, b));
    // When a and b coincide, there is no line, and the distance to a is used instead.
    return len > 0.0f ? std::fabs(cross(a, b, p)) / len : std::sqrt(distanceSquared(a, p));
}

// Box2D asserts when a dynamic body's mass data comes out unsound: rotational inertia about the
// centre of mass of zero or less (float cancellation for a small shape far from the body's
// origin) or a mass that overflowed. This mirrors b2Body::ResetMassData for the body as it would
// be after a change: `changed` (or a new fixture, when `changed` is null and `shape` is given)
// takes `shape` and `density`.
bool massIsSound(const b2Body *b, b2BodyType type, const b2Fixture *changed, const b2Shape *shape,
                 float density)
{
    // Only dynamic bodies have mass data that Box2D checks, so static bodies always pass.
    if (type != b2_dynamicBody)
        return true;
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    auto addMass = [&](const b2Shape &part, float partDensity) {
        if (partDensity == 0.0f)
            return;
        b2MassData data;
        part.ComputeMass(&data, partDensity);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    };
    // Adds up each fixture's mass, mass-weighted centre and inertia about the body origin,
    // substituting the changed fixture's new shape or density.
    for (const b2Fixture *f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (f == changed)
            addMass(shape ? *shape : *f->GetShape(), density);
        else
            addMass(*f->GetShape(), f->GetDensity());
    }
    // With no changed fixture, a given shape is added as a new fixture.
    if (!changed && shape)
        addMass(*shape, density);
    if (!std::isfinite(mass) || !std::isfinite(inertia) || !std::isfinite(centre.x)
        || !std::isfinite(centre.y))
        return false;
    if (mass > 0.0f)
        centre *= 1.0f / mass;
    if (inertia > 0.0f && !b->IsFixedRotation()) {
        // Moves the inertia from the body origin to the centre of mass. A small shape far from the
        // origin carries a large mass times distance squared in its inertia, and float rounding
        // can make this subtraction come out zero or negative.
        inertia -= mass * b2Dot(centre, centre);
        return inertia > 0.0f && std::isfinite(1.0f / inertia);
    }
    return true;
}

bool isValidPolygon(const Polygon &polygon)
{
    if (polygon.count < 3 || polygon.count > kMaxPolygonVertices)
        return false;
    const Hull hull = ComputeHull(polygon.vertices.data(), polygon.count);
    // The hull drops welded, collinear and inward points, so any polygon that is not already a
    // clean convex outline is refused.
    return hull.count == polygon.count;
}

// Box2D keeps every created or moved proxy in a move buffer that only a time step empties, and
// removing a proxy scans that buffer. The editor never steps its worlds, so the buffer would grow
// for a world's whole life and each removal (a deleted body, a rebuilt polygon) would cost more
// than the last. Finding new contacts empties it without stepping: it only pairs overlapping
// proxies, and no body moves.
void flushMoveBuffer(b2World &world)
{
    // GetContactManager is only offered as const, hence the cast.
    const_cast<b2ContactManager &>(world.GetContactManager()).FindNewContacts();
}

b2PolygonShape toB2Polygon(const Polygon &polygon)
{
    b2Vec2 points[kMaxPolygonVertices];
    // Callers check the count first, so the fixed array is never overrun.
    for (int i = 0; i < polygon.count; ++i)
        points[i] = toB2(polygon.vertices[static_cast<std::size_t>(i)]);
    b2PolygonShape shape;
    shape.Set(points, polygon.count);
    return shape;
}

ShapeId attachFixture(BodyId bodyId, b2Body *b, const b2Shape &shape, const ShapeDef &def)
{
    // Nothing is created when the new fixture would leave the body's mass unsound.
    if (!massIsSound(b, b->GetType(), nullptr, &shape, def.density))
        return {};
    WorldSlot *w = worldSlot(bodyId.world);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = def.density;
    fd.friction = def.friction;
    fd.restitution = def.restitution;
    b2Fixture *f = b->CreateFixture(&fd);
    const auto [index, generation] = w->shapes.claim(f);
    // Stores the index plus one, so zero user data means the fixture has no slot.
    f->GetUserData().pointer = static_cast<uintptr_t>(index + 1);
    return {bodyId.world, index, generation};
}

// Swaps the fixture behind a shape id for one with new geometry and the same material.
bool replaceGeometry(ShapeId id, const b2Shape &shape)
{
    b2Fixture *old = fixture(id);
    if (!old)
        return false;
    b2Body *b = old->GetBody();
    if (!massIsSound(b, b->GetType(), old, &shape, old->GetDensity()))
        return false;
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = old->GetDensity();
    fd.friction = old->GetFriction();
    fd.restitution = old->GetRestitution();
    fd.isSensor = old->IsSensor();
    // The old fixture's user data is zeroed, and the slot is later pointed at the new fixture with
    // its generation unchanged, so the caller's ShapeId stays valid.
    old->GetUserData().pointer = 0;
    // Emptied before the removal, for the reason given at flushMoveBuffer.
    flushMoveBuffer(*b->GetWorld());
    b->DestroyFixture(old);
    b2Fixture *f = b->CreateFixture(&fd);
    f->GetUserData().pointer = static_cast<uintptr_t>(id.index + 1);
    worldSlot(id.world)->shapes.replace(id.index, f);
    return true;
}

// Box2D 2.4 fixes a revolute joint's anchors at creation: rebuild it with its settings.
bool rebuildRevolute(JointId id, Vec2 anchorA, Vec2 anchorB)
{
    b2RevoluteJoint *old = revolute(id);
    if (!old || !finite(anchorA) || !finite(anchorB))
        return false;
    b2RevoluteJointDef def;
    def.bodyA = old->GetBodyA();
    def.bodyB = old->GetBodyB();
    def.localAnchorA = toB2(anchorA);
    def.localAnchorB = toB2(anchorB);
    // Every setting is copied from the old joint, so only the anchors change. Joint::syncToWorld
    // relies on this when it sets the limits and motor before the anchors.
    def.referenceAngle = old->GetReferenceAngle();
    def.enableLimit = old->IsLimitEnabled();
    def.lowerAngle = old->GetLowerLimit();
    def.upperAngle = old->GetUpperLimit();
    def.enableMotor = old->IsMotorEnabled();
    def.maxMotorTorque = old->GetMaxMotorTorque();
    def.motorSpeed = old->GetMotorSpeed();
    def.collideConnected = old->GetCollideConnected();
    WorldSlot *w = worldSlot(id.world);
    old->GetUserData().pointer = 0;
    w->world->DestroyJoint(old);
    b2Joint *j = w->world->CreateJoint(&def);
    j->GetUserData().pointer = static_cast<uintptr_t>(id.index + 1);
    // The slot keeps its generation, so the JointId held by the editor still reaches the rebuilt
    // joint.
    w->joints.replace(id.index, j);
    return true;
}

} // namespace

BodyDef defaultBodyDef()
{
    return {};
}
ShapeDef defaultShapeDef()
{
    return {};
}
RevoluteJointDef defaultRevoluteJointDef()
{
    return {};
}

bool isValidMaterial(float value)
{
    // Density, friction, restitution and torque all share this test: finite and not negative.
    return std::isfinite(value) && value >= 0.0f;
}

bool isValidLimits(float lower, float upper)
{
    return finite(lower) && finite(upper) && lower <= upper && lower >= -kMaxJointLimit
           && upper <= kMaxJointLimit;
}

WorldId World_Create()
{
    for (int i = 0; i < kMaxWorlds; ++i) {
        WorldSlot &slot = g_worlds[i];
        if (slot.world)
            continue;
        // Every world is created with gravity pointing down the y axis.
        slot.world = std::make_unique<b2World>(b2Vec2(0.0f, -10.0f));
        slot.farewell = std::make_unique<Farewell>(&slot);
        // The listener is set before any object exists, so no body's destruction can miss it.
        slot.world->SetDestructionListener(slot.farewell.get());
        // The counter is 16 bits wide; it skips 0 when it wraps, since the empty id uses 0.
        slot.generation = static_cast<std::uint16_t>(slot.generation + 1);
        if (slot.generation == 0)
            slot.generation = 1;
        return {static_cast<std::uint16_t>(i + 1), slot.generation};
    }
    return {};
}

void World_Destroy(WorldId id)
{
    WorldSlot *w = worldSlot(id);
    if (!w)
        return;
    // The listener is detached before the world and the listener are reset.
    w->world->SetDestructionListener(nullptr);
    w->world.reset();
    w->farewell.reset();
    w->bodies.clear();
    w->shapes.clear();
    w->joints.clear();
}

bool World_IsValid(WorldId id)
{
    return worldSlot(id) != nullptr;
}

Vec2 World_GetGravity(WorldId id)
{
    WorldSlot *w = worldSlot(id);
    return w ? fromB2(w->world->GetGravity()) : Vec2{};
}

int World_GetBodyCount(WorldId id)
{
    WorldSlot *w = worldSlot(id);
    return w ? w->world->GetBodyCount() : 0;
}

int World_GetJointCount(WorldId id)
{
    WorldSlot *w = worldSlot(id);
    return w ? w->world->GetJointCount() : 0;
}

BodyId Body_Create(WorldId world, const BodyDef &def)
{
    WorldSlot *w = worldSlot(world);
    // An id from a dead world, or a non-finite position or angle, gives an empty id.
    if (!w || !finite(def.position) || !finite(def.angle))
        return {};
    b2BodyDef bd;
    // Every type other than Dynamic becomes a static body.
    bd.type = def.type == BodyType::Dynamic ? b2_dynamicBody : b2_staticBody;
    bd.position = toB2(def.position);
    bd.angle = def.angle;
    b2Body *b = w->world->CreateBody(&bd);
    const auto [index, generation] = w->bodies.claim(b);
    return {world, index, generation};
}

void Body_Destroy(BodyId id)
{
    b2Body *b = body(id);
    if (!b)
        return;
    WorldSlot *w = worldSlot(id.world);
    // The move buffer is emptied first, for the same reason as at flushMoveBuffer.
    flushMoveBuffer(*w->world);
    w->world->DestroyBody(b); // the listener clears the slots of its fixtures and joints
    // Joints removed with the body keep nothing in their slots, so a later Joint_Destroy with
    // their ids does nothing.
    w->bodies.release(id.index);
}

bool Body_IsValid(BodyId id)
{
    return body(id) != nullptr;
}

BodyType Body_GetType(BodyId id)
{
    b2Body *b = body(id);
    // An invalid id reads as Static.
    return b && b->GetType() == b2_dynamicBody ? BodyType::Dynamic : BodyType::Static;
}

bool Body_SetType(BodyId id, BodyType type)
{
    b2Body *b = body(id);
    const b2BodyType b2Type = type == BodyType::Dynamic ? b2_dynamicBody : b2_staticBody;
    // Checks the body's current fixtures as they would be under the new type; a change that would
    // leave the mass unsound is refused.
    if (!b || !massIsSound(b, b2Type, nullptr, nullptr, 0.0f))
        return false;
    b->SetType(b2Type);
    return true;
}

Vec2 Body_GetPosition(BodyId id)
{
    b2Body *b = body(id);
    return b ? fromB2(b->GetPosition()) : Vec2{};
}

float Body_GetAngle(BodyId id)
{
    b2Body *b = body(id);
    return b ? b->GetAngle() : 0.0f;
}

bool Body_SetTransform(BodyId id, Vec2 position, float angle)
{
    b2Body *b = body(id);
    if (!b || !finite(position) || !finite(angle))
        return false;
    b->SetTransform(toB2(position), angle);
    return true;
}

Vec2 Body_GetLinearVelocity(BodyId id)
{
    b2Body *b = body(id);
    return b ? fromB2(b->GetLinearVelocity()) : Vec2{};
}

bool Body_SetLinearVelocity(BodyId id, Vec2 velocity)
{
    b2Body *b = body(id);
    if (!b || !finite(velocity))
        return false;
    b->SetLinearVelocity(toB2(velocity));
    return true;
}

float Body_GetAngularVelocity(BodyId id)
{
    b2Body *b = body(id);
    return b ? b->GetAngularVelocity() : 0.0f;
}

bool Body_SetAngularVelocity(BodyId id, float velocity)
{
    b2Body *b = body(id);
    if (!b || !finite(velocity))
        return false;
    b->SetAngularVelocity(velocity);
    return true;
}

float Body_GetMass(BodyId id)
{
    b2Body *b = body(id);
    return b ? b->GetMass() : 0.0f;
}

Hull ComputeHull(const Vec2 *points, int count)
{
    Hull hull;
    // A default Hull means no usable hull: null input, too few or too many points, non-finite
    // points, or a degenerate outline.
    if (!points || count < 3 || count > kMaxPolygonVertices)
        return hull;

    // Weld points closer than the linear slop; refuse anything non-finite.
    std::vector<Vec2> ps;
    for (int i = 0; i < count; ++i) {
        if (!finite(points[i]))
            return hull;
        // The first of any points within the slop of each other is kept, and the rest are dropped.
        const bool unique = std::none_of(ps.begin(), ps.end(), [&](Vec2 q) {
            return distanceSquared(points[i], q) < kLinearSlop * kLinearSlop;
        });
        if (unique)
            ps.push_back(points[i]);
    }
    if (ps.size() < 3)
        return hull;

    // Monotone chain, counter-clockwise.
    std::sort(ps.begin(), ps.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Room for both passes of the chain: the lower hull and then the upper one.
    std::vector<Vec2> chain(2 * ps.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        while (k >= 2 && cross(chain[k - 2], chain[k - 1], ps[i]) <= 0.0f)
            --k;
        chain[k++] = ps[i];
    }
    // t marks where the upper hull starts, so the pops never reach back into the lower hull.
    for (std::size_t i = ps.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(chain[k - 2], chain[k - 1], ps[i - 1]) <= 0.0f)
            --k;
        chain[k++] = ps[i - 1];
    }
    // Both passes end on the first point, so the repeated copy is dropped.
    chain.resize(k - 1);

    // Drop points that lie within the slop of the line through their neighbours.
    bool removed = true;
    while (removed && chain.size() >= 3) {
        removed = false;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const Vec2 prev = chain[(i + chain.size() - 1) % chain.size()];
            const Vec2 next = chain[(i + 1) % chain.size()];
            // Only one point is removed per sweep, after which the loop starts again, because each
            // removal changes its neighbours' lines. For example, the midpoint of one edge of a
            // square is dropped on the first sweep.
            if (lineDistance(prev, next, chain[i]) < 2.0f * kLinearSlop) {
                chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
        }
    }
    if (chain.size() < 3)
        return hull;

    hull.count = static_cast<int>(chain.size());
    std::copy(chain.begin(), chain.end(), hull.points.begin());
    return hull;
}

Polygon MakePolygon(const Hull &hull, float radius)
{
    Polygon polygon;
    // Invalid input gives a default Polygon.
    if (hull.count < 3 || hull.count > kMaxPolygonVertices || !finite(radius) || radius < 0.0f)
        return polygon;
    std::copy_n(hull.points.begin(), hull.count, polygon.vertices.begin());
    polygon.count = hull.count;
    polygon.radius = radius;
    return polygon;
}

Polygon MakeBox(float halfWidth, float halfHeight)
{
    Polygon polygon;
    if (!finite(halfWidth) || !finite(halfHeight) || halfWidth <= 0.0f || halfHeight <= 0.0f)
        return polygon;
    // Corners run counter-clockwise in y-up coordinates.
    polygon.vertices[0] = {-halfWidth, -halfHeight};
    polygon.vertices[1] = {halfWidth, -halfHeight};
    polygon.vertices[2] = {halfWidth, halfHeight};
    polygon.vertices[3] = {-halfWidth, halfHeight};
    polygon.count = 4;
    return polygon;
}

ShapeId Shape_CreatePolygon(BodyId bodyId, const ShapeDef &def, const Polygon &polygon)
{
    b2Body *b = body(bodyId);
    if (!b || !isValidPolygon(polygon) || !isValidMaterial(def.density)
        || !isValidMaterial(def.friction) || !isValidMaterial(def.restitution))
        return {};
    return attachFixture(bodyId, b, toB2Polygon(polygon), def);
}

ShapeId Shape_CreateCircle(BodyId bodyId, const ShapeDef &def, Vec2 center, float radius)
{
    b2Body *b = body(bodyId);
    if (!b || !finite(center) || !finite(radius) || radius <= 0.0f || !isValidMaterial(def.density)
        || !isValidMaterial(def.friction) || !isValidMaterial(def.restitution))
        return {};
    b2CircleShape circle;
    circle.m_p = toB2(center);
    circle.m_radius = radius;
    return attachFixture(bodyId, b, circle, def);
}

bool Shape_IsValid(ShapeId id)
{
    return fixture(id) != nullptr;
}

bool Shape_SetPolygon(ShapeId id, const Polygon &polygon)
{
    b2Fixture *f = fixture(id);
    // Only a polygon fixture takes polygon geometry.
    if (!f || f->GetType() != b2Shape::e_polygon || !isValidPolygon(polygon))
        return false;
    return replaceGeometry(id, toB2Polygon(polygon));
}

Polygon Shape_GetPolygon(ShapeId id)
{
    Polygon polygon;
    b2Fixture *f = fixture(id);
    if (!f || f->GetType() != b2Shape::e_polygon)
        return polygon;
    const auto *shape = static_cast<const b2PolygonShape *>(f->GetShape());
    // Only the vertices are read back; the radius is left at the Polygon's default.
    polygon.count = shape->m_count;
    for (int i = 0; i < shape->m_count; ++i)
        polygon.vertices[static_cast<std::size_t>(i)] = fromB2(shape->m_vertices[i]);
    return polygon;
}

bool Shape_SetCircle(ShapeId id, Vec2 center, float radius)
{
    b2Fixture *f = fixture(id);
    // Only a circle fixture takes circle geometry, and its radius must be positive.
    if (!f || f->GetType() != b2Shape::e_circle || !finite(center) || !finite(radius)
        || radius <= 0.0f)
        return false;
    b2CircleShape circle;
    circle.m_p = toB2(center);
    circle.m_radius = radius;
    return replaceGeometry(id, circle);
}

float Shape_GetCircleRadius(ShapeId id)
{
    b2Fixture *f = fixture(id);
    return f && f->GetType() == b2Shape::e_circle ? f->GetShape()->m_radius : 0.0f;
}

bool Shape_SetDensity(ShapeId id, float density)
{
    b2Fixture *f = fixture(id);
    if (!f || !isValidMaterial(density)
        || !massIsSound(f->GetBody(), f->GetBody()->GetType(), f, nullptr, density))
        return false;
    f->SetDensity(density);
    // Density affects mass, so the body's mass data is recomputed; friction and restitution need
    // no such step.
    f->GetBody()->ResetMassData();
    return true;
}

float Shape_GetDensity(ShapeId id)
{
    b2Fixture *f = fixture(id);
    return f ? f->GetDensity() : 0.0f;
}

bool Shape_SetFriction(ShapeId id, float friction)
{
    b2Fixture *f = fixture(id);
    if (!f || !isValidMaterial(friction))
        return false;
    f->SetFriction(friction);
    return true;
}

float Shape_GetFriction(ShapeId id)
{
    b2Fixture *f = fixture(id);
    return f ? f->GetFriction() : 0.0f;
}

bool Shape_SetRestitution(ShapeId id, float restitution)
{
    b2Fixture *f = fixture(id);
    if (!f || !isValidMaterial(restitution))
        return false;
    f->SetRestitution(restitution);
    return true;
}

float Shape_GetRestitution(ShapeId id)
{
    b2Fixture *f = fixture(id);
    return f ? f->GetRestitution() : 0.0f;
}

JointId RevoluteJoint_Create(WorldId world, const RevoluteJointDef &def)
{
    WorldSlot *w = worldSlot(world);
    b2Body *a = body(def.bodyA);
    b2Body *b = body(def.bodyB);
    // Both bodies must be live, distinct, and belong to the given world.
    if (!w || !a || !b || a == b || def.bodyA.world.index != world.index
        || def.bodyB.world.index != world.index)
        return {};
    if (!finite(def.localAnchorA) || !finite(def.localAnchorB)
        || !isValidLimits(def.lowerAngle, def.upperAngle) || !isValidMaterial(def.maxMotorTorque)
        || !finite(def.motorSpeed))
        return {};
    b2RevoluteJointDef jd;
    jd.bodyA = a;
    jd.bodyB = b;
    jd.localAnchorA = toB2(def.localAnchorA);
    jd.localAnchorB = toB2(def.localAnchorB);
    jd.enableLimit = def.enableLimit;
    jd.lowerAngle = def.lowerAngle;
    jd.upperAngle = def.upperAngle;
    jd.enableMotor = def.enableMotor;
    jd.maxMotorTorque = def.maxMotorTorque;
    jd.motorSpeed = def.motorSpeed;
    b2Joint *j = w->world->CreateJoint(&jd);
    const auto [index, generation] = w->joints.claim(j);
    j->GetUserData().pointer = static_cast<uintptr_t>(index + 1);
    return {world, index, generation};
}

void Joint_Destroy(JointId id)
{
    WorldSlot *w = worldSlot(id.world);
    // Looks the joint up through the slot table directly, so joints of any kind are removed, not
    // only revolute ones.
    b2Joint *j = w ? w->joints.find(id.index, id.generation) : nullptr;
    if (!j)
        return;
    // Zeroed before destruction so that any goodbye for this joint releases nothing; the slot is
    // released explicitly on the next line.
    j->GetUserData().pointer = 0;
    w->world->DestroyJoint(j);
    w->joints.release(id.index);
}

bool Joint_IsValid(JointId id)
{
    return revolute(id) != nullptr;
}

bool RevoluteJoint_SetLimits(JointId id, float lower, float upper)
{
    b2RevoluteJoint *j = revolute(id);
    if (!j || !isValidLimits(lower, upper))
        return false;
    j->SetLimits(lower, upper);
    return true;
}

float RevoluteJoint_GetLowerLimit(JointId id)
{
    b2RevoluteJoint *j = revolute(id);
    return j ? j->GetLowerLimit() : 0.0f;
}

float RevoluteJoint_GetUpperLimit(JointId id)
{
    b2RevoluteJoint *j = revolute(id);
    return j ? j->GetUpperLimit() : 0.0f;
}

void RevoluteJoint_EnableLimit(JointId id, bool enable)
{
    if (b2RevoluteJoint *j = revolute(id))
        j->EnableLimit(enable);
}

bool RevoluteJoint_IsLimitEnabled(JointId id)
{
    b2RevoluteJoint *j = revolute(id);
    return j && j->IsLimitEnabled();
}

bool RevoluteJoint_SetMaxMotorTorque(JointId id, float torque)
{
    b2RevoluteJoint *j = revolute(id);
    if (!j || !isValidMaterial(torque))
        return false;
    j->SetMaxMotorTorque(torque);
    return true;
}

float RevoluteJoint_GetMaxMotorTorque(JointId id)
{
    b2RevoluteJoint *j = revolute(id);
    return j ? j->GetMaxMotorTorque() : 0.0f;
}

void RevoluteJoint_EnableMotor(JointId id, bool enable)
{
    if (b2RevoluteJoint *j = revolute(id))
        j->EnableMotor(enable);
}

bool RevoluteJoint_IsMotorEnabled(JointId id)
{
    b2RevoluteJoint *j = revolute(id);
    return j && j->IsMotorEnabled();
}

bool Joint_SetLocalAnchorA(JointId id, Vec2 anchor)
{
    b2RevoluteJoint *j = revolute(id);
    // The other anchor is kept as it is, and the whole joint is rebuilt under the same id.
    return j && rebuildRevolute(id, anchor, fromB2(j->GetLocalAnchorB()));
}

bool Joint_SetLocalAnchorB(JointId id, Vec2 anchor)
{
    b2RevoluteJoint *j = revolute(id);
    return j && rebuildRevolute(id, fromB2(j->GetLocalAnchorA()), anchor);
}

Vec2 Joint_GetLocalAnchorA(JointId id)
{
    b2RevoluteJoint *j = revolute(id);
    return j ? fromB2(j->GetLocalAnchorA()) : Vec2{};
}

Vec2 Joint_GetLocalAnchorB(JointId id)
{
    b2RevoluteJoint *j = revolute(id);
    return j ? fromB2(j->GetLocalAnchorB()) : Vec2{};
}

} // namespace physics
