#pragma once

#include "export/codegen.h"
#include "export/scenemeta.h"

#include <QString>

class Scene;

// The training export of a scene, as the Train button makes it: the module, what the editor
// reads of the scene, and the script as merged.
struct SceneExport
{
    QString module;
    SceneMeta meta;
    ScriptMerge merge;
};

// Runs the training export (script analysis included) and waits for it: the one merge of the
// script that training, the export command and the menu's export share. False with *error,
// naming the stage (and the script's file and line of a script error), when it fails.
bool exportSceneNow(Scene *scene, SceneExport *result, QString *error);
