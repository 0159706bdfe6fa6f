/*
 * Derives every path of a run from one cleaned absolute base: <base>.envrun, the folder <base>
 * itself, and <base>.zip and <base>.rllib beside it.
 */
#include "training/runpaths.h"

#include "training/runfile.h"

#include <QDir>

RunPaths RunPaths::in(const QString &dir, const QString &sceneName, const QDateTime &started)
{
    const QString base =
        QDir::cleanPath(QDir(dir).absoluteFilePath(runfile::baseNameFor(sceneName, started)));
    RunPaths paths;
    paths.runFile = base + QLatin1Char('.') + QLatin1String(runfile::kSuffix);
    paths.folder = base;
    paths.model = base + QStringLiteral(".zip");
    paths.rllibCheckpoint = base + QStringLiteral(".rllib");
    return paths;
}
