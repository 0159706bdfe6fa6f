/*
 * Stores the three Session fields under fixed "session/" keys in QSettings and reads them back.
 * write syncs straight away, so the values are flushed before it returns.
 */
#include "app/session.h"

#include <QSettings>

namespace {
const QString kFolder = QStringLiteral("session/folder");
const QString kFiles = QStringLiteral("session/files");
const QString kCurrent = QStringLiteral("session/current");
} // namespace

Session Session::read(QSettings &settings)
{
    return {settings.value(kFolder).toString(), settings.value(kFiles).toStringList(),
            settings.value(kCurrent).toString()};
}

void Session::write(QSettings &settings) const
{
    settings.setValue(kFolder, folder);
    settings.setValue(kFiles, files);
    settings.setValue(kCurrent, current);
    settings.sync();
}
