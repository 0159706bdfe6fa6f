#pragma once

#include "core/filestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A document's recovery copy: its bytes as a save would write them, the file they belong to and
// what that file looked like when the document last matched it.
struct RecoveryCopy
{
    int kind = 0;        // a WorkspaceType
    QString filePath;    // empty for a document that has no file
    QString fileName;    // the name its tab showed
    QDateTime taken;     // when the copy was made
    FileStamp fileStamp; // the file when the document was read from it or last saved to it
    QByteArray bytes;
};

// The byte layout of a recovery copy on disk: a header, the document's bytes and a checksum over
// all of it, so that a copy cut short is told from a whole one.
namespace recoverycopy {

// The suffix of the copies in a session folder.
inline constexpr char kSuffix[] = "qorvcopy";

QByteArray encode(const RecoveryCopy &copy);
// False, with the reason, when data is not a whole copy. The file's path and name are still
// filled in whenever the header could be read, so that the message can name the document.
bool decode(const QByteArray &data, RecoveryCopy *copy, QString *error);

} // namespace recoverycopy
