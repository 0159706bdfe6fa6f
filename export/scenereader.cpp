#include "export/scenereader.h"

#include "scene/scene.h"
#include "scene/scriptpathfield.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

std::unique_ptr<Scene> readSceneFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return nullptr;
    }
    auto scene = std::make_unique<Scene>();
    QDataStream in(&file);
    if (!scene->readFromStream(in) || in.status() != QDataStream::Ok || !in.atEnd()) {
        *error = QStringLiteral("%1: not a readable scene file (empty, cut short or damaged)")
                     .arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    const QString script = scriptpathfield::resolve(path, scene->scriptPath());
    if (!script.isEmpty() && !QFileInfo(script).isFile()) {
        // The editor drops a vanished script from the scene; a command must not quietly train
        // or export without the rewards the user wrote.
        *error = QStringLiteral("the scene's script %1 does not exist")
                     .arg(QDir::toNativeSeparators(script));
        return nullptr;
    }
    scene->setScriptPath(script);
    return scene;
}
