#pragma once

#include <QMetaType>
#include <QString>

// The stages of a training start, in the order they are reached. The stage a start fails at
// decides the wording of the error shown.
enum Status : int
{
    ProcessingScene,
    ParsingScript,
    GeneratingEnvironment,
    ImportingModules,
    Running,
};

Q_DECLARE_METATYPE(Status)

// What the loading window shows while the stage is under way; empty for an unknown value.
QString statusText(Status status);
// The main text of the error box when the start fails at the stage; empty for an unknown value.
QString failureText(Status status);
// "Compile-time" or "Runtime": the error box's text begins with it and " error".
QString errorKind(Status status);
