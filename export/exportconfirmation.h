#pragma once

#include <QString>

class QWidget;

// The text that ends a package export: the folder it went to, and a command that imports the
// environment from there.
QString exportConfirmation(const QString &rootDir, const QString &fileName,
                           const QString &className);

// Shows exportConfirmation() over window, its text selectable so the command can be copied.
void confirmExport(QWidget *window, const QString &rootDir, const QString &fileName,
                   const QString &className);
