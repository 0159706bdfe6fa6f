#include "workspace/customiconprovider.h"

#include <QFileInfo>

CustomIconProvider::CustomIconProvider()
    : m_sceneIcon(QStringLiteral(":/assets/scene.svg"))
    , m_scriptIcon(QStringLiteral(":/assets/script.svg"))
{}

QIcon CustomIconProvider::icon(const QFileInfo &info) const
{
    // Folders are drawn without an icon.
    if (info.isDir())
        return {};
    // Exact suffixes: only what opens as a scene or a script looks like one.
    if (info.suffix() == QLatin1String("envscn"))
        return m_sceneIcon;
    if (info.suffix() == QLatin1String("py"))
        return m_scriptIcon;
    return QFileIconProvider::icon(info);
}

QString CustomIconProvider::type(const QFileInfo &info) const
{
    // The type column is never shown; the platform's answer would look into every file.
    if (info.isDir())
        return QStringLiteral("Folder");
    return info.suffix() + QStringLiteral(" File");
}
