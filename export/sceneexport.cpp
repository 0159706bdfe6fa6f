/*
 * Runs an Exporter and blocks in a local event loop until it emits exported or failed. The module,
 * meta and script merge, or the failure message, are copied into the caller's outputs.
 */
#include "export/sceneexport.h"

#include "export/exporter.h"

#include <QEventLoop>

bool exportSceneNow(Scene *scene, SceneExport *result, QString *error)
{
    Exporter exporter;
    QEventLoop loop;
    bool ok = false;
    bool done = false;
    QObject::connect(&exporter, &Exporter::exported, &loop,
                     [&](const QString &code, const SceneMeta &meta) {
                         *result = {code, meta, exporter.scriptMerge()};
                         ok = true;
                         done = true;
                         loop.quit();
                     });
    QObject::connect(&exporter, &Exporter::failed, &loop, [&](const QString &message) {
        *error = message;
        done = true;
        loop.quit();
    });
    // Without a script the export ends inside this call.
    exporter.exportForTraining(scene);
    // done also covers a signal emitted inside exportForTraining; entering the loop after that
    // would wait for a quit that has already happened.
    if (!done)
        loop.exec();
    return ok;
}
