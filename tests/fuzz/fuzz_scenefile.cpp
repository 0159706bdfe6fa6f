// libFuzzer target over the scene file reader. Besides not crashing, reading must be all or
// nothing. A scene that was read is also synced into Box2D, saved and read again: absurd but
// finite magnitudes (a scale of 1e-306) may make that second read fail, but never crash.
// The script-path field is probed and replaced on the same bytes: a replacement keeps every
// later byte, reads back as the new path and leaves the scene exactly as readable as before.

#include "scene/scene.h"
#include "scene/scriptpathfield.h"

#include <QApplication>
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cstdint>
#include <cstdlib>

namespace {

// A failed read leaves nothing of the file behind, neither items nor Box2D bodies.
bool readAllOrNothing(Scene &scene, const QByteArray &bytes)
{
    QDataStream in(bytes);
    const bool ok = scene.readFromStream(in);
    if (!ok
        && (!scene.objectsById().isEmpty() || !scene.sceneObjects().isEmpty()
            || physics::World_GetBodyCount(scene.worldId()) != 0))
        std::abort();
    return ok;
}

void probeAndRewrite(const QByteArray &bytes, bool sceneReads)
{
    const QString newPath = QStringLiteral("/workspace/arm.py");
    qsizetype end = 0;
    const bool fieldReads = scriptpathfield::read(bytes, nullptr, &end);
    QByteArray rewritten;
    if (scriptpathfield::rewrite(bytes, newPath, &rewritten) != fieldReads)
        std::abort();
    if (!fieldReads) {
        if (sceneReads) // a scene that reads starts with a readable field
            std::abort();
        return;
    }
    QString path;
    qsizetype newEnd = 0;
    if (!scriptpathfield::read(rewritten, &path, &newEnd) || path != newPath
        || rewritten.sliced(newEnd) != bytes.sliced(end))
        std::abort();
    Scene scene;
    if (readAllOrNothing(scene, rewritten) != sceneReads
        || (sceneReads && scene.scriptPath() != newPath))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char name[] = "fuzz_scenefile";
    static char *qtArgv[] = {name, nullptr};
    static QApplication app(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        Scene scene;
        const bool reads = readAllOrNothing(scene, bytes);
        probeAndRewrite(bytes, reads);
        if (reads) {
            // The export pushes everything into Box2D; that must hold for anything readable.
            for (SceneObject *obj : scene.objectsById())
                obj->syncToWorld();
            QByteArray saved;
            QDataStream out(&saved, QIODevice::WriteOnly);
            scene.writeToStream(out);
            Scene again;
            readAllOrNothing(again, saved);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
