#pragma once

#include <QString>

class Scene;

// Why the scene cannot be exported as it is, naming the object and the field, or an empty
// string. The inspector keeps every action bound pair ordered, but a scene file may carry a
// minimum above its maximum, with which the environment's action space would fail to build.
QString exportProblem(Scene *scene);
