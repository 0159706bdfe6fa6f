#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the target folder, the file name and the class name of a package export.
class ExportDialog final : public QDialog
{
    Q_OBJECT

public:
    // browseDir is where the folder chooser starts.
    ExportDialog(QWidget *parent, const QString &rootDir, const QString &fileName,
                 const QString &className, const QString &browseDir = QString());

    QString rootDir() const;
    QString fileName() const;
    QString className() const;

    // The class name a file name suggests: its parts between underscores, spaces and other
    // characters a Python name cannot hold, each capitalised, joined; never a leading digit.
    static QString classNameFor(const QString &fileName);
    // The file name becomes a Python module name, so it must be an identifier and no keyword.
    static bool isModuleName(const QString &name);

private slots:
    void attemptAccept();
    void chooseRootDir();
    void updateClassText(const QString &text);

private:
    QLineEdit *rootDirEdit;
    QLineEdit *fileNameEdit;
    QLineEdit *classNameEdit;
    QString m_browseDir;
};
