#pragma once

#include "export/sceneexport.h"
#include "export/scenereader.h"

#include <QString>

#include <memory>

class Scene;

// readSceneFile, then the check every export makes of a scene. Null with *error naming the
// stage that refused it ("Reading scene: ..." or "Processing scene: ...").
std::unique_ptr<Scene> readExportableScene(const QString &path, QString *error);
