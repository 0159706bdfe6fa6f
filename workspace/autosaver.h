#pragma once

#include "core/filestamp.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

class Workspace;
class WorkspaceManager;

// Keeps a recovery copy of every modified document in a session folder: taken a few seconds
// after the last change, and at least every 30 seconds while changes go on. The document is
// serialised here, on the GUI thread, and written on a thread of its own, so that typing and
// dragging never wait for the disk. A copy goes when its document is saved, matches its file
// again or is closed.
class Autosaver final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kQuietMs = 3000;
    static constexpr int kLongestMs = 30000;
    static constexpr int kDragRetryMs = 250;

    Autosaver(const QString &folder, QObject *parent = nullptr);
    // Waits for the writes under way.
    ~Autosaver() override;

    // Follows the documents the manager opens from now on, and the one it has.
    void follow(WorkspaceManager *manager);
    // The document changed without an edit of the user's (restored, or its file changed on
    // disk): it is copied like an edited one.
    void schedule(Workspace *workspace);
    // Copies every document with changes not yet copied, now.
    void saveNow();
    // Blocks until every copy asked for so far is written or removed.
    void waitForWrites();
    // Stops copying; the copies already written stay.
    void stop();
    // The copy file of the document, empty while it has none.
    QString copyPath(Workspace *workspace) const;

signals:
    // A copy of the document whose file is filePath (empty for none) is on disk.
    void copyWritten(const QString &filePath);
    void copyFailed(const QString &reason);

private:
    struct Tracked
    {
        Workspace *workspace = nullptr;
        WorkspaceManager *manager = nullptr;
        QString copyPath;
        FileStamp stamp;         // the file when the document last matched it
        qint64 firstChange = -1; // on m_clock, the oldest change not yet copied; -1 for none
        bool hasCopy = false;
    };

    void track(WorkspaceManager *manager, Workspace *workspace);
    void changed(QObject *document);
    void matchesFile(QObject *document);
    void dropCopy(Tracked &tracked);
    void rearm();
    void copyDue();
    void write(Tracked &tracked);

    QString m_folder;
    QHash<QObject *, Tracked> m_tracked;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastChange = -1;
    int m_nextNumber = 1;
    bool m_stopped = false;
    // One thread: writes and removals of a copy reach the disk in the order they were asked.
    QThreadPool m_writer;
};
