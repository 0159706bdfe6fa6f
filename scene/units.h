#pragma once

#include <QPointF>

#include <cmath>
#include <numbers>

// The one place where scene pixels (y down, degrees clockwise) meet Box2D metres (y up,
// radians counter-clockwise). 80 pixels make a metre.
namespace units {

inline constexpr double kMetresPerPixel = 0.0125;
inline constexpr double kPixelsPerMetre = 80.0;
inline constexpr double kGridStep = 20.0;

inline constexpr double toMetres(double pixels)
{
    return pixels * kMetresPerPixel;
}
inline constexpr double toPixels(double metres)
{
    return metres * kPixelsPerMetre;
}

// Points: x keeps its sign, y flips.
inline QPointF toWorld(QPointF scene)
{
    return {scene.x() * kMetresPerPixel, -scene.y() * kMetresPerPixel};
}
inline QPointF toScene(QPointF world)
{
    return {world.x() * kPixelsPerMetre, -world.y() * kPixelsPerMetre};
}

// Body angles: scene degrees clockwise <-> Box2D radians counter-clockwise.
inline double toRadians(double sceneDegrees)
{
    return -sceneDegrees * std::numbers::pi / 180.0;
}
inline double toSceneDegrees(double radians)
{
    return -radians * 180.0 / std::numbers::pi;
}

// Plain conversions without a sign change (joint limits are in Box2D's own sense).
inline double degToRad(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
inline double radToDeg(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

} // namespace units
