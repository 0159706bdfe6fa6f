#pragma once

#include <QString>

class QDoubleValidator;
class QObject;

namespace inspector {

// Text shown by a number field: the value in fixed notation with at most `decimals` decimals,
// trailing zeros dropped but, with pointAlways, always with a decimal point ("3" -> "3.0"),
// independent of the system locale. Text that is not a finite number comes back unchanged.
QString formatNumber(const QString &text, int decimals = 5, bool pointAlways = true);

// The validator of a number field: plain notation, "." as the decimal point whatever the
// system locale (like the stored text), at most `decimals` decimals; owned by parent.
QDoubleValidator *numberValidator(int decimals, QObject *parent);

} // namespace inspector
