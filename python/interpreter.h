#pragma once

#include <QMetaType>
#include <QString>

// A Python interpreter found on the machine or chosen by the user.
struct Interpreter
{
    // Absolute path of the executable, with native separators.
    QString path;
    // What the interpreter printed for its version, trimmed (3.11.4).
    QString version;
    // Found in a project's virtual environment or a conda environment.
    bool isVenv = false;

    friend bool operator==(const Interpreter &, const Interpreter &) = default;
};

Q_DECLARE_METATYPE(Interpreter)
