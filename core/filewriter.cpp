#include "core/filewriter.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace filewriter {

namespace {

const QString kWriteFailed = QStringLiteral("The document could not be written.");

void setError(QString *error, const QString &reason)
{
    if (error)
        *error = reason.isEmpty() ? kWriteFailed : reason;
}

} // namespace

bool replace(const QString &path, const Fill &fill, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // QSaveFile's commit() does not notice when the last buffered bytes fail to go out (a full
    // disk) and renames the cut-off file over the old one; so the buffer is flushed and checked
    // here first.
    if (!fill(file) || !file.flush() || file.error() != QFileDevice::NoError) {
        // The device's own error, if it had one, says more than ours.
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QString();
        file.cancelWriting();
        setError(error, reason);
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool create(const QString &path, const Fill &fill, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        setError(error, file.errorString());
        return false;
    }
    const bool filled = fill(file);
    const bool flushed = filled && file.flush();
    if (filled && flushed && file.error() == QFileDevice::NoError) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    file.close();
    // Ours alone: the open above made it.
    file.remove();
    setError(error, reason);
    return false;
}

bool replaceText(const QString &path, const QString &text, QString *error)
{
    return replace(
        path,
        [&text](QIODevice &device) {
            QTextStream stream(&device);
            stream.setEncoding(QStringConverter::Utf8);
            stream << text;
            stream.flush();
            return stream.status() == QTextStream::Ok;
        },
        error);
}

} // namespace filewriter
