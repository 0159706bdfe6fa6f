#include "workspace/diskwatcher.h"

#include "editor/view.h"
#include "workspace/documentprompts.h"
#include "workspace/editortab.h"
#include "workspace/workspacemanager.h"

#include <QFile>
#include <QPointer>

#include <utility>

DiskWatcher::DiskWatcher(EditorTab *tabs, QObject *parent)
    : QObject(parent)
    , m_tabs(tabs)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &DiskWatcher::checkPending);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DiskWatcher::fileChanged);
    // A closed document is no longer asked about, even while it waits to be deleted.
    connect(tabs, &EditorTab::workspaceClosed, this,
            [this](Workspace *workspace) { forget(dynamic_cast<QObject *>(workspace)); });
}

void DiskWatcher::follow(WorkspaceManager *manager)
{
    for (Workspace *workspace : manager->documents())
        watch(manager, workspace);
    connect(manager, &WorkspaceManager::workspaceLoaded, this,
            [this, manager](Workspace *workspace) { watch(manager, workspace); });
    // A save (Save As too) makes the document match its file, wherever that now is.
    connect(manager, &WorkspaceManager::workspaceSaved, this,
            [this, manager](Workspace *workspace) { watch(manager, workspace); });
    connect(manager, &WorkspaceManager::fileRewritten, this, [this](const QString &path) {
        for (Watched &watched : m_watched) {
            if (watched.path == path)
                watched.stamp = FileStamp::of(path);
        }
    });
}

void DiskWatcher::watch(WorkspaceManager *manager, Workspace *workspace)
{
    auto *object = dynamic_cast<QObject *>(workspace);
    if (!object)
        return;
    auto found = m_watched.find(object);
    if (found == m_watched.end()) {
        found = m_watched.insert(object, {workspace, manager, QString(), {}});
        // Only the address is used: the object is half destroyed.
        connect(object, &QObject::destroyed, this, &DiskWatcher::forget);
    }
    restamp(*found);
    refreshPaths();
}

void DiskWatcher::forget(QObject *document)
{
    if (m_watched.remove(document))
        refreshPaths();
}

void DiskWatcher::restamp(Watched &watched)
{
    watched.path = WorkspaceManager::normalizedPath(watched.workspace->filePath);
    watched.stamp = FileStamp::of(watched.path);
}

void DiskWatcher::refreshPaths()
{
    QSet<QString> wanted;
    for (const Watched &watched : std::as_const(m_watched)) {
        if (!watched.path.isEmpty() && watched.stamp.exists())
            wanted.insert(watched.path);
    }
    const QStringList watching = m_watcher.files();
    for (const QString &path : watching) {
        if (!wanted.remove(path))
            m_watcher.removePath(path);
    }
    if (!wanted.isEmpty())
        m_watcher.addPaths(wanted.values());
}

void DiskWatcher::fileChanged(const QString &path)
{
    m_pending.insert(path);
    m_settle.start();
}

void DiskWatcher::checkPending()
{
    // A question is open: the files are looked at once it is answered.
    if (m_asking)
        return;
    const QSet<QString> pending = std::exchange(m_pending, {});
    // Watched again before the files are looked at: a change made between the look and the
    // watch would otherwise go unseen.
    refreshPaths();
    QList<QObject *> due;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        // A document renamed or deleted through the explorer has followed already.
        const QString now = WorkspaceManager::normalizedPath(it->workspace->filePath);
        if (pending.contains(it->path) || now != it->path)
            due.append(it.key());
    }
    // Each question may close or replace documents: every one is looked up again.
    for (QObject *document : std::as_const(due))
        check(document);
    refreshPaths();
    if (!m_pending.isEmpty())
        m_settle.start();
}

void DiskWatcher::check(QObject *document)
{
    auto found = m_watched.find(document);
    if (found == m_watched.end())
        return;
    Watched &watched = *found;
    const QString current = WorkspaceManager::normalizedPath(watched.workspace->filePath);
    if (current != watched.path) {
        // Deleted through the explorer: the document now lives only in memory.
        const bool lostFile = current.isEmpty() && !watched.path.isEmpty();
        restamp(watched);
        if (lostFile)
            emit diverged(watched.workspace);
        return;
    }
    if (watched.path.isEmpty())
        return;
    const FileStamp now = FileStamp::of(watched.path);
    if (now == watched.stamp)
        return;
    if (!now.exists()) {
        // The tabs keep the document, marked modified and "(deleted)", and forget its file.
        m_tabs->fileDeleted(watched.path);
        Workspace *workspace = watched.workspace;
        restamp(watched);
        emit diverged(workspace);
        return;
    }
    if (matchesDocument(watched)) {
        watched.stamp = now;
        return;
    }
    const int tab = m_tabs->indexOf(watched.workspace);
    const bool modified = m_tabs->tabInfo(tab).modified;
    WorkspaceManager *manager = watched.manager;
    Workspace *workspace = watched.workspace;
    const QPointer<QObject> guard(document);
    m_asking = true;
    const bool reload =
        manager->prompts()->askReload(manager->window(), workspace->fileName, modified);
    m_asking = false;
    // The question may have been open for long: the document may be gone or closed.
    if (!guard || !m_watched.contains(document))
        return;
    if (reload && manager->reloadWorkspace(workspace))
        return;
    if (auto again = m_watched.find(document); again != m_watched.end())
        keepUsersVersion(*again);
}

bool DiskWatcher::matchesDocument(Watched &watched) const
{
    QFile file(watched.path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray mine;
    return watched.manager->documentBytes(watched.workspace, &mine) && file.readAll() == mine;
}

void DiskWatcher::keepUsersVersion(Watched &watched)
{
    // This change is not asked about again; the next one is.
    watched.stamp = FileStamp::of(watched.path);
    Workspace *workspace = watched.workspace;
    if (auto *view = dynamic_cast<View *>(workspace))
        view->markUnsaved();
    m_tabs->setModified(workspace, true);
    emit diverged(workspace);
}
