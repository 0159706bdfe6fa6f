#pragma once

#include <QString>

#include <memory>

class Scene;

// Reads a scene file for a command or a player: the scene with its script path made absolute
// (a scene file may name its script relative to its own folder). Null with *error when the file
// does not read or names a script that does not exist.
std::unique_ptr<Scene> readSceneFile(const QString &path, QString *error);
