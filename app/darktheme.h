#pragma once

class QApplication;

// Gives the widgets that the style sheet does not reach (dialogs, message boxes, file
// choosers) the same dark look with the blue accent.
void applyDarkPalette(QApplication &app);
