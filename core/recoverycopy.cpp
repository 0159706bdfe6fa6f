/*
 * Turns a RecoveryCopy into bytes and back. encode writes a magic, the format version, the header
 * fields and the document bytes through a QDataStream fixed to one stream version, then appends a
 * SHA-1 of everything before it. decode reads the same fields in the same order and accepts the
 * copy only when the stream stopped exactly where the hash begins and the hash matches.
 */
#include "core/recoverycopy.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

namespace recoverycopy {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QORVCOPY");
constexpr quint32 kVersion = 1;
// Fixing the stream version keeps the encoding of strings and integers the same whichever Qt build
// reads the copy.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
constexpr qsizetype kHashSize = 20; // SHA-1

QByteArray hashOf(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

} // namespace

QByteArray encode(const RecoveryCopy &copy)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // Raw bytes with no length prefix, which is what data.startsWith(kMagic) in decode expects.
    out.writeRawData(kMagic.constData(), int(kMagic.size()));
    out << kVersion << qint32(copy.kind) << copy.filePath << copy.fileName
        << copy.taken.toMSecsSinceEpoch() << copy.fileStamp.modifiedMs << copy.fileStamp.size
        << copy.bytes;
    data.append(hashOf(data));
    return data;
}

bool decode(const QByteArray &data, RecoveryCopy *copy, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!data.startsWith(kMagic))
        return fail(QStringLiteral("It is not a recovery copy."));

    QDataStream in(data);
    in.setVersion(kStreamVersion);
    in.skipRawData(int(kMagic.size()));
    quint32 version = 0;
    qint32 kind = 0;
    qint64 taken = 0;
    in >> version;
    // Only a newer version is refused here; a version that could not be read leaves the status
    // bad, and the check below reports the copy as damaged.
    if (in.status() == QDataStream::Ok && version > kVersion)
        return fail(QStringLiteral("It was written by a newer version of Qorv."));
    // The names come before the document, so a copy cut short in its document still says whose
    // it was.
    in >> kind >> copy->filePath >> copy->fileName;
    in >> taken >> copy->fileStamp.modifiedMs >> copy->fileStamp.size >> copy->bytes;
    const qsizetype body = data.size() - kHashSize;
    // The position test rejects trailing bytes after the fields. A buffer too short to hold a hash
    // has already read past its end, so the status test stops before first() and sliced() are
    // reached.
    const bool whole = in.status() == QDataStream::Ok && in.device()->pos() == body
                       && hashOf(QByteArrayView(data).first(body)) == data.sliced(body);
    if (!whole) {
        // Only the document bytes are dropped; the path and name stay so the message can name the
        // document, while kind and taken are left unchanged.
        copy->bytes.clear();
        return fail(QStringLiteral("The copy was cut short or is damaged."));
    }
    copy->kind = kind;
    copy->taken = QDateTime::fromMSecsSinceEpoch(taken);
    return true;
}

} // namespace recoverycopy
