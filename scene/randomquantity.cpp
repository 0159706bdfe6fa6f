/*
 * Describes each randomisable quantity in one constant table and answers every lookup by a linear
 * search through it. Each entry gives the quantity's key in the environment, its panel label and
 * the property a new range starts from. Which objects a quantity fits is decided by number bands,
 * not by the table. Numbers below 32 belong to shapes, 32 to 63 to joints, and 64 and up to the
 * world; each band is matched against the kind of the item type. `of` lists quantities in table
 * order, which here is ascending number.
 */
#include "scene/randomquantity.h"

#include "scene/itemtypes.h"

#include <array>

namespace randomquantity {

namespace {

struct Entry
{
    RandomQuantity quantity;
    const char *key;
    const char *label;
    const char *property;
};

// An empty property string marks a quantity with no editor value to start a range from.
constexpr std::array kEntries = {
    Entry{RandomQuantity::Density, "density", "Density (kg/m²)", "density"},
    Entry{RandomQuantity::Friction, "friction", "Friction", "friction"},
    Entry{RandomQuantity::Restitution, "restitution", "Restitution", "restitution"},
    Entry{RandomQuantity::LinearDamping, "linear_damping", "Linear damping", "linDamp"},
    Entry{RandomQuantity::AngularDamping, "angular_damping", "Angular damping", "angDamp"},
    Entry{RandomQuantity::PositionX, "x", "Start x (m)", "posX"},
    Entry{RandomQuantity::PositionY, "y", "Start y (m)", "posY"},
    Entry{RandomQuantity::Angle, "angle", "Start angle (°)", "angle"},
    Entry{RandomQuantity::VelocityX, "velocity_x", "Start velocity x (m/s)", ""},
    Entry{RandomQuantity::VelocityY, "velocity_y", "Start velocity y (m/s)", ""},
    Entry{RandomQuantity::AngularVelocity, "angular_velocity", "Start angular velocity (rad/s)",
          ""},
    Entry{RandomQuantity::MaxMotorTorque, "max_motor_torque", "Max motor torque (N·m)",
          "maxMotorTorque"},
    Entry{RandomQuantity::MaxMotorSpeed, "max_motor_speed", "Motor speed limit (rad/s)", ""},
    Entry{RandomQuantity::GravityX, "gravity_x", "Gravity x (m/s²)", "gravityX"},
    Entry{RandomQuantity::GravityY, "gravity_y", "Gravity y (m/s²)", "gravityY"},
};

// Returns null for any number without an entry, such as 12, which falls in the shape band but is
// not listed.
const Entry *find(RandomQuantity quantity)
{
    for (const Entry &entry : kEntries) {
        if (entry.quantity == quantity)
            return &entry;
    }
    return nullptr;
}

// Kinds are 0 for shapes, 1 for joints and 2 for the world settings. Any other type gets -1, which
// no quantity's kind equals.
int kindOf(int itemType)
{
    if (ItemType::isShape(itemType))
        return 0;
    if (itemType == ItemType::Joint)
        return 1;
    return itemType == ItemType::SceneObject ? 2 : -1;
}

int kindOf(RandomQuantity quantity)
{
    const auto value = quint8(quantity);
    // The bands are tested from the top. For 33, the test ≥ 64 fails and ≥ 32 holds, giving 1; for
    // 6 both fail, giving 0.
    return value >= quint8(RandomQuantity::GravityX)         ? 2
           : value >= quint8(RandomQuantity::MaxMotorTorque) ? 1
                                                             : 0;
}

} // namespace

QList<RandomQuantity> of(int itemType)
{
    QList<RandomQuantity> quantities;
    for (const Entry &entry : kEntries) {
        if (appliesTo(entry.quantity, itemType))
            quantities.append(entry.quantity);
    }
    return quantities;
}

bool appliesTo(RandomQuantity quantity, int itemType)
{
    // The table check comes first, so an unlisted number never applies even when its band matches
    // the item.
    return find(quantity) && kindOf(quantity) == kindOf(itemType);
}

bool isKnown(quint8 value)
{
    // Any byte can be cast to the enum because its underlying type is quint8. Only table entries
    // count: 0 and 12 are unknown.
    return find(RandomQuantity(value)) != nullptr;
}

QString key(RandomQuantity quantity)
{
    const Entry *entry = find(quantity);
    return entry ? QString::fromLatin1(entry->key) : QString();
}

QString label(RandomQuantity quantity)
{
    const Entry *entry = find(quantity);
    // Labels are decoded as UTF-8 because they contain characters such as ° and ².
    return entry ? QString::fromUtf8(entry->label) : QString();
}

QByteArray property(RandomQuantity quantity)
{
    const Entry *entry = find(quantity);
    // An entry with an empty property gives an empty byte array, the same result as an unknown
    // quantity.
    return entry ? QByteArray(entry->property) : QByteArray();
}

} // namespace randomquantity
