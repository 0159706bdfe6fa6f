#include "scripteditor/scripttext.h"

#include <QStringDecoder>

namespace scripttext {

bool decode(const QByteArray &bytes, QString *text, QString *error)
{
    // The editor would cut the text at the first NUL.
    if (bytes.contains('\0')) {
        if (error)
            *error = QStringLiteral("It holds a NUL byte, so it is not a text file. The file was "
                                    "left unchanged.");
        return false;
    }
    // A lenient decoder would turn bad bytes into replacement characters, and saving would then
    // write those instead of the user's bytes. Stateless: a sequence cut off at the end is an
    // error, not something to wait for.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("It is not UTF-8 text. Convert it to UTF-8 to edit it here. "
                                    "The file was left unchanged.");
        return false;
    }
    *text = std::move(decoded);
    return true;
}

} // namespace scripttext
