#pragma once

#include <QString>

// The interpreter a command runs: the one named with --python, or else the first one found as
// the editor finds them.
namespace pythonchoice {

struct Choice
{
    QString path;
    // The version of an interpreter found; empty for one named.
    QString foundVersion;
};

// False with *error ("Finding Python: ...") when none is found or the one named cannot run.
bool choose(const QString &named, Choice *choice, QString *error);

} // namespace pythonchoice
