#include "workspace/customiconprovider.h"

#include <QFileInfo>

QIcon CustomIconProvider::icon(const QFileInfo &info) const
{
    // Exact suffixes: only what opens as a scene or a script looks like one.
    if (info.isFile() && info.suffix() == QLatin1String("envscn"))
        return QIcon(QStringLiteral(":/assets/scene.svg"));
    if (info.isFile() && info.suffix() == QLatin1String("py"))
        return QIcon(QStringLiteral(":/assets/script.svg"));
    return QFileIconProvider::icon(info);
}
