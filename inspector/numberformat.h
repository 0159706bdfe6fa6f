#pragma once

#include <QString>

namespace inspector {

// Text shown by a number field: the value in fixed notation with at most `decimals` decimals,
// trailing zeros dropped but, with pointAlways, always with a decimal point ("3" -> "3.0"),
// independent of the system locale. Text that is not a finite number comes back unchanged.
QString formatNumber(const QString &text, int decimals = 5, bool pointAlways = true);

} // namespace inspector
