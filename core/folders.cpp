#include "core/folders.h"

#include <QDir>

QString rootDirFor(const QString &applicationDir)
{
    QDir dir(applicationDir);
    // At the top of the file system there is nothing above; stay there.
    dir.cdUp();
    return dir.absolutePath();
}
