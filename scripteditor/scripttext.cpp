#include "scripteditor/scripttext.h"

#include <QStringConverter>
#include <QStringDecoder>

namespace {

// The name of a wide text encoding the bytes are in, by their byte-order mark or, without one,
// by ASCII text's every other byte being NUL; empty for anything else.
QString wideEncodingOf(const QByteArray &bytes)
{
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        switch (*marked) {
        case QStringConverter::Utf16LE:
        case QStringConverter::Utf16BE:
        case QStringConverter::Utf16:
            return QStringLiteral("UTF-16");
        case QStringConverter::Utf32LE:
        case QStringConverter::Utf32BE:
        case QStringConverter::Utf32:
            return QStringLiteral("UTF-32");
        default:
            break;
        }
    }
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return {};
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        (i % 2 ? oddNuls : evenNuls) += bytes[i] == '\0';
    const qsizetype half = bytes.size() / 2;
    if ((evenNuls == 0 && oddNuls * 2 >= half) || (oddNuls == 0 && evenNuls * 2 >= half))
        return QStringLiteral("UTF-16");
    return {};
}

} // namespace

namespace scripttext {

bool decode(const QByteArray &bytes, QString *text, QString *error)
{
    const QString wide = wideEncodingOf(bytes);
    if (!wide.isEmpty()) {
        if (error)
            *error = QStringLiteral("It is %1 text. Convert it to UTF-8 to edit it here. The file "
                                    "was left unchanged.")
                         .arg(wide);
        return false;
    }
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
