#pragma once

class QMenu;
class Scene;

// The menu of a scene's empty space in Select mode: selection, undo and redo, and paste. The
// caller owns the menu.
QMenu *createSceneContextMenu(Scene *scene);
