#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The folders and files opened last, newest first, kept in the program's settings between
// launches. Paths that no longer exist are left out when read.
class RecentPlaces final
{
public:
    static constexpr int kMaxEntries = 8;

    explicit RecentPlaces(QSettings *settings = nullptr);

    QStringList folders() const;
    QStringList files() const;
    void addFolder(const QString &path);
    void addFile(const QString &path);

private:
    QStringList read(const QString &key, bool folders) const;
    void add(const QString &key, const QString &path);

    QSettings *m_settings;
};
