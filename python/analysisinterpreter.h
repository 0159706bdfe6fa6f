#pragma once

#include "python/interpreter.h"
#include "python/pythonjob.h"

#include <QString>
#include <QStringList>

// The interpreter that runs the script analysis, which needs only the standard library of
// Python 3.9 or newer: the one installed beside the program (python/python3), else the chosen
// interpreter when it is recent enough, else python3 on PATH.
namespace analysisinterpreter {

// An analysis that runs longer than this is killed and fails.
constexpr int timeoutMs = 15000;

// The interpreter to use now; empty when there is none.
QString path();
// The rule behind path(), for the given executable folder, chosen interpreter and PATH value.
QString resolve(const QString &applicationDir, const Interpreter &chosen, const QString &pathValue);
// Replaces the rule (tests); an empty path restores it.
void setOverride(const QString &path);
// The interpreter the user chose for training, the fallback when none is installed beside.
void setChosen(const Interpreter &chosen);
bool isRecentEnough(const QString &version);

// An isolated run of the analysis interpreter with input on stdin, bounded by timeoutMs.
PythonJob job(const QStringList &arguments, const QByteArray &standardInput);

} // namespace analysisinterpreter
