#include "workspace/autosaver.h"

#include "core/filewriter.h"
#include "core/recoverycopy.h"
#include "editor/view.h"
#include "scripteditor/scripteditor.h"
#include "workspace/workspacemanager.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIODevice>

#include <algorithm>

Autosaver::Autosaver(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    m_writer.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Autosaver::copyDue);
    m_clock.start();
}

Autosaver::~Autosaver()
{
    m_writer.waitForDone();
}

void Autosaver::follow(WorkspaceManager *manager)
{
    for (Workspace *workspace : manager->documents()) {
        track(manager, workspace);
        // A scene edited before the autosave started is copied too.
        if (auto *view = dynamic_cast<View *>(workspace); view && view->isModified())
            schedule(workspace);
    }
    connect(manager, &WorkspaceManager::workspaceLoaded, this,
            [this, manager](Workspace *workspace) { track(manager, workspace); });
    // The document still matches the file as far as it did: a copy of it is not restored beside
    // the file for that change.
    connect(manager, &WorkspaceManager::fileRewritten, this, [this](const QString &path) {
        for (Tracked &tracked : m_tracked) {
            if (WorkspaceManager::normalizedPath(tracked.workspace->filePath) == path)
                tracked.stamp = FileStamp::of(path);
        }
    });
    connect(manager, &WorkspaceManager::workspaceSaved, this, [this](Workspace *workspace) {
        auto found = m_tracked.find(dynamic_cast<QObject *>(workspace));
        if (found == m_tracked.end())
            return;
        // Save As may have given it another file: the stamp is of the file it now has.
        found->stamp = FileStamp::of(workspace->filePath);
        dropCopy(*found);
    });
}

void Autosaver::track(WorkspaceManager *manager, Workspace *workspace)
{
    auto *object = dynamic_cast<QObject *>(workspace);
    if (!object || m_tracked.contains(object))
        return;
    Tracked tracked;
    tracked.workspace = workspace;
    tracked.manager = manager;
    tracked.copyPath = QDir(m_folder).filePath(
        QStringLiteral("%1.%2").arg(m_nextNumber++).arg(QLatin1String(recoverycopy::kSuffix)));
    tracked.stamp = FileStamp::of(workspace->filePath);
    m_tracked.insert(object, tracked);

    // A closed document's copy goes with it: closing without saving is the user's choice to
    // drop the changes. Only the address is used, the object is half destroyed.
    connect(object, &QObject::destroyed, this, [this](QObject *gone) {
        auto found = m_tracked.find(gone);
        if (found == m_tracked.end())
            return;
        dropCopy(*found);
        m_tracked.erase(found);
        rearm();
    });
    if (auto *view = qobject_cast<View *>(object)) {
        connect(view, &View::modified, this, [this, object] { changed(object); });
        connect(view, &View::modifiedChanged, this, [this, object](bool modified) {
            if (modified)
                changed(object);
            else
                matchesFile(object);
        });
    } else if (auto *editor = qobject_cast<ScriptEditor *>(object)) {
        connect(editor, &ScriptEditor::modified, this, [this, object] { changed(object); });
    }
}

void Autosaver::schedule(Workspace *workspace)
{
    changed(dynamic_cast<QObject *>(workspace));
}

void Autosaver::changed(QObject *document)
{
    auto found = m_tracked.find(document);
    if (m_stopped || found == m_tracked.end())
        return;
    const qint64 now = m_clock.elapsed();
    if (found->firstChange < 0)
        found->firstChange = now;
    m_lastChange = now;
    rearm();
}

void Autosaver::matchesFile(QObject *document)
{
    auto found = m_tracked.find(document);
    if (found == m_tracked.end())
        return;
    dropCopy(*found);
    rearm();
}

void Autosaver::rearm()
{
    qint64 oldest = -1;
    for (const Tracked &tracked : std::as_const(m_tracked)) {
        if (tracked.firstChange >= 0 && (oldest < 0 || tracked.firstChange < oldest))
            oldest = tracked.firstChange;
    }
    if (m_stopped || oldest < 0) {
        m_timer.stop();
        return;
    }
    const qint64 due = std::min(m_lastChange + kQuietMs, oldest + kLongestMs);
    m_timer.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
}

void Autosaver::copyDue()
{
    // Not in the middle of a drag: the copy would hold a half-made move, and the drag would
    // stutter. It is taken once the button is up.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_timer.start(kDragRetryMs);
        return;
    }
    saveNow();
}

void Autosaver::saveNow()
{
    if (m_stopped)
        return;
    for (Tracked &tracked : m_tracked) {
        if (tracked.firstChange >= 0)
            write(tracked);
    }
    m_timer.stop();
}

void Autosaver::write(Tracked &tracked)
{
    tracked.firstChange = -1;
    // An undo back to the saved state may be reported after the edit it undid.
    if (auto *view = dynamic_cast<View *>(tracked.workspace); view && !view->isModified()) {
        dropCopy(tracked);
        return;
    }
    RecoveryCopy copy;
    if (!tracked.manager->documentBytes(tracked.workspace, &copy.bytes)) {
        emit copyFailed(QStringLiteral("The recovery copy of \"%1\" could not be made.")
                            .arg(tracked.workspace->fileName));
        return;
    }
    copy.kind = int(tracked.manager->type());
    copy.filePath = tracked.workspace->filePath;
    copy.fileName = tracked.workspace->fileName;
    copy.taken = QDateTime::currentDateTime();
    copy.fileStamp = tracked.stamp;
    tracked.hasCopy = true;
    const QString path = tracked.copyPath;
    m_writer.start([this, copy = std::move(copy), path] {
        // Encoded and checksummed here too: only the document's serialisation costs the GUI
        // thread. The copy replaces the last one whole or not at all.
        const QByteArray data = recoverycopy::encode(copy);
        QString error;
        const bool written = filewriter::replace(
            path, [&data](QIODevice &device) { return device.write(data) == data.size(); }, &error);
        QMetaObject::invokeMethod(
            this,
            [this, written, error, file = copy.filePath] {
                if (written)
                    emit copyWritten(file);
                else
                    emit copyFailed(
                        QStringLiteral("A recovery copy could not be written: %1").arg(error));
            },
            Qt::QueuedConnection);
    });
}

void Autosaver::dropCopy(Tracked &tracked)
{
    tracked.firstChange = -1;
    if (!tracked.hasCopy)
        return;
    tracked.hasCopy = false;
    m_writer.start([path = tracked.copyPath] { QFile::remove(path); });
}

void Autosaver::waitForWrites()
{
    m_writer.waitForDone();
}

void Autosaver::stop()
{
    m_stopped = true;
    m_timer.stop();
    for (Tracked &tracked : m_tracked)
        tracked.firstChange = -1;
    waitForWrites();
}

QString Autosaver::copyPath(Workspace *workspace) const
{
    const auto found = m_tracked.constFind(dynamic_cast<QObject *>(workspace));
    return found != m_tracked.constEnd() && found->hasCopy ? found->copyPath : QString();
}
