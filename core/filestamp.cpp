#include "core/filestamp.h"

#include <QDateTime>
#include <QFileInfo>

FileStamp FileStamp::of(const QString &path)
{
    if (path.isEmpty())
        return {};
    // A fresh QFileInfo each time: a cached one would answer with what it saw before.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}
