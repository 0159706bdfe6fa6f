/*
 * Restores documents from the recovery copies of sessions handed over by
 * RecoverySession::claimLeftovers. Each copy file is decoded and paired with the WorkspaceManager
 * whose type matches the copy's kind. Unreadable copies and unknown kinds are named in one warning
 * and deleted. The rest are sorted by the time they were taken and offered in one question, asked
 * through the first manager's prompts and window. Each chosen copy opens either in place or beside
 * its file, and is marked modified and scheduled for autosave. The claimed sessions are removed
 * only when no chosen copy failed to restore.
 */
#include "workspace/recoveryoffer.h"

#include "core/filestamp.h"
#include "core/recoverycopy.h"
#include "core/recoverysession.h"
#include "editor/view.h"
#include "workspace/autosaver.h"
#include "workspace/documentprompts.h"
#include "workspace/editortab.h"
#include "workspace/workspacemanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A decoded copy and the manager for its kind; manager stays null when the kind matches no
// manager.
struct Found
{
    RecoveryCopy copy;
    WorkspaceManager *manager = nullptr;
};

// True only when the file exists now and either its stamp differs from the one recorded in the
// copy or the file is already open. A copy whose file is gone is therefore restored in place.
bool isBeside(const RecoveryCopy &copy, WorkspaceManager *manager)
{
    const QString path = WorkspaceManager::normalizedPath(copy.filePath);
    const FileStamp now = FileStamp::of(path);
    return now.exists() && (now != copy.fileStamp || manager->findDocument(path));
}

} // namespace

RecoveryOffer::RecoveryOffer(const QList<WorkspaceManager *> &managers, EditorTab *tabs,
                             Autosaver *autosaver)
    : m_managers(managers)
    , m_tabs(tabs)
    , m_autosaver(autosaver)
{}

// The checks run in order: no recorded path, then a missing file, then an unchanged stamp; any
// other stamp means the file changed.
QString RecoveryOffer::stateOf(const RecoveryCopy &copy)
{
    if (copy.filePath.isEmpty())
        return QStringLiteral("never saved to a file");
    const FileStamp now = FileStamp::of(copy.filePath);
    if (!now.exists())
        return QStringLiteral("its file is gone");
    if (now == copy.fileStamp)
        return QStringLiteral("newer than the file on disk");
    return QStringLiteral("the file changed on disk since: restored beside it");
}

// "scene.envscn" gives "scene (recovered).envscn". "a.tar.gz" gives "a.tar (recovered).gz", since
// only the last suffix is kept. "Makefile" has no suffix and gives "Makefile (recovered)".
QString RecoveryOffer::besideName(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? fileName : info.completeBaseName();
    return suffix.isEmpty() ? base + QStringLiteral(" (recovered)")
                            : QStringLiteral("%1 (recovered).%2").arg(base, suffix);
}

// Returns the first manager whose type, as an int, equals kind. Null marks the copy as a kind that
// cannot be restored.
WorkspaceManager *RecoveryOffer::managerOf(int kind) const
{
    for (WorkspaceManager *manager : m_managers) {
        if (int(manager->type()) == kind)
            return manager;
    }
    return nullptr;
}

QList<Workspace *> RecoveryOffer::run(const QString &root)
{
    // With no leftover sessions or no managers there is nothing to offer and nothing to ask.
    std::vector<std::unique_ptr<RecoverySession>> sessions = RecoverySession::claimLeftovers(root);
    if (sessions.empty() || m_managers.isEmpty())
        return {};
    WorkspaceManager *asker = m_managers.constFirst();
    QList<Found> found;
    QStringList damaged;
    QStringList damagedFiles;
    for (const auto &session : sessions) {
        for (const QString &path : session->copies()) {
            QFile file(path);
            Found entry;
            // This message stands when the file fails to open; decode may replace it with its own
            // reason.
            QString error = QStringLiteral("It cannot be read.");
            const bool read = file.open(QIODevice::ReadOnly)
                              && recoverycopy::decode(file.readAll(), &entry.copy, &error);
            entry.manager = managerOf(entry.copy.kind);
            if (read && entry.manager) {
                found.append(entry);
                continue;
            }
            // The copy decoded but no manager handles its kind.
            if (read)
                error = QStringLiteral("It holds a kind of document this Qorv does not know.");
            // A copy that recorded a document path is named by that path; otherwise it is named by
            // its own copy file.
            const QString name = entry.copy.filePath.isEmpty()
                                     ? QFileInfo(path).fileName()
                                     : QDir::toNativeSeparators(entry.copy.filePath);
            damaged.append(QStringLiteral("%1: %2").arg(name, error));
            damagedFiles.append(path);
        }
    }
    if (!damaged.isEmpty()) {
        asker->prompts()->warn(asker->window(), QStringLiteral("Recovery"),
                               QStringLiteral("These recovery copies are not whole and were not "
                                              "restored:\n%1")
                                   .arg(damaged.join(u'\n')));
        // Said once: a copy that does not read never will.
        for (const QString &path : std::as_const(damagedFiles))
            QFile::remove(path);
    }
    // The stable sort keeps claim order for equal times. The indices askRestore returns refer to
    // this sorted list.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.copy.taken < b.copy.taken; });

    // Starts as an empty list rather than no answer. When only damaged copies were found, the code
    // therefore falls through and the sessions are still removed below.
    std::optional<QList<int>> chosen = QList<int>();
    if (!found.isEmpty()) {
        QList<RecoveryChoice> choices;
        for (const Found &entry : std::as_const(found)) {
            const QString name =
                entry.copy.fileName.isEmpty() ? QStringLiteral("untitled") : entry.copy.fileName;
            choices.append({name, entry.copy.filePath, entry.copy.taken, stateOf(entry.copy)});
        }
        chosen = asker->prompts()->askRestore(asker->window(), choices);
    }
    // No answer keeps the copies for the next start, the sessions unlocked again.
    if (!chosen)
        return {};

    QList<Workspace *> restored;
    QStringList failed;
    for (int index : std::as_const(*chosen)) {
        // An index outside the offered list is ignored.
        if (index < 0 || index >= found.size())
            continue;
        QString error;
        if (Workspace *workspace = restore(found.at(index).copy, found.at(index).manager, &error))
            restored.append(workspace);
        else
            failed.append(QStringLiteral("%1: %2").arg(found.at(index).copy.fileName, error));
    }
    if (!failed.isEmpty()) {
        // Their copies stay for the next start.
        asker->prompts()->warn(
            asker->window(), QStringLiteral("Recovery"),
            QStringLiteral("These recovery copies could not be restored and are kept:\n%1")
                .arg(failed.join(u'\n')));
        // No session is removed on this path, so even the copies that were restored remain for the
        // next start.
        return restored;
    }
    // Every chosen copy restored, or none was chosen. All claimed sessions are removed, including
    // those whose copies were not picked.
    for (const auto &session : sessions)
        session->remove();
    return restored;
}

Workspace *RecoveryOffer::restore(const RecoveryCopy &copy, WorkspaceManager *manager,
                                  QString *error)
{
    const QString path = WorkspaceManager::normalizedPath(copy.filePath);
    Workspace *workspace = nullptr;
    // In the beside case the current file is opened first. The copy then opens without the file's
    // path and under besideName, e.g. "scene (recovered).envscn".
    if (isBeside(copy, manager)) {
        // The file as it is now opens in its own tab, the copy beside it: neither hides the
        // other.
        manager->openWorkspaceFromPath(path);
        workspace =
            manager->openRecovered(copy.bytes, QString(), besideName(copy.fileName), path, error);
    } else {
        // In place, the tab is named from the normalized path, falling back to the copy's recorded
        // name for a document never saved.
        const QString name = path.isEmpty() ? copy.fileName : QFileInfo(path).fileName();
        workspace = manager->openRecovered(copy.bytes, path, name, path, error);
    }
    if (!workspace)
        return nullptr;
    // Only a View gets markUnsaved, while every restored document is flagged modified in its tab,
    // so leaving it unsaved must be the user's choice.
    if (auto *view = dynamic_cast<View *>(workspace))
        view->markUnsaved();
    m_tabs->setModified(workspace, true);
    // Kept in this session's copies from the start: a second crash loses nothing either.
    if (m_autosaver)
        m_autosaver->schedule(workspace);
    return workspace;
}
