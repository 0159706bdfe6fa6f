#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class Autosaver;
class DiskWatcher;
class EditorTab;
class RecoverySession;
class Workspace;
class WorkspaceManager;

// Keeps the open documents safe from a crash and from other programs: autosaves them into this
// program's recovery session, offers at start what sessions that did not quit normally left,
// and notices their files changing on disk.
class DocumentRecovery final : public QObject
{
    Q_OBJECT

public:
    DocumentRecovery(const QList<WorkspaceManager *> &managers, EditorTab *tabs,
                     QObject *parent = nullptr);
    // Lets go of the session and keeps its copies: only a normal quit (endSession) drops them.
    ~DocumentRecovery() override;

    // Starts this program's session under root and the watching of files. False, with the
    // reason, when the session cannot be made: the documents are then not autosaved.
    bool start(const QString &root, QString *error = nullptr);
    // Offers the copies left under root by programs no longer running. Returns the documents
    // restored.
    QList<Workspace *> offerLeftovers(const QString &root);
    // The program quits normally with every document settled: the session and its copies go.
    void endSession();

    Autosaver *autosaver() const { return m_autosaver; }
    QString sessionFolder() const;

signals:
    // An autosave could not be written; the documents are as they were.
    void autosaveFailed(const QString &reason);

private:
    QList<WorkspaceManager *> m_managers;
    EditorTab *m_tabs;
    std::unique_ptr<RecoverySession> m_session;
    Autosaver *m_autosaver = nullptr;
    DiskWatcher *m_watcher = nullptr;
};
