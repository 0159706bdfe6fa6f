// libFuzzer target over the scene file reader. Besides not crashing, reading must be all or
// nothing. A scene that was read is also synced into Box2D, saved and read again: absurd but
// finite magnitudes (a scale of 1e-306) may make that second read fail, but never crash.

#include "scene/scene.h"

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
    if (!ok && (!scene.objectsById().isEmpty() || !scene.sceneObjects().isEmpty()
                || physics::World_GetBodyCount(scene.worldId()) != 0))
        std::abort();
    return ok;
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
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        Scene scene;
        if (readAllOrNothing(scene, bytes)) {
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
