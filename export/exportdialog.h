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
    // characters a Python name cannot hold, each capitalised, joined and ending in "Env"; never
    // a leading digit. Empty for a file name without a letter.
    static QString classNameFor(const QString &fileName);
    // The module name a scene file suggests: its base name with each run of characters a Python
    // name cannot hold made one underscore; never empty, a keyword or led by a digit.
    static QString moduleNameFor(const QString &scenePath);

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
