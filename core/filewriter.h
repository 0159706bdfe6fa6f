#pragma once

#include <QString>

#include <functional>

class QIODevice;

// The one way documents reach the disk. fill writes the content and returns false when it
// could not (a stream error); on any failure *error gets the reason and nothing of the attempt
// is left behind.
namespace filewriter {

using Fill = std::function<bool(QIODevice &device)>;

// Writes aside and renames over path only once every byte is out, so a failed save keeps the
// old file whole. Links are followed and the old file's permissions kept.
bool replace(const QString &path, const Fill &fill, QString *error = nullptr);

// Creates path, refusing an existing file and a dangling link. A failed write removes the file
// again.
bool create(const QString &path, const Fill &fill, QString *error = nullptr);

// Writes text to path as UTF-8 through replace, so a failed write keeps the old file whole.
bool replaceText(const QString &path, const QString &text, QString *error = nullptr);

} // namespace filewriter
