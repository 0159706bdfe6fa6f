#pragma once

#include <QList>
#include <QString>

class Autosaver;
class EditorTab;
class Workspace;
class WorkspaceManager;
struct RecoveryCopy;

// Offers the recovery copies left by sessions that did not quit normally and restores the ones
// the user picks, each in a tab marked modified so that he decides whether to save over the
// file. A copy whose file changed on disk since (or is open already) is restored beside the
// file, under a name that says so. Copies cut short are named in a message and never restored.
class RecoveryOffer final
{
public:
    RecoveryOffer(const QList<WorkspaceManager *> &managers, EditorTab *tabs, Autosaver *autosaver);

    // Claims the sessions under root whose program is gone, asks about their copies and
    // restores the chosen ones. Returns the documents restored.
    QList<Workspace *> run(const QString &root);

    // How the copy stands against its file now, as the question shows it.
    static QString stateOf(const RecoveryCopy &copy);
    // The tab name of a copy restored beside its file: "scene (recovered).envscn".
    static QString besideName(const QString &fileName);

private:
    WorkspaceManager *managerOf(int kind) const;
    Workspace *restore(const RecoveryCopy &copy, WorkspaceManager *manager, QString *error);

    QList<WorkspaceManager *> m_managers;
    EditorTab *m_tabs;
    Autosaver *m_autosaver;
};
