/*
 * Keeps recently used folders and files in QSettings, one string list per key. add stores a path
 * absolute and cleaned, moves it to the front without duplicates, and trims the list to
 * kMaxEntries. read returns only the entries that still exist as the right kind. Without settings,
 * every call returns empty or does nothing.
 */
#include "core/recentplaces.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kFolders = QStringLiteral("recent/folders");
const QString kFiles = QStringLiteral("recent/files");
} // namespace

RecentPlaces::RecentPlaces(QSettings *settings)
    : m_settings(settings)
{}

QStringList RecentPlaces::folders() const
{
    return read(kFolders, true);
}

QStringList RecentPlaces::files() const
{
    return read(kFiles, false);
}

void RecentPlaces::addFolder(const QString &path)
{
    add(kFolders, path);
}

void RecentPlaces::addFile(const QString &path)
{
    add(kFiles, path);
}

QStringList RecentPlaces::read(const QString &key, bool folders) const
{
    QStringList found;
    if (!m_settings)
        return found;
    const QStringList stored = m_settings->value(key).toStringList();
    // Vanished paths are dropped only from the answer; they stay stored until add pushes them out.
    for (const QString &path : stored) {
        const QFileInfo info(path);
        if (folders ? info.isDir() : info.isFile())
            found.append(path);
    }
    return found;
}

void RecentPlaces::add(const QString &key, const QString &path)
{
    if (!m_settings || path.isEmpty())
        return;
    // Cleaning makes different spellings of one place, such as "a/../maze.envscn", count as one
    // entry.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList stored = m_settings->value(key).toStringList();
    stored.removeAll(clean);
    stored.prepend(clean);
    while (stored.size() > kMaxEntries)
        stored.removeLast();
    m_settings->setValue(key, stored);
}
