#pragma once

class QActionGroup;
class QToolBar;
class View;

// The editing modes as the main window offers them.
namespace modeactions {

enum Mode : int { Select = 0, CreateRect = 1, CreatePolygon = 2, CreateCircle = 3, CreateJoint = 4 };

// Adds the five checkable mode actions to group and bar, in mode order, with "Select" checked;
// each action's data is its mode number.
void addTo(QToolBar *bar, QActionGroup *group);

// Puts the view's scene and the view itself into mode; nothing happens without a view.
void apply(View *view, int mode);

} // namespace modeactions
