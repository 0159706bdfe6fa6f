/*
 * Loads an example scene from the source tree and exports it for training, waiting until the
 * exporter answers. readExample comes first, since it points the scene's script path at an
 * existing file; exportScene then spins the event loop until exported or failed fires, or sixty
 * seconds pass.
 */
#pragma once

// The example scenes exported for training as the Train button does, with the venv's Python
// analysing the scripts.

#include "export/exporter.h"
#include "scene/scene.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace exampleexport {

// One export's outcome: module text and metadata on success, or a non-empty failure message.
struct Export
{
    QString module;
    SceneMeta meta;
    QString failure;
};

inline Export exportScene(Scene &scene)
{
    Export result;
    Exporter exporter;
    exporter.setAnalysisInterpreter(QStringLiteral(QORV_VENV_PYTHON));
    bool done = false;
    QObject::connect(&exporter, &Exporter::exported, [&](const QString &s, const SceneMeta &sm) {
        result.module = s;
        result.meta = sm;
        done = true;
    });
    QObject::connect(&exporter, &Exporter::failed, [&](const QString &msg) {
        result.failure = msg.isEmpty() ? QStringLiteral("export failed") : msg;
        done = true;
    });
    exporter.exportForTraining(&scene);
    // On timeout neither signal has fired, so module and failure both stay empty.
    QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return result;
}

inline bool readExample(Scene &scene, const QString &name)
{
    const QDir examples(QStringLiteral(QORV_SOURCE_DIR "/examples"));
    QFile file(examples.filePath(name + QStringLiteral(".envscn")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    if (!scene.readFromStream(in))
        return false;
    // The example names its script relative to its own folder.
    scene.setScriptPath(examples.filePath(scene.scriptPath()));
    // A scene that reads but whose script file is absent still returns false.
    return QFileInfo::exists(scene.scriptPath());
}

} // namespace exampleexport
