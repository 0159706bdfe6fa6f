#pragma once

#include <QString>

// Start folder of every file dialog: the folder above the one holding the executable.
extern QString rootDir;
// The workspace folder open in the explorer, empty while none is open.
extern QString workspaceDir;

// The root folder for an executable living in applicationDir (its parent folder).
QString rootDirFor(const QString &applicationDir);
