#pragma once

class QApplication;

// Gives the application its icon, dark palette and style sheet, and records rootDir: what the
// program does before it builds its main window.
void setUpApplication(QApplication &app);
