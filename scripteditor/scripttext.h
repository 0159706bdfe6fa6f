#pragma once

#include <QByteArray>
#include <QString>

// What a script file may hold: UTF-8 text without NUL bytes. Anything else is refused rather
// than shown altered, so that saving it can never replace the user's bytes with a wrong guess.
namespace scripttext {

// Decodes bytes into *text (a leading byte-order mark is dropped). Returns false with the
// reason in *error when the bytes are not valid UTF-8 or hold a NUL byte; UTF-16 and UTF-32
// text is named as such.
bool decode(const QByteArray &bytes, QString *text, QString *error = nullptr);

} // namespace scripttext
