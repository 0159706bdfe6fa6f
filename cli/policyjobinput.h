#pragma once

#include "training/policyexport.h"

#include <QString>

class Scene;

// What "qorv export-policy" and "qorv export --policy" share: checking the model and the
// interpreter named on the command line, and running the export to its end.
namespace policyjobinput {

// Fills job's model (a file, or an RLlib checkpoint folder), interpreter (python, or the first one
// found when empty) and the scene's names; false with *error naming the stage when the model or
// the interpreter is not there.
bool prepare(const QString &model, const QString &python, const QString &scenePath, Scene *scene,
             PolicyExport::Job *job, QString *error);

// Runs the export, printing its progress, until it ends or a signal stops it; returns the exit
// code.
int runBlocking(const QString &command, const PolicyExport::Job &job);

} // namespace policyjobinput
