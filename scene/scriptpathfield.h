#pragma once

#include <QByteArray>
#include <QString>

// The first field of a scene file, the path of the attached script, read and replaced without
// reading or writing the rest of the scene: the link between a scene and its script changes
// without the risk of turning a scene that does not read into an empty one.
namespace scriptpathfield {

// Reads the field from the start of bytes. Returns false when it is not a whole string (too
// short, an odd or impossible length); otherwise *path gets it (empty for Qt's null string) and
// *end the number of bytes it takes.
bool read(const QByteArray &bytes, QString *path, qsizetype *end = nullptr);

// The field of bytes replaced by path, every later byte unchanged. Returns false, leaving *out
// alone, when the field does not read.
bool rewrite(const QByteArray &bytes, const QString &path, QByteArray *out);

// The field of the scene file at scenePath, reading no more of the file than the field.
bool readFile(const QString &scenePath, QString *path, QString *error = nullptr);

// Replaces the field in the file at scenePath, atomically. Nothing changes on disk when the file
// cannot be read, when its field does not read, or when writing fails; *error says why.
bool rewriteFile(const QString &scenePath, const QString &path, QString *error = nullptr);

// The absolute path of a stored script path: a scene file may name its script relative to its
// own folder (a workspace shared between machines), while every use needs the absolute path.
QString resolve(const QString &scenePath, const QString &stored);

// The text that links the scene file at scenePath to the script at the absolute path script:
// relative to the scene's folder when the script lies in that folder's tree or when keepRelative
// is set (the link it replaces was relative), so that a copied or moved project takes its own
// scripts along; absolute otherwise. Empty for no script.
QString storedLink(const QString &scenePath, const QString &script, bool keepRelative);

} // namespace scriptpathfield
