/*
 * Sorts the arguments of a plain start in one pass. Qt's own options are skipped, and existing
 * paths become the workspace folder, documents (.envscn, .py) or saved runs (.envrun). The first
 * problem stops the pass, so a result with error set holds only what was read before that
 * argument.
 */
#include "cli/startarguments.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Qt's options that take a value, and those that stand alone.
const QStringList kQtValueOptions = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("display"),
    QStringLiteral("geometry"),        QStringLiteral("session"),
};
const QStringList kQtFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                              QStringLiteral("nograb"), QStringLiteral("dograb"),
                              QStringLiteral("sync")};

// Drops one or two leading dashes and any '=value', so '--style=fusion' gives 'style' and
// '-platform' gives 'platform'. With no '=', indexOf returns -1 and left(-1) keeps the whole name.
QString optionName(const QString &argument)
{
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(u'='));
}

} // namespace

StartArguments StartArguments::parse(const QStringList &arguments)
{
    StartArguments start;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone '-' is not taken as an option and goes on to the path checks.
        if (argument.startsWith(u'-') && argument.size() > 1) {
            const QString name = optionName(argument);
            if (kQtFlags.contains(name))
                continue;
            if (kQtValueOptions.contains(name)) {
                // Without '=', the next argument is the value and ++i steps over it. '-style'
                // given as the last argument has no value.
                if (!argument.contains(u'=') && ++i >= arguments.size()) {
                    start.error = QStringLiteral("option '%1' needs a value").arg(argument);
                    return start;
                }
                continue;
            }
            start.error = QStringLiteral("unknown option '%1'").arg(argument);
            return start;
        }
        const QFileInfo info(argument);
        if (!info.exists()) {
            // A bare word is more likely a mistyped command than a file.
            const bool word = !argument.contains(u'/') && !argument.contains(u'.');
            start.error = word ? QStringLiteral("unknown command '%1'").arg(argument)
                               : QStringLiteral("no such file or folder: '%1'").arg(argument);
            return start;
        }
        // The path is made absolute and cleaned, so what is stored does not depend on the working
        // folder or on how the path was written.
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        const QString suffix = info.suffix();
        if (info.isDir()) {
            // A second folder is an error even when it names the same folder as the first.
            if (!start.folder.isEmpty()) {
                start.error =
                    QStringLiteral("only one folder opens as the workspace: '%1'").arg(argument);
                return start;
            }
            start.folder = path;
        } else if (suffix == QLatin1String("envscn") || suffix == QLatin1String("py")) {
            start.documents.append(path);
        } else if (suffix == QLatin1String("envrun")) {
            start.runs.append(path);
        } else {
            start.error = QStringLiteral("'%1' is not a scene (.envscn), a script (.py), a saved "
                                         "run (.envrun) or a folder")
                              .arg(argument);
            return start;
        }
    }
    return start;
}
