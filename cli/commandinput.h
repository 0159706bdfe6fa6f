#pragma once

#include "export/sceneexport.h"

#include <QString>

#include <memory>

class Scene;

// Reads a scene file for a command: the scene with its script path made absolute (a scene file
// may name its script relative to its own folder). Null with *error when the file does not read
// or names a script that does not exist.
std::unique_ptr<Scene> readSceneFile(const QString &path, QString *error);

// readSceneFile, then the check every export makes of a scene. Null with *error naming the
// stage that refused it ("Reading scene: ..." or "Processing scene: ...").
std::unique_ptr<Scene> readExportableScene(const QString &path, QString *error);
