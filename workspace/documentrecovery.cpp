/*
 * Ties a disk watcher and an autosaver to the given document managers. start makes the watcher
 * once, then opens a recovery session and an autosaver that writes into its folder. The watcher's
 * diverged signal feeds the autosaver. endSession stops copying and removes the session.
 */
#include "workspace/documentrecovery.h"

#include "core/recoverysession.h"
#include "workspace/autosaver.h"
#include "workspace/diskwatcher.h"
#include "workspace/recoveryoffer.h"
#include "workspace/workspacemanager.h"

DocumentRecovery::DocumentRecovery(const QList<WorkspaceManager *> &managers, EditorTab *tabs,
                                   QObject *parent)
    : QObject(parent)
    , m_managers(managers)
    , m_tabs(tabs)
{}

DocumentRecovery::~DocumentRecovery()
{
    // The copies are written before the lock goes: another start must not claim a half-written
    // session.
    delete m_autosaver;
}

bool DocumentRecovery::start(const QString &root, QString *error)
{
    // The watcher is made at most once. A retry after a failed session creation does not make the
    // managers followed twice.
    if (!m_watcher) {
        m_watcher = new DiskWatcher(m_tabs, this);
        for (WorkspaceManager *manager : std::as_const(m_managers))
            m_watcher->follow(manager);
    }
    // Already started: a repeated call keeps the session and autosaver it has.
    if (m_session)
        return true;
    m_session = RecoverySession::create(root, error);
    if (!m_session)
        return false;
    m_autosaver = new Autosaver(m_session->folder(), this);
    for (WorkspaceManager *manager : std::as_const(m_managers))
        m_autosaver->follow(manager);
    connect(m_autosaver, &Autosaver::copyFailed, this, &DocumentRecovery::autosaveFailed);
    // A document that came to differ from its file without an edit is kept as well.
    connect(m_watcher, &DiskWatcher::diverged, m_autosaver, &Autosaver::schedule);
    return true;
}

QList<Workspace *> DocumentRecovery::offerLeftovers(const QString &root)
{
    return RecoveryOffer(m_managers, m_tabs, m_autosaver).run(root);
}

void DocumentRecovery::endSession()
{
    // Stopping waits for the writes under way, so the folder is not removed while a copy is still
    // being written into it.
    if (m_autosaver)
        m_autosaver->stop();
    if (m_session)
        m_session->remove();
    m_session.reset();
}

QString DocumentRecovery::sessionFolder() const
{
    return m_session ? m_session->folder() : QString();
}
