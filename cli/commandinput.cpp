/*
 * Reads a scene and refuses it unless exports can take it, putting the failing stage in front of
 * *error so callers can print it as it is.
 */
#include "cli/commandinput.h"

#include "export/exportcheck.h"
#include "scene/scene.h"

std::unique_ptr<Scene> readExportableScene(const QString &path, QString *error)
{
    std::unique_ptr<Scene> scene = readSceneFile(path, error);
    if (!scene) {
        *error = QStringLiteral("Reading scene: ") + *error;
        return nullptr;
    }
    if (const QString problem = exportProblem(scene.get()); !problem.isEmpty()) {
        *error = QStringLiteral("Processing scene: ") + problem;
        return nullptr;
    }
    return scene;
}
