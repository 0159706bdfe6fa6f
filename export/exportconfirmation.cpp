/*
 * Builds the message that follows a package export and shows it in a modal box. The message names
 * the class, the cleaned root folder and the file. It then adds either a warning that the folder's
 * name cannot be imported, or a shell command that imports the class from the folder's parent and
 * calls reset().
 */
#include "export/exportconfirmation.h"

#include "export/codegen.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// A path as one shell word.
QString shellWord(const QString &text)
{
    // A word made only of these characters is passed through unquoted.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_./+:@%=,-]+\\z"));
    if (plain.match(text).hasMatch())
        return text;
    // Any other text is single-quoted, and each quote inside it closes the quotes, adds an escaped
    // quote and reopens them: it's becomes 'it'\''s'.
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

QString exportConfirmation(const QString &rootDir, const QString &fileName,
                           const QString &className)
{
    // cleanPath drops a trailing separator, so fileName() gives the last folder rather than an
    // empty name: "/home/u/pkg/" gives the package "pkg" and the parent path "/home/u".
    const QFileInfo root(QDir::cleanPath(rootDir));
    const QString text =
        QStringLiteral("Exported %1 into %2: %3.py with base/ and assets/ beside it.")
            .arg(className, QDir::toNativeSeparators(root.filePath()), fileName);
    // The folder is the package: its modules import each other relative to it.
    const QString package = root.fileName();
    if (!isPythonName(package)) {
        return text
               + QStringLiteral("\n\nPython imports the package by its folder's name, and \"%1\" "
                                "is not a Python name: rename the folder, or export into one "
                                "named like a Python module, to import it.")
                     .arg(package);
    }
    return text
           + QStringLiteral("\n\nTry it from the folder above:\ncd %1 && python -c \"from %2.%3 "
                            "import %4; print(%4().reset())\"")
                 .arg(shellWord(QDir::toNativeSeparators(root.path())), package, fileName,
                      className);
}

void confirmExport(QWidget *window, const QString &rootDir, const QString &fileName,
                   const QString &className)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Export Finished"),
                    exportConfirmation(rootDir, fileName, className), QMessageBox::Ok, window);
    // Plain text keeps names that hold markup characters shown as typed.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}
