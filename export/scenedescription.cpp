/*
 * Turns a scene into the JSON of its environment and the Python fragments the generated code is
 * built from. Describer first pushes every described body and joint into Box2D, then makes one
 * walk in a fixed order: observation bounds, action bounds, the world, the bodies, the joints, and
 * the randomised entries. Alongside the JSON it fills SceneDescription with member declarations,
 * per-object lines of observed bindings, locals and values, the actuated bindings and action code,
 * and the recorded fragments. The order of the bounds entries is the order of the values in the
 * generated observation and action arrays, so each walk must visit objects in the order
 * describedObjects sets.
 */
#include "export/scenedescription.h"

#include "export/jsontextwriter.h"
#include "export/polygonpieces.h"
#include "export/randomisedentries.h"
#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/physics.h"
#include "scene/polygonshape.h"
#include "scene/proxyobject.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/units.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString kPi = QStringLiteral("3.141592653589793");

// Accumulates the JSON and the code fragments of one walk over the scene.
class Describer
{
public:
    // The object list is fixed at construction; a Describer is meant for one run().
    explicit Describer(Scene *scene)
        : m_scene(scene)
        , m_objects(describedObjects(scene))
    {}

    SceneDescription run();

private:
    void writeObservations();
    void writeBodyObservations(const Shape *body);
    void writeJointObservations(const Joint *joint);
    void observe(const QString &binding, const QString &local, const QStringList &values);
    void endObserved();
    void writeScalarBounds(const QVariant &low, const QVariant &high);
    void writeActions();
    void act(float low, float high);
    void actuate(const QString &bindings, const QString &locals);
    QString mapped(float low, float high) const;
    void writeWorld();
    void writeBody(Shape *body);
    void writeFixture(Shape *body);
    void writeJoint(Joint *joint);

    Scene *m_scene;
    DescribedObjects m_objects;
    JsonTextWriter m_writer;
    // Collects everything run() returns; run() adds the JSON text last.
    SceneDescription m_result;
    // The current object's parts of the observed lines.
    QStringList m_bindings;
    QStringList m_locals;
    QStringList m_values;
    // The index of the next action value; mapped() reads it and act() advances it.
    quint64 m_actionCount = 0;
};

// A Python float literal that reads back as `value`.
QString pythonFloat(double value)
{
    // Infinities and NaN have no literal form in Python, so they become float("inf"),
    // float("-inf") or float("nan").
    if (!std::isfinite(value))
        return QStringLiteral("float(\"%1\")")
            .arg(std::isnan(value) ? "nan"
                 : value > 0       ? "inf"
                                   : "-inf");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Shortest round-trip text has no point for whole numbers: 2 gives "2", which would be a
    // Python int, so it becomes "2.0". "1e+20" is left as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString member(const SceneObject *obj, const QString &suffix)
{
    // For example, a body named pole with suffix ": b2Body = None" gives "self.ue.pole: b2Body =
    // None".
    return QStringLiteral("self.ue.") + obj->name() + suffix;
}

// Points in the order that has a positive signed area in pixels (clockwise on screen).
QPolygonF oriented(QPolygonF points)
{
    // Shoelace sum, twice the signed area. A zero sum also reverses the points, so a degenerate
    // outline is written reversed.
    double sum = 0.0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF &a = points[i];
        const QPointF &b = points[(i + 1) % points.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    if (sum <= 0.0)
        std::reverse(points.begin(), points.end());
    return points;
}

SceneDescription Describer::run()
{
    // Everything is pushed into Box2D before anything is read from it: the joint limits, for
    // one, are edited in the item and read back for the observation bounds.
    for (Shape *body : std::as_const(m_objects.bodies))
        body->syncToWorld();
    for (Joint *joint : std::as_const(m_objects.joints))
        joint->syncToWorld();

    // num_actions follows writeActions because the count is known only once every action has been
    // numbered.
    m_writer.beginObject();
    writeObservations();
    writeActions();
    m_writer.writeValue(QStringLiteral("num_actions"), QVariant::fromValue(m_actionCount));
    writeWorld();
    m_writer.beginArray(QStringLiteral("bodies"));
    for (Shape *body : std::as_const(m_objects.bodies))
        writeBody(body);
    m_writer.end();
    m_writer.beginArray(QStringLiteral("joints"));
    for (Joint *joint : std::as_const(m_objects.joints))
        writeJoint(joint);
    m_writer.end();
    // Written only when there is something to draw, so that other scenes export as they did.
    const QList<RandomisedEntry> randomised = randomisedEntries(m_scene, m_objects);
    // Scenes without randomised ranges get no "randomised" key at all.
    if (!randomised.isEmpty()) {
        writeRandomised(m_writer, randomised);
        m_result.randomised = true;
    }
    m_writer.end();

    m_result.json = m_writer.text();
    return m_result;
}

void Describer::writeObservations()
{
    m_writer.beginArray(QStringLiteral("obs"));
    for (const Shape *body : std::as_const(m_objects.bodies)) {
        // Static bodies observe nothing, but endObserved still runs for them; with nothing pending
        // it adds no line.
        if (body->enableDynamic())
            writeBodyObservations(body);
        endObserved();
    }
    for (const Joint *joint : std::as_const(m_objects.joints)) {
        writeJointObservations(joint);
        endObserved();
    }
    m_writer.end();
}

// Every local name ends in one of a few suffixes, none the end of another, so no two objects'
// names can clash and no local can be a keyword.
void Describer::observe(const QString &binding, const QString &local, const QStringList &values)
{
    // Each fragment carries its own trailing comma, so a joined line is a valid Python sequence of
    // items.
    m_bindings.append(binding + QLatin1Char(','));
    m_locals.append(local + QLatin1Char(','));
    for (const QString &value : values)
        m_values.append(value.arg(local) + QLatin1Char(','));
}

void Describer::endObserved()
{
    // An object with nothing observed adds no line, so the three observed lists stay the same
    // length.
    if (m_bindings.isEmpty())
        return;
    m_result.observedBindings.append(m_bindings.join(QLatin1Char(' ')));
    m_result.observedLocals.append(m_locals.join(QLatin1Char(' ')));
    m_result.observedValues.append(m_values.join(QLatin1Char(' ')));
    m_bindings.clear();
    m_locals.clear();
    m_values.clear();
}

void Describer::writeScalarBounds(const QVariant &low, const QVariant &high)
{
    m_writer.beginInlineArray();
    m_writer.writeValue(low);
    m_writer.writeValue(high);
    m_writer.end();
}

void Describer::writeBodyObservations(const Shape *body)
{
    // Positions are bounded by the scene rectangle in world units. The bottom-left corner is used
    // as the minimum and the top-right as the maximum.
    const QRectF rect = m_scene->sceneRect();
    const QPointF min = units::toWorld(rect.bottomLeft());
    const QPointF max = units::toWorld(rect.topRight());
    const QString ue = QStringLiteral("ue.") + body->name();
    const QString position = body->name() + QStringLiteral("_position");
    const QString x = QStringLiteral("_x(%1)");
    const QString y = QStringLiteral("_y(%1)");

    if (body->obsPosX() && body->obsPosY()) {
        // When both axes are observed, one bounds entry holds the pair of minima and the pair of
        // maxima, while the code yields two values.
        m_writer.beginInlineArray();
        m_writer.writePair(min.x(), min.y());
        m_writer.writePair(max.x(), max.y());
        m_writer.end();
        observe(QStringLiteral("_view(%1.position)").arg(ue), position, {x, y});
    } else if (body->obsPosX()) {
        writeScalarBounds(min.x(), max.x());
        observe(QStringLiteral("_view(%1.position)").arg(ue), position, {x});
    } else if (body->obsPosY()) {
        writeScalarBounds(min.y(), max.y());
        observe(QStringLiteral("_view(%1.position)").arg(ue), position, {y});
    }

    if (body->obsAngle()) {
        // A Box2D body angle is not wrapped, so values can fall outside these bounds.
        writeScalarBounds(-std::numbers::pi, std::numbers::pi);
        observe(QStringLiteral("_reader(%1, \"angle\")").arg(ue),
                body->name() + QStringLiteral("_angle"), {QStringLiteral("%1()")});
    }

    const QString velocity = body->name() + QStringLiteral("_velocity");
    if (body->obsLinVelX() && body->obsLinVelY()) {
        m_writer.beginInlineArray();
        // Fixed velocity bounds of ±100 in each axis.
        m_writer.writePair(-100.0, -100.0);
        m_writer.writePair(100.0, 100.0);
        m_writer.end();
        observe(QStringLiteral("_view(%1.linearVelocity)").arg(ue), velocity, {x, y});
    } else if (body->obsLinVelX()) {
        writeScalarBounds(-100.0, 100.0);
        observe(QStringLiteral("_view(%1.linearVelocity)").arg(ue), velocity, {x});
    } else if (body->obsLinVelY()) {
        writeScalarBounds(-100.0, 100.0);
        observe(QStringLiteral("_view(%1.linearVelocity)").arg(ue), velocity, {y});
    }

    if (body->obsAngVel()) {
        writeScalarBounds(-100.0f, 100.0f);
        observe(QStringLiteral("_reader(%1, \"angularVelocity\")").arg(ue),
                body->name() + QStringLiteral("_spin"), {QStringLiteral("%1()")});
    }
}

void Describer::writeJointObservations(const Joint *joint)
{
    if (joint->obsAngle()) {
        const physics::JointId id = joint->jointId();
        // The limits are read from Box2D, which is why run() syncs joints first.
        if (physics::RevoluteJoint_IsLimitEnabled(id))
            writeScalarBounds(double(physics::RevoluteJoint_GetLowerLimit(id)),
                              double(physics::RevoluteJoint_GetUpperLimit(id)));
        else
            writeScalarBounds(-std::numbers::pi, std::numbers::pi);
        observe(QStringLiteral("_reader(ue.%1, \"angle\")").arg(joint->name()),
                joint->name() + QStringLiteral("_angle"), {QStringLiteral("%1()")});
    }
    if (joint->obsSpeed()) {
        // Five times the motor speed bounds, so a driven joint stays inside them.
        writeScalarBounds(5.0f * joint->actMinMotorSpeed(), 5.0f * joint->actMaxMotorSpeed());
        observe(QStringLiteral("_reader(ue.%1, \"speed\")").arg(joint->name()),
                joint->name() + QStringLiteral("_speed"), {QStringLiteral("%1()")});
    }
}

void Describer::writeActions()
{
    const QString push = QStringLiteral("%1_push((%2, %3), True)");
    m_writer.beginObject(QStringLiteral("envmeta"));
    m_writer.beginArray(QStringLiteral("act_bounds"));
    for (const Shape *body : std::as_const(m_objects.bodies)) {
        const QString n = body->name();
        // One binding per body covers both force axes: the force call plus an angle reader shared
        // by the X and Y action lines.
        if (body->actForceX() || body->actForceY())
            actuate(QStringLiteral("ue.%1.ApplyForceToCenter, _reader(ue.%1, \"angle\"),").arg(n),
                    QStringLiteral("%1_push, %1_angle,").arg(n));
        if (body->actTorque())
            actuate(QStringLiteral("ue.%1.ApplyTorque,").arg(n),
                    QStringLiteral("%1_twist,").arg(n));
        // Forces are given in the body's own axes and turned with its angle.
        if (body->actForceX()) {
            m_result.actionCode << QStringLiteral("# %1: force along its own x axis").arg(n)
                                << QStringLiteral("force = ")
                                       + mapped(body->actMinForceX(), body->actMaxForceX())
                                << QStringLiteral("angle = %1_angle()").arg(n)
                                << push.arg(n, QStringLiteral("force * _cos(angle)"),
                                            QStringLiteral("force * _sin(angle)"));
            // act() comes after mapped() has taken the current index, so a[i] and the i-th
            // act_bounds entry describe the same action.
            act(body->actMinForceX(), body->actMaxForceX());
        }
        if (body->actForceY()) {
            m_result.actionCode << QStringLiteral("# %1: force along its own y axis").arg(n)
                                << QStringLiteral("force = ")
                                       + mapped(body->actMinForceY(), body->actMaxForceY())
                                << QStringLiteral("angle = %1_angle()").arg(n)
                                << push.arg(n, QStringLiteral("-force * _sin(angle)"),
                                            QStringLiteral("force * _cos(angle)"));
            act(body->actMinForceY(), body->actMaxForceY());
        }
        if (body->actTorque()) {
            m_result.actionCode << QStringLiteral("# %1: torque").arg(n)
                                << QStringLiteral("%1_twist(%2, True)")
                                       .arg(n, mapped(body->actMinTorque(), body->actMaxTorque()));
            act(body->actMinTorque(), body->actMaxTorque());
        }
    }
    for (const Joint *joint : std::as_const(m_objects.joints)) {
        if (joint->actMotorSpeed()) {
            const QString n = joint->name();
            const QString speed = mapped(joint->actMinMotorSpeed(), joint->actMaxMotorSpeed());
            m_result.actionCode << QStringLiteral("# %1: motor speed").arg(n);
            // A randomised maximum motor speed is bound as _speed_limit, and the mapped speed is
            // clamped to ± that limit before it is written.
            if (joint->ranges().range(RandomQuantity::MaxMotorSpeed)) {
                // A drawn speed limit caps what the action asks of the motor; it is bound at
                // every reset and compared inline, which costs a step next to nothing.
                actuate(QStringLiteral("_writer(ue.%1, \"motorSpeed\"), "
                                       "self._motor_limits[\"%1\"],")
                            .arg(n),
                        QStringLiteral("%1_motor_speed, %1_speed_limit,").arg(n));
                m_result.actionCode
                    << QStringLiteral("speed = ") + speed
                    << QStringLiteral("%1_motor_speed(-%1_speed_limit if speed < -%1_speed_limit "
                                      "else %1_speed_limit if speed > %1_speed_limit else speed)")
                           .arg(n);
            } else {
                actuate(QStringLiteral("_writer(ue.%1, \"motorSpeed\"),").arg(n),
                        QStringLiteral("%1_motor_speed,").arg(n));
                m_result.actionCode << QStringLiteral("%1_motor_speed(%2)").arg(n, speed);
            }
            act(joint->actMinMotorSpeed(), joint->actMaxMotorSpeed());
        }
    }
    m_writer.end();
    // Closes act_bounds, then envmeta.
    m_writer.end();
}

void Describer::actuate(const QString &bindings, const QString &locals)
{
    m_result.actuatedBindings.append(bindings);
    m_result.actuatedLocals.append(locals);
}

// The expression mapping the next action value from [-1, 1] onto [low, high]. The bounds are the
// numbers the scene JSON holds, read back as doubles; low + (high - low) / 2 * (v + 1) gives the
// same double as low + (high - low) * (v + 1) / 2, halving being exact.
QString Describer::mapped(float low, float high) const
{
    const double lo = JsonTextWriter::valueText(low).toDouble();
    const double hi = JsonTextWriter::valueText(high).toDouble();
    // For low -2 and high 6 at index 0, this gives "-2.0 + 4.0 * (a[0] + 1.0)": an action of -1
    // maps to -2 and an action of 1 maps to 6.
    return QStringLiteral("%1 + %2 * (a[%3] + 1.0)")
        .arg(pythonFloat(lo), pythonFloat((hi - lo) * 0.5))
        .arg(m_actionCount);
}

void Describer::act(float low, float high)
{
    writeScalarBounds(low, high);
    ++m_actionCount;
}

void Describer::writeWorld()
{
    const ProxyObject *proxy = m_scene->proxy();
    m_writer.beginObject(QStringLiteral("world"));
    m_writer.beginInlineArray(QStringLiteral("gravity"));
    m_writer.writeValue(proxy->gravityX());
    m_writer.writeValue(proxy->gravityY());
    m_writer.end();
    m_writer.writeValue(QStringLiteral("gloLinDamp"), proxy->gloLinDamp());
    m_writer.writeValue(QStringLiteral("gloAngDamp"), proxy->gloAngDamp());
    m_writer.writeValue(QStringLiteral("doSleep"), proxy->doSleep());
    m_writer.writeValue(QStringLiteral("timeStep"), proxy->timeStep());
    m_writer.writeValue(QStringLiteral("velIters"), proxy->velIters());
    m_writer.writeValue(QStringLiteral("posIters"), proxy->posIters());
    // Written as a boolean: true only when subStep() is exactly 1.
    m_writer.writeValue(QStringLiteral("subStep"), proxy->subStep() == 1);
    m_writer.end();
}

void Describer::writeBody(Shape *body)
{
    const physics::BodyId id = body->bodyId();
    m_writer.beginObject();

    m_writer.beginObject(QStringLiteral("meta"));
    // The shape code is the item type's offset from RectShape, so a rectangle is 0.
    m_writer.writeValue(QStringLiteral("shape"), body->type() - ItemType::RectShape);
    m_writer.writeString(QStringLiteral("name"), body->name());
    const bool dynamic = physics::Body_GetType(id) == physics::BodyType::Dynamic;
    // Any Box2D type other than dynamic is written as "static".
    m_writer.writeString(QStringLiteral("type"),
                         dynamic ? QStringLiteral("dynamic") : QStringLiteral("static"));
    m_writer.end();

    m_writer.beginObject(QStringLiteral("data"));
    m_writer.beginObject(QStringLiteral("body"));
    const physics::Vec2 position = physics::Body_GetPosition(id);
    m_writer.writePair(QStringLiteral("position"), position.x, position.y);
    // The y flip turns an unrotated body's angle into -0; it is written as 0.
    m_writer.writeValue(QStringLiteral("angle"), physics::Body_GetAngle(id) + 0.0f);
    // The world's damping applies to every body, and a body's own damping adds to it.
    m_writer.writeValue(QStringLiteral("linearDamping"),
                        m_scene->proxy()->gloLinDamp() + body->linDamp());
    m_writer.writeValue(QStringLiteral("angularDamping"),
                        m_scene->proxy()->gloAngDamp() + body->angDamp());
    m_writer.end();
    writeFixture(body);
    m_writer.end();

    m_writer.end();
    m_result.declarations.append(member(body, QStringLiteral(": b2Body = None")));
    if (dynamic) {
        // Only dynamic bodies are recorded. Each adds six values: position x and y, angle,
        // velocity x and y, and spin.
        m_result.recordedBindings.append(
            QStringLiteral("_view(ue.%1.position), _reader(ue.%1, \"angle\"), "
                           "_view(ue.%1.linearVelocity), _reader(ue.%1, \"angularVelocity\"),")
                .arg(body->name()));
        m_result.recordedLocals.append(
            QStringLiteral("%1_position, %1_angle, %1_velocity, %1_spin,").arg(body->name()));
        m_result.recordedValues.append(
            QStringLiteral("_x(%1_position), _y(%1_position), %1_angle(), _x(%1_velocity), "
                           "_y(%1_velocity), %1_spin(),")
                .arg(body->name()));
    }
}

void Describer::writeFixture(Shape *body)
{
    // The extent of the item's own rectangle gives the rectangle's half sizes and the circle's
    // radius, using its width.
    const QPointF extent = body->bottomRight() - body->topLeft();
    const auto *polygon = qobject_cast<const PolygonShape *>(body);

    m_writer.beginObject(QStringLiteral("fixture"));
    if (body->type() == ItemType::RectShape) {
        m_writer.writePair(QStringLiteral("box"), units::toMetres(extent.x() * 0.5),
                           units::toMetres(extent.y() * 0.5));
    } else if (polygon) {
        m_writer.beginArray(QStringLiteral("vertices"));
        // Box2D gets only valid convex pieces. orig_vertices keeps the whole outline in the same
        // orientation and the same y flip.
        for (const QPolygonF &piece : polygonPieces(polygon->polygon())) {
            m_writer.beginArray();
            for (const QPointF &p : oriented(piece))
                m_writer.writePair(units::toMetres(p.x()), -units::toMetres(p.y()));
            m_writer.end();
        }
        m_writer.end();
        m_writer.beginArray(QStringLiteral("orig_vertices"));
        for (const QPointF &p : oriented(polygon->polygon()))
            m_writer.writePair(units::toMetres(p.x()), -units::toMetres(p.y()));
        m_writer.end();
        // For polygons the material values nest in a "physics" object, which the end() below
        // closes. Rectangles and circles write them directly in the fixture.
        m_writer.beginObject(QStringLiteral("physics"));
    } else {
        m_writer.writeValue(QStringLiteral("radius"), float(units::toMetres(extent.x() * 0.5)));
    }

    const physics::ShapeId shape = body->shapeId();
    m_writer.writeValue(QStringLiteral("friction"), physics::Shape_GetFriction(shape));
    m_writer.writeValue(QStringLiteral("density"), physics::Shape_GetDensity(shape));
    m_writer.writeValue(QStringLiteral("restitution"), physics::Shape_GetRestitution(shape));
    if (polygon)
        m_writer.end();
    m_writer.end();
}

void Describer::writeJoint(Joint *joint)
{
    const physics::JointId id = joint->jointId();
    m_writer.beginObject();
    m_writer.beginObject(QStringLiteral("meta"));
    m_writer.writeString(QStringLiteral("name"), joint->name());
    m_writer.writeString(QStringLiteral("bodyA"), joint->parentBody()->name());
    m_writer.writeString(QStringLiteral("bodyB"), joint->childBody()->name());
    m_writer.end();

    m_writer.beginObject(QStringLiteral("data"));
    const QPointF anchor = units::toWorld(joint->scenePos());
    m_writer.writePair(QStringLiteral("anchor"), anchor.x(), anchor.y());
    m_writer.writeValue(QStringLiteral("lowerAngle"), physics::RevoluteJoint_GetLowerLimit(id));
    m_writer.writeValue(QStringLiteral("upperAngle"), physics::RevoluteJoint_GetUpperLimit(id));
    m_writer.writeValue(QStringLiteral("enableLimit"), physics::RevoluteJoint_IsLimitEnabled(id));
    m_writer.writeValue(QStringLiteral("maxMotorTorque"),
                        physics::RevoluteJoint_GetMaxMotorTorque(id));
    m_writer.writeValue(QStringLiteral("enableMotor"), physics::RevoluteJoint_IsMotorEnabled(id));
    m_writer.end();
    m_writer.end();
    m_result.declarations.append(member(joint, QStringLiteral(": b2RevoluteJoint = None")));
    const QString n = joint->name();
    m_result.recordedBindings.append(
        QStringLiteral(
            "_reader(ue.%1, \"anchorA\"), _reader(ue.%1, \"angle\"), _reader(ue.%1, \"speed\"),")
            .arg(n));
    m_result.recordedLocals.append(QStringLiteral("%1_anchor, %1_angle, %1_speed,").arg(n));
    // The anchor is read once into a local, so its .x and .y come from the same vector.
    m_result.recordedAnchors.append(QStringLiteral("%1_anchor_a = %1_anchor()").arg(n));
    // Each joint records four values: anchor x and y, angle and speed.
    m_result.recordedValues.append(
        QStringLiteral("%1_anchor_a.x, %1_anchor_a.y, %1_angle(), %1_speed(),").arg(n));
}

} // namespace

DescribedObjects describedObjects(Scene *scene)
{
    QList<SceneObject *> objects = scene->sceneObjects();
    // Sorting by id gives a stable order for bounds, actions, records and randomised entries,
    // whatever order the scene returns.
    std::sort(objects.begin(), objects.end(),
              [](const SceneObject *a, const SceneObject *b) { return a->id() < b->id(); });
    DescribedObjects described;
    for (SceneObject *obj : std::as_const(objects)) {
        if (Shape *body = asShape(obj)) {
            described.bodies.append(body);
        } else if (obj->type() == ItemType::Joint) {
            auto *joint = static_cast<Joint *>(obj);
            // Joints missing a body or lacking a valid Box2D joint are left out everywhere,
            // including as randomised pivots. Items that are neither shapes nor joints are
            // skipped.
            if (joint->hasBothBodies() && physics::Joint_IsValid(joint->jointId()))
                described.joints.append(joint);
        }
    }
    return described;
}

SceneDescription describeScene(Scene *scene)
{
    // A new Describer per call, so nothing carries over between exports.
    return Describer(scene).run();
}
