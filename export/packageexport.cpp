#include "export/packageexport.h"

#include "export/codegen.h"
#include "export/exportdialog.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTextStream>

void writeTextFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << text;
}

QString exportScenePackage(Scene *scene, const QString &rootDir, const QString &fileName,
                           const QString &className, QString *error)
{
    const QDir root(rootDir);
    for (const QString &folder : {QStringLiteral("base"), QStringLiteral("assets")}) {
        if (!root.exists(folder) && !root.mkdir(folder)) {
            if (error)
                *error = QStringLiteral("Could not create '%1' directory.").arg(folder);
            return {};
        }
    }

    const PackageTexts texts = buildExportModules(scene, fileName, className);
    const QString topLevelPath = root.filePath(fileName + QStringLiteral(".py"));
    writeTextFile(topLevelPath, texts.topLevelModule);
    writeTextFile(root.filePath(QStringLiteral("base/%1.py").arg(fileName)), texts.environmentModule);
    writeTextFile(root.filePath(QStringLiteral("assets/%1.json").arg(fileName)), texts.json);
    return topLevelPath;
}

QString exportSceneInteractive(Scene *scene, QWidget *window, ExportSettings &settings)
{
    if (!scene)
        return {};
    ExportDialog dialog(window, settings.dir, settings.name, settings.className);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    settings = {dialog.rootDir(), dialog.fileName(), dialog.className()};

    QString error;
    const QString path = exportScenePackage(scene, settings.dir, settings.name, settings.className, &error);
    if (path.isEmpty())
        QMessageBox::warning(window, QStringLiteral("Error"), error, QMessageBox::Ok);
    return path;
}
