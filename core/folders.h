#pragma once

#include <QString>

// The program's root folder for an executable living in applicationDir (its parent folder):
// where file dialogs start while no workspace folder is open.
QString rootDirFor(const QString &applicationDir);
