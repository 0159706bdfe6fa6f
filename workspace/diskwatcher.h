#pragma once

#include "core/filestamp.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class EditorTab;
class Workspace;
class WorkspaceManager;

// Notices when another program (an editor, git, a script) changes or deletes the file of an
// open document. A changed file is offered for reading again; kept, the document is marked
// modified. A deleted file leaves the document open, marked modified, as the explorer's delete
// does. Writes that leave the file as the document would write it (the program's own saves and
// script-link updates, a touch) pass without a question.
class DiskWatcher final : public QObject
{
    Q_OBJECT

public:
    // Waits this long after the last change to a file before looking at it: editors and git
    // write a file in several steps.
    static constexpr int kSettleMs = 200;

    DiskWatcher(EditorTab *tabs, QObject *parent = nullptr);

    // Watches the files of the documents the manager opens from now on, and of those it has.
    void follow(WorkspaceManager *manager);

signals:
    // The document no longer matches its file, though the user did not edit it.
    void diverged(Workspace *workspace);

private:
    struct Watched
    {
        Workspace *workspace = nullptr;
        WorkspaceManager *manager = nullptr;
        QString path;    // normalised; empty for a document without a file
        FileStamp stamp; // the file as the document last matched it, or as the user last saw it
    };

    void watch(WorkspaceManager *manager, Workspace *workspace);
    void forget(QObject *document);
    // The document's file as it is now is the one it matches.
    static void restamp(Watched &watched);
    // Watches exactly the files of the documents, again: a file replaced by a rename (every
    // atomic save) is no longer watched under its name.
    void refreshPaths();
    void fileChanged(const QString &path);
    void checkPending();
    void check(QObject *document);
    bool matchesDocument(Watched &watched) const;
    void keepUsersVersion(Watched &watched);

    EditorTab *m_tabs;
    QFileSystemWatcher m_watcher;
    QHash<QObject *, Watched> m_watched;
    QSet<QString> m_pending;
    QTimer m_settle;
    bool m_asking = false;
};
