/*
 * Gives the loading window's text, the error box's text and the error kind for each of the five
 * training-start stages. A value outside the enum matches no case and gets an empty string.
 */
#include "core/status.h"

QString statusText(Status status)
{
    switch (status) {
    case ProcessingScene:
        return QStringLiteral("Processing scene...");
    case ParsingScript:
        return QStringLiteral("Parsing script...");
    case GeneratingEnvironment:
        return QStringLiteral("Generating environment...");
    case ImportingModules:
        return QStringLiteral("Importing modules...");
    case Running:
        return QStringLiteral("Running...");
    }
    // Reached only for a number cast to Status that names no stage.
    return {};
}

QString failureText(Status status)
{
    switch (status) {
    case ProcessingScene:
        return QStringLiteral("Failed to process scene!");
    case ParsingScript:
        return QStringLiteral("Failed to parse script!");
    case GeneratingEnvironment:
        return QStringLiteral("Failed to generate environment!");
    case ImportingModules:
        return QStringLiteral("Failed to import modules!");
    case Running:
        return QStringLiteral("Failed to run!");
    }
    return {};
}

// The three stages up to generating the environment are reported as compile-time errors, importing
// modules and running as runtime errors.
QString errorKind(Status status)
{
    switch (status) {
    case ProcessingScene:
    case ParsingScript:
    case GeneratingEnvironment:
        return QStringLiteral("Compile-time");
    case ImportingModules:
    case Running:
        return QStringLiteral("Runtime");
    }
    return {};
}
