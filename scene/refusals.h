#pragma once

#include <QString>

// The few words a property panel shows beside a number field whose value an object refuses.
// Each returns an empty string when the value is taken. Values are compared as the float the
// property stores.
namespace refusals {

inline QString number(float value)
{
    return QString::number(double(value), 'g', 6);
}

inline QString aboveZero(double value)
{
    return float(value) > 0.0f ? QString() : QStringLiteral("must be greater than 0");
}

inline QString notNegative(double value)
{
    return float(value) >= 0.0f ? QString() : QStringLiteral("must not be negative");
}

// A lower bound may not pass the upper one, named `what`.
inline QString notAbove(double value, float upper, const QString &what)
{
    return float(value) <= upper
               ? QString()
               : QStringLiteral("must not exceed the %1 (%2)").arg(what, number(upper));
}

inline QString notBelow(double value, float lower, const QString &what)
{
    return float(value) >= lower
               ? QString()
               : QStringLiteral("must not be below the %1 (%2)").arg(what, number(lower));
}

} // namespace refusals
