#pragma once

#include "scene/scene.h"

class QActionGroup;
class QToolBar;
class View;

// The editing modes as the main window offers them.
namespace modeactions {

// Adds the five checkable mode actions to group and bar, in mode order, with "Select" checked;
// each action's data is its Scene::Mode as a number.
void addTo(QToolBar *bar, QActionGroup *group);

// Puts the view's scene and the view itself into mode; nothing happens without a view.
void apply(View *view, Scene::Mode mode);

} // namespace modeactions
