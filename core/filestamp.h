#pragma once

#include <QString>
#include <QtGlobal>

// What a file looked like on disk at one moment: enough to tell that another program wrote it
// since, without reading it.
struct FileStamp
{
    qint64 modifiedMs = -1; // modification time, milliseconds since the epoch
    qint64 size = -1;       // -1 while there is no file

    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp &other) const = default;

    // The file at path as it is now; a missing path (or an empty one) gives the missing stamp.
    static FileStamp of(const QString &path);
};
