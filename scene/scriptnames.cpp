#include "scene/scriptnames.h"

#include <QSet>

bool isReservedScriptName(const QString &name)
{
    static const QSet<QString> reserved = {
        // Python keywords (soft keywords are fine as attribute names).
        "False",
        "None",
        "True",
        "and",
        "as",
        "assert",
        "async",
        "await",
        "break",
        "class",
        "continue",
        "def",
        "del",
        "elif",
        "else",
        "except",
        "finally",
        "for",
        "from",
        "global",
        "if",
        "import",
        "in",
        "is",
        "lambda",
        "nonlocal",
        "not",
        "or",
        "pass",
        "raise",
        "return",
        "try",
        "while",
        "with",
        "yield",
        // What the generated environment keeps on the user's environment object.
        "world",
        "init",
        "reset",
        "step",
        "get_observation",
        "user_obs_space",
        "user_act_space",
    };
    return reserved.contains(name);
}
