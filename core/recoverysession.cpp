#include "core/recoverysession.h"

#include "core/recoverycopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString lockPath(const QString &root, const QString &id)
{
    return QDir(root).filePath(id + QStringLiteral(".lock"));
}

std::unique_ptr<QLockFile> tryLock(const QString &root, const QString &id)
{
    auto lock = std::make_unique<QLockFile>(lockPath(root, id));
    // A lock is stale only when its program is gone, never because it is old: a session may
    // run for days.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

RecoverySession::RecoverySession(const QString &root, const QString &id,
                                 std::unique_ptr<QLockFile> lock)
    : m_root(root)
    , m_id(id)
    , m_lock(std::move(lock))
{}

RecoverySession::~RecoverySession() = default;

QString RecoverySession::defaultRoot()
{
    // The generic cache folder, not the application's: the program and its test drivers share
    // the one root whatever their names.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("qorv/recovery"));
}

std::unique_ptr<RecoverySession> RecoverySession::create(const QString &root, QString *error)
{
    const auto fail = [error, &root](const QString &reason) {
        if (error)
            *error = QStringLiteral("Could not make the recovery folder in \"%1\": %2")
                         .arg(QDir::toNativeSeparators(root), reason);
        return nullptr;
    };
    if (!QDir().mkpath(root))
        return fail(QStringLiteral("the folder cannot be created."));
    const QString id = QStringLiteral("%1-%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QDateTime::currentMSecsSinceEpoch(), 0, 36);
    // The lock comes before the folder: a folder is never seen without its running program's
    // lock, so another start cannot take it for a leftover.
    std::unique_ptr<QLockFile> lock = tryLock(root, id);
    if (!lock)
        return fail(QStringLiteral("its lock cannot be taken."));
    if (!QDir(root).mkpath(id))
        return fail(QStringLiteral("the folder cannot be created."));
    return std::unique_ptr<RecoverySession>(new RecoverySession(root, id, std::move(lock)));
}

std::vector<std::unique_ptr<RecoverySession>> RecoverySession::claimLeftovers(const QString &root)
{
    std::vector<std::unique_ptr<RecoverySession>> claimed;
    const QStringList ids = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &id : ids) {
        if (std::unique_ptr<QLockFile> lock = tryLock(root, id))
            claimed.push_back(
                std::unique_ptr<RecoverySession>(new RecoverySession(root, id, std::move(lock))));
    }
    return claimed;
}

QString RecoverySession::folder() const
{
    return QDir(m_root).filePath(m_id);
}

QStringList RecoverySession::copies() const
{
    const QDir dir(folder());
    QStringList paths;
    const QStringList names = dir.entryList(
        {QStringLiteral("*.") + QLatin1String(recoverycopy::kSuffix)}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
}

void RecoverySession::remove()
{
    QDir(folder()).removeRecursively();
    // Unlocking deletes the lock file.
    m_lock->unlock();
}
