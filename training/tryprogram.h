#pragma once

#include "python/pythonjob.h"

#include <QString>

class QTemporaryDir;

// The program that tries or checks a scene: the environment module exactly as training
// imports it, followed by the driver that steps it by hand or checks it.
namespace tryprogram {

enum class Mode
{
    // Steps on command from standard input until it closes.
    Try,
    // The environment checkers, then random-action episodes; one report, then it exits.
    Check,
    // One reset and one step: shapes and finite values. What a training start asks first.
    PreCheck
};

struct Settings
{
    Mode mode = Mode::Try;
    int episodes = 10;
    int steps = 1000;
    // The prefix of the names the script's calls were rewritten to, from the export's merge.
    QString flagPrefix;
    // The script's file as the module compiles it, which tracebacks name.
    QString scriptFile;
};

QString compose(const QString &module, const Settings &settings);

// Writes the program into dir (a private folder: Python puts the program's folder first on its
// import path) and gives the job that runs it; an empty interpreter when it cannot be written.
PythonJob job(const QString &python, const QString &program, QTemporaryDir &dir, Mode mode);

} // namespace tryprogram
