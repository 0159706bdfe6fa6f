#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLockFile;

// One program's folder of recovery copies under the recovery root, with the lock that says the
// program is still running. A session that quits normally removes its folder; a folder left
// behind by a crash or a kill is claimed by the next program to start, and by that one alone.
class RecoverySession final
{
public:
    ~RecoverySession(); // lets go of the lock and leaves the copies where they are
    RecoverySession(const RecoverySession &) = delete;
    RecoverySession &operator=(const RecoverySession &) = delete;

    // The recovery root in the user's cache (XDG_CACHE_HOME): qorv/recovery.
    static QString defaultRoot();
    // A new session of this program under root, locked while it lives; null, with the reason,
    // when its folder cannot be made.
    static std::unique_ptr<RecoverySession> create(const QString &root, QString *error = nullptr);
    // The sessions under root whose program no longer runs, each now locked by this program.
    // A session that is still running stays locked by its own program and is not listed.
    static std::vector<std::unique_ptr<RecoverySession>> claimLeftovers(const QString &root);

    QString folder() const;
    // The recovery copies in the folder, in the order of their names.
    QStringList copies() const;
    // Removes the folder with all its copies, and the lock.
    void remove();

private:
    RecoverySession(const QString &root, const QString &id, std::unique_ptr<QLockFile> lock);

    QString m_root;
    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
};
