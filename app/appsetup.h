#pragma once

class QApplication;

// Gives the application its icon, dark palette, style sheet and the name its settings are kept
// under: what the program does before it builds its main window.
void setUpApplication(QApplication &app);
