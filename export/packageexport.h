#pragma once

#include "export/codegen.h"

#include <QString>

class QWidget;
class Scene;

// Settings of the package export, kept between exports by whoever offers the command. The
// class name is the environment class's own.
struct ExportSettings
{
    QString dir;
    QString name = QStringLiteral("untitled");
    QString className = QStringLiteral("Untitled");
};

// Writes the scene's Python package under rootDir: <name>.py (the top-level module),
// base/<name>.py (the environment module), assets/<name>.json (the scene) and, with a script,
// a copy of the script in assets/ that the package's tracebacks name. The script is merged as
// training merges it, its analysis waited for. Returns the top-level module's path, or an empty
// string with the message in *error when the scene or its script cannot be exported as they are
// or the base or assets folder cannot be created (nothing is written then), or when a file
// cannot be written (the other files are still written).
QString exportScenePackage(Scene *scene, const QString &rootDir, const QString &fileName,
                           const QString &className, QString *error = nullptr);
// The same with the script as an earlier training export (exportSceneNow) merged it.
QString exportScenePackage(Scene *scene, const QString &rootDir, const QString &fileName,
                           const QString &className, const ScriptMerge &merge, QString *error);

// The whole export command: asks for the settings with the export dialog over window (whose
// folder chooser starts in browseDir), stores
// the accepted texts into settings (even when a later step fails), writes the package and
// reports a failure with a warning box, a success with a confirmation. Returns the top-level
// module's path, or an empty string when cancelled or failed.
QString exportSceneInteractive(Scene *scene, QWidget *window, ExportSettings &settings,
                               const QString &browseDir);
