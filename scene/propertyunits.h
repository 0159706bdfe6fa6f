#pragma once

#include <QByteArrayView>
#include <QString>

// The unit a number property of the scene's objects is shown in ("m", "°", "N·m"...); empty for
// pure numbers (friction, restitution, counts) and properties it does not know.
namespace propertyunits {

QString of(QByteArrayView property);

} // namespace propertyunits
