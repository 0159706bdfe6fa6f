#pragma once

#include <QMetaType>

// Stages of a training start.
enum Status { ProcessingScene, ParsingScript, GeneratingEnvironment, ImportingModules, Running };
Q_DECLARE_METATYPE(Status)
