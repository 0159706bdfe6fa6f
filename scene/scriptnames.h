#pragma once

#include <QString>

// Object names become attribute names of the user's environment object in the generated
// Python. A name that is a Python keyword, or that the generated code already uses for its own
// attributes and methods, would break that code, so such names are not available for objects.
bool isReservedScriptName(const QString &name);
