/*
 * Writes a scene as an importable package: a top-level module, base/NAME.py, assets/NAME.json and,
 * when the merge names one, a copy of the script in assets. One overload runs the scene export
 * first and passes its merge to the other overload, and both refuse a scene with crossed action
 * bounds. The interactive entry asks through ExportDialog and stores the accepted answers in
 * settings. It then exports under a wait cursor and shows either the error or the confirmation.
 * Success returns the path of the top-level module; each failure returns an empty string, with the
 * message in *error when that is given.
 */
#include "export/packageexport.h"

#include "core/filewriter.h"
#include "export/codegen.h"
#include "export/exportcheck.h"
#include "export/exportconfirmation.h"
#include "export/exportdialog.h"
#include "export/sceneexport.h"

#include <QDir>
#include <QGuiApplication>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTextStream>

QString exportScenePackage(Scene *scene, const QString &rootDir, const QString &fileName,
                           const QString &className, QString *error)
{
    // Checked before exportSceneNow(), so a scene with crossed bounds is refused before its export
    // runs.
    if (const QString problem = exportProblem(scene); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    SceneExport result;
    QString failure;
    if (!exportSceneNow(scene, &result, &failure)) {
        if (error)
            *error = failure;
        return {};
    }
    return exportScenePackage(scene, rootDir, fileName, className, result.merge, error);
}

QString exportScenePackage(Scene *scene, const QString &rootDir, const QString &fileName,
                           const QString &className, const ScriptMerge &merge, QString *error)
{
    // Checked again because a caller may reach this overload directly with a merge of its own.
    if (const QString problem = exportProblem(scene); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    const QDir root(rootDir);
    for (const QString &folder : {QStringLiteral("base"), QStringLiteral("assets")}) {
        // An existing folder is reused; creation fails when the root itself does not exist.
        if (!root.exists(folder) && !root.mkdir(folder)) {
            if (error)
                *error = QStringLiteral("Could not create '%1' directory.").arg(folder);
            return {};
        }
    }

    // The modules are built only once both folders exist.
    const PackageTexts texts = buildExportModules(scene, fileName, className, merge);
    const QString topLevelPath = root.filePath(fileName + QStringLiteral(".py"));
    QList<std::pair<QString, QString>> files = {
        {topLevelPath, texts.topLevelModule},
        {root.filePath(QStringLiteral("base/%1.py").arg(fileName)), texts.environmentModule},
        {root.filePath(QStringLiteral("assets/%1.json").arg(fileName)), texts.json},
    };
    if (!texts.scriptName.isEmpty())
        files.append(
            {root.filePath(QStringLiteral("assets/") + texts.scriptName), texts.scriptText});
    // Every file is attempted, but an export with a file missing is not a finished export.
    QStringList failed;
    for (const auto &[path, text] : files) {
        // A failed write does not stop the loop, so files already written remain on disk.
        if (!filewriter::replaceText(path, text))
            failed << QDir::toNativeSeparators(path);
    }
    if (!failed.isEmpty()) {
        // For example: Could not write /p/base/a.py, /p/assets/a.json.
        if (error)
            *error = QStringLiteral("Could not write %1.").arg(failed.join(QStringLiteral(", ")));
        return {};
    }
    return topLevelPath;
}

QString exportSceneInteractive(Scene *scene, QWidget *window, ExportSettings &settings,
                               const QString &browseDir)
{
    // A null scene returns empty without showing the dialog or any message.
    if (!scene)
        return {};
    ExportDialog dialog(window, settings.dir, settings.name, settings.className, browseDir);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The answers are stored as soon as the dialog is accepted, even if the export then fails, so
    // the next dialog starts from them.
    settings = {dialog.rootDir(), dialog.fileName(), dialog.className()};

    QString error;
    // The script's analysis takes a moment; the window waits for it as the command line does.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString path =
        exportScenePackage(scene, settings.dir, settings.name, settings.className, &error);
    // The cursor is restored before either message box appears.
    QGuiApplication::restoreOverrideCursor();
    if (path.isEmpty())
        QMessageBox::warning(window, QStringLiteral("Error"), error, QMessageBox::Ok);
    else
        confirmExport(window, settings.dir, settings.name, settings.className);
    return path;
}
