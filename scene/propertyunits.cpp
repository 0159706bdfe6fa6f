/*
 * Maps a property name to the unit text shown beside its value, by a linear search through a fixed
 * table of name and unit pairs. Names must match exactly. An unknown name gives an empty string.
 */
#include "scene/propertyunits.h"

#include <array>
#include <utility>

namespace propertyunits {

// The table is built once, on the first call, and every later lookup walks it from the start.
QString of(QByteArrayView property)
{
    // Angles are the editor's degrees; Box2D's radians appear only in speeds.
    static const std::array<std::pair<QByteArrayView, const char16_t *>, 24> kUnits = {{
        {"posX", u"m"},
        {"posY", u"m"},
        {"pWidth", u"m"},
        {"pHeight", u"m"},
        {"radius", u"m"},
        {"angle", u"°"},
        {"lowerAngle", u"°"},
        {"upperAngle", u"°"},
        {"density", u"kg/m²"},
        {"linDamp", u"1/s"},
        {"angDamp", u"1/s"},
        {"gloLinDamp", u"1/s"},
        {"gloAngDamp", u"1/s"},
        {"gravityX", u"m/s²"},
        {"gravityY", u"m/s²"},
        {"actMinForceX", u"N"},
        {"actMaxForceX", u"N"},
        {"actMinForceY", u"N"},
        {"actMaxForceY", u"N"},
        {"actMinTorque", u"N·m"},
        {"actMaxTorque", u"N·m"},
        {"maxMotorTorque", u"N·m"},
        {"actMinMotorSpeed", u"rad/s"},
        {"actMaxMotorSpeed", u"rad/s"},
    }};
    for (const auto &[name, unit] : kUnits) {
        if (name == property)
            return QString::fromUtf16(unit);
    }
    // An empty string means the property has no unit.
    return {};
}

} // namespace propertyunits
