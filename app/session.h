#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The workspace folder and the documents open in the window, as remembered between launches in
// the program's settings.
struct Session
{
    QString folder;    // empty when none was open
    QStringList files; // in tab order
    QString current;   // the file shown, when a document was

    // What settings remember; an empty session when they hold none.
    static Session read(QSettings &settings);
    void write(QSettings &settings) const;
};
