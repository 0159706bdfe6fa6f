/*
 * Keeps the program's root folder and the open workspace folder.
 */
#include "core/workspacefolder.h"

#include <QDir>
#include <QFileInfo>

WorkspaceFolder::WorkspaceFolder(const QString &rootDir)
    : m_rootDir(rootDir)
{}

void WorkspaceFolder::setPath(const QString &path)
{
    // A relative path is made absolute against the current directory, then cleaned of "." and ".."
    // parts.
    m_path = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString WorkspaceFolder::dialogDir() const
{
    return m_path.isEmpty() ? QDir::homePath() : m_path;
}
