#pragma once

#include <QString>
#include <QStringList>

// What the arguments of a start without a command ask the editor to open: a folder as the
// workspace, scenes and scripts, saved runs. Read before the window exists, so that a wrong
// argument is reported on the terminal instead of opening a window (or failing to, without a
// display). Qt's own options (-platform NAME, -style NAME, ...) are passed over.
class StartArguments
{
public:
    // arguments without the program's name.
    static StartArguments parse(const QStringList &arguments);

    // Empty when every argument was understood; else says which one was not, and why.
    QString error;
    QString folder;
    QStringList documents; // scenes and scripts, in the order given
    QStringList runs;

    // Whether the arguments name what to work on, in place of the remembered session.
    bool opensDocuments() const { return !folder.isEmpty() || !documents.isEmpty(); }
};
