#pragma once

#include <QList>
#include <QString>

class QCommandLineParser;

// One command of the program: its name, its line in the general help, its options and its run,
// which returns the exit code.
struct Command
{
    QString name;
    QString description;
    void (*addOptions)(QCommandLineParser &parser);
    int (*run)(const QCommandLineParser &parser);
};

// Every command, in the order the general help lists them.
const QList<Command> &commands();
// The command of that name, or null.
const Command *findCommand(const QString &name);
