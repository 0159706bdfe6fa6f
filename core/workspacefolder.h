#pragma once

#include <QString>

// The workspace folder open in the explorer, and the program's own folder: the one place the
// window, the document managers and the training controls ask where files go and where file
// dialogs start. The main window owns it; the others are handed it or the folder they need.
class WorkspaceFolder final
{
public:
    explicit WorkspaceFolder(const QString &rootDir = QString());

    // The folder above the executable's, which holds the examples.
    QString rootDir() const { return m_rootDir; }
    // The open workspace folder, clean and absolute; empty while none is open.
    QString path() const { return m_path; }
    bool isOpen() const { return !m_path.isEmpty(); }
    // An empty path closes the workspace.
    void setPath(const QString &path);
    // Where file dialogs start: the workspace folder, else the user's home, where their own files
    // are (not the program's folder).
    QString dialogDir() const;

private:
    QString m_rootDir;
    QString m_path;
};
