/*
 * Reads and replaces the string at the head of a scene file without touching the bytes after it.
 * fieldSize checks the four-byte big-endian length that QDataStream writes before the string and
 * gives the field's whole size. read and readFile use that size to find where the field ends, and
 * decode turns those bytes back into a QString. rewrite puts a newly encoded field in front of the
 * unchanged tail, and rewriteFile hands that result to filewriter::replace. resolve and storedLink
 * convert between the stored link and an absolute script path.
 */
#include "scene/scriptpathfield.h"

#include "core/filewriter.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

namespace scriptpathfield {

namespace {

constexpr qsizetype kLengthBytes = 4;
constexpr quint32 kNullString = 0xFFFFFFFF;

const QString kNotAScene = QStringLiteral("The file does not begin like a scene file.");

// The size of the whole field given its first four bytes, or -1 when those cannot start one
// (Qt writes UTF-16 code units, so a length is always even).
qsizetype fieldSize(const char *lengthBytes)
{
    // The length counts bytes of UTF-16 data, so a four-character path gives a length of 8 and a
    // field of 12 bytes.
    const quint32 length = qFromBigEndian<quint32>(lengthBytes);
    if (length == kNullString)
        return kLengthBytes;
    if (length % 2 != 0)
        return -1;
    return kLengthBytes + qsizetype(length);
}

QString decode(const QByteArray &field)
{
    QString path;
    QDataStream in(field);
    in >> path;
    // A null field and an empty field both read as an empty string.
    return path.isNull() ? QStringLiteral("") : path;
}

QByteArray encode(const QString &path)
{
    QByteArray field;
    QDataStream out(&field, QIODevice::WriteOnly);
    // An empty path is written as an empty string, never as Qt's null string, as the scene does.
    out << (path.isNull() ? QStringLiteral("") : path);
    return field;
}

} // namespace

bool read(const QByteArray &bytes, QString *path, qsizetype *end)
{
    if (bytes.size() < kLengthBytes)
        return false;
    const qsizetype size = fieldSize(bytes.constData());
    // A length that reaches past the end of bytes is refused here, which also keeps first(size) in
    // range.
    if (size < 0 || size > bytes.size())
        return false;
    if (path)
        *path = decode(bytes.first(size));
    if (end)
        *end = size;
    return true;
}

bool rewrite(const QByteArray &bytes, const QString &path, QByteArray *out)
{
    qsizetype end = 0;
    // A null path makes read only measure the old field. The bytes from end onward then follow the
    // new field, so the new path may be longer or shorter than the old one.
    if (!read(bytes, nullptr, &end))
        return false;
    *out = encode(path) + bytes.sliced(end);
    return true;
}

bool readFile(const QString &scenePath, QString *path, QString *error)
{
    QFile file(scenePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray field = file.read(kLengthBytes);
    // A file shorter than four bytes gives size -1 and fails below as not a scene.
    const qsizetype size = field.size() == kLengthBytes ? fieldSize(field.constData()) : -1;
    // The length is checked against the file before anything of that size is read.
    if (size >= 0 && size <= file.size())
        field += file.read(size - kLengthBytes);
    // This also catches a length larger than the file, for which nothing more was read, and any
    // short read of the string.
    if (size < 0 || field.size() != size) {
        if (error)
            *error = kNotAScene;
        return false;
    }
    if (path)
        *path = decode(field);
    return true;
}

bool rewriteFile(const QString &scenePath, const QString &path, QString *error)
{
    QFile file(scenePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so the device's error decides whether bytes is the
    // whole file.
    const bool readWhole = file.error() == QFileDevice::NoError;
    file.close();
    QByteArray rewritten;
    if (!readWhole || !rewrite(bytes, path, &rewritten)) {
        if (error)
            *error = readWhole ? kNotAScene : file.errorString();
        return false;
    }
    return filewriter::replace(
        scenePath,
        [&rewritten](QIODevice &device) { return device.write(rewritten) == rewritten.size(); },
        error);
}

QString resolve(const QString &scenePath, const QString &stored)
{
    // An empty link stays empty and an absolute one passes through. With the scene /p/a.scene and
    // the stored ../s.py, the joined /p/../s.py cleans to /s.py.
    if (stored.isEmpty() || QFileInfo(stored).isAbsolute())
        return stored;
    return QDir::cleanPath(QFileInfo(scenePath).absoluteDir().filePath(stored));
}

QString storedLink(const QString &scenePath, const QString &script, bool keepRelative)
{
    if (script.isEmpty())
        return {};
    const QString absolute = QDir::cleanPath(QFileInfo(script).absoluteFilePath());
    const QDir folder(QDir::cleanPath(QFileInfo(scenePath).absolutePath()));
    // The trailing slash keeps /p/ab from counting as inside /p/a. A scene in the root folder
    // counts every script as inside.
    const bool inside = absolute.startsWith(folder.path() + u'/') || folder.path() == u'/';
    return keepRelative || inside ? folder.relativeFilePath(absolute) : absolute;
}

} // namespace scriptpathfield
