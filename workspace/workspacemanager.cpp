/*
 * Runs the shared life of one kind of document. New, open, reload and recovery all build a fresh
 * Workspace with createWorkspace and fill it (or write its file) before registering it and
 * emitting signals; a failed read or write deletes it unseen. Scenes go through QDataStream and
 * every other kind through text, written as UTF-8. m_documents pairs each document with its
 * QObject so that its destroyed signal removes it, and m_current is reset whenever the current
 * document is dropped or destroyed.
 */
#include "workspace/workspacemanager.h"

#include "core/filewriter.h"
#include "core/workspacefolder.h"
#include "scripteditor/scripttext.h"
#include "workspace/documentprompts.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QWidget>

namespace {

// Null when the workspace is not also a QObject; adopt then does not track it and discard deletes
// nothing.
QObject *objectOf(Workspace *workspace)
{
    return dynamic_cast<QObject *>(workspace);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

WorkspaceManager::WorkspaceManager(WorkspaceType type, const QString &extension,
                                   const QString &fileFilter, const QString &newTitle,
                                   QWidget *window)
    : QObject(window)
    , m_type(type)
    , m_extension(extension)
    , m_fileFilter(fileFilter)
    , m_newTitle(newTitle)
    , m_window(window)
{}

void WorkspaceManager::setPrompts(DocumentPrompts *prompts)
{
    m_prompts = prompts;
}

QString WorkspaceManager::workspaceDir() const
{
    // Empty without a folder, which makes newWorkspace ask for a full save path instead of a name.
    return m_folder ? m_folder->path() : QString();
}

QString WorkspaceManager::dialogDir() const
{
    return m_folder ? m_folder->dialogDir() : QString();
}

QList<Workspace *> WorkspaceManager::documents() const
{
    QList<Workspace *> list;
    for (const Document &document : m_documents)
        list.append(document.workspace);
    return list;
}

Workspace *WorkspaceManager::findDocument(const QString &path) const
{
    // Both sides are normalized alike, so relative or dotted forms match; an empty path matches
    // nothing, not even a document without a file.
    const QString wanted = normalizedPath(path);
    if (wanted.isEmpty())
        return nullptr;
    for (const Document &document : m_documents) {
        if (normalizedPath(document.workspace->filePath) == wanted)
            return document.workspace;
    }
    return nullptr;
}

QString WorkspaceManager::normalizedPath(const QString &path)
{
    // An empty path stays empty, so callers test for no file with isEmpty. A relative path
    // resolves against the working directory: with it at /w, "a/../b.py" becomes "/w/b.py".
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void WorkspaceManager::dropDocument(Workspace *workspace)
{
    // Walks backwards so removeAt keeps the remaining indices valid; disconnecting destroyed keeps
    // forget from running when the caller later deletes the document.
    for (qsizetype i = m_documents.size() - 1; i >= 0; --i) {
        if (m_documents.at(i).workspace != workspace)
            continue;
        disconnect(m_documents.at(i).object, &QObject::destroyed, this, &WorkspaceManager::forget);
        m_documents.removeAt(i);
    }
    if (m_current == workspace)
        setCurrent(nullptr);
}

bool WorkspaceManager::newWorkspace()
{
    // New files go into the open folder by name; without one the user says where the file goes.
    const QString folder = workspaceDir();
    QString path;
    if (folder.isEmpty()) {
        const QString answer =
            m_prompts->askSavePath(m_window, m_newTitle, dialogDir(),
                                   m_fileFilter + QStringLiteral("All Files (*)"), m_extension);
        if (answer.isEmpty())
            return false;
        path = normalizedPath(answer);
    } else {
        const QString name = m_prompts->askNewFileName(m_window, m_newTitle, m_extension, folder);
        if (name.isEmpty())
            return false;
        path = normalizedPath(QDir(folder).filePath(name + u'.' + m_extension));
    }

    // The file exists before anyone hears of the document, so a tab never shows a document
    // whose file could not be made.
    Workspace *workspace = createWorkspace();
    QString error;
    const auto fill = [this, workspace, &path](QIODevice &device) {
        return writeDocument(device, workspace, path);
    };
    if (!filewriter::create(path, fill, &error)) {
        discard(workspace);
        warn(QStringLiteral("Could not create \"%1\".\n%2").arg(shown(path), error));
        return false;
    }
    // filePath is set only once the file exists; while it was written, writeDocument got the new
    // path as its argument and the document had none.
    workspace->filePath = path;
    workspace->fileName = QFileInfo(path).fileName();
    adopt(workspace);
    setCurrent(workspace);
    // isNew is true only here; workspaceSaved follows because the new file already matches the
    // document.
    emit workspaceLoaded(workspace, true);
    emit setSelectPath(path);
    emit workspaceSaved(workspace);
    return true;
}

void WorkspaceManager::openWorkspace()
{
    const QString path = m_prompts->askOpenPath(m_window, QStringLiteral("Open"), dialogDir(),
                                                m_fileFilter + QStringLiteral("All Files (*)"));
    if (!path.isEmpty())
        openWorkspaceFromPath(path);
}

void WorkspaceManager::openWorkspaceFromPath(const QString &path)
{
    const QString clean = normalizedPath(path);
    if (clean.isEmpty())
        return;
    // A file already open is not read again: its document becomes current and workspaceFocused
    // asks for it to be brought forward.
    if (Workspace *open = findDocument(clean)) {
        setCurrent(open);
        emit workspaceFocused(open);
        return;
    }
    Workspace *workspace = createWorkspace();
    QString error;
    if (!readWorkspaceFile(clean, workspace, &error)) {
        discard(workspace);
        warn(QStringLiteral("Could not open \"%1\".\n%2").arg(shown(clean), error));
        return;
    }
    workspace->filePath = clean;
    workspace->fileName = QFileInfo(clean).fileName();
    // prepareOpened runs after filePath is set, so a subclass can resolve links against the file's
    // folder, and before announceOpened, so listeners see its changes.
    prepareOpened(workspace, clean);
    announceOpened(workspace);
}

void WorkspaceManager::announceOpened(Workspace *workspace)
{
    adopt(workspace);
    setCurrent(workspace);
    emit workspaceLoaded(workspace, false);
}

void WorkspaceManager::prepareOpened(Workspace *workspace, const QString &path)
{
    Q_UNUSED(workspace);
    Q_UNUSED(path);
}

void WorkspaceManager::prepareRecovered(Workspace *workspace, const QString &linkBase)
{
    Q_UNUSED(workspace);
    Q_UNUSED(linkBase);
}

Workspace *WorkspaceManager::openRecovered(const QByteArray &bytes, const QString &path,
                                           const QString &name, const QString &linkBase,
                                           QString *error)
{
    // The bytes go through the same readWorkspace a file uses, so a recovery copy must hold
    // exactly what documentBytes writes.
    Workspace *workspace = createWorkspace();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!readWorkspace(buffer, workspace, error)) {
        discard(workspace);
        return nullptr;
    }
    // An empty path leaves the recovered document without a file, so its first save asks where it
    // goes.
    workspace->filePath = normalizedPath(path);
    workspace->fileName = name;
    prepareRecovered(workspace, linkBase);
    announceOpened(workspace);
    return workspace;
}

bool WorkspaceManager::reloadWorkspace(Workspace *workspace)
{
    // A null workspace or one without a file returns false without a warning.
    const QString path = normalizedPath(workspace ? workspace->filePath : QString());
    if (path.isEmpty())
        return false;
    Workspace *fresh = createWorkspace();
    QString error;
    if (!readWorkspaceFile(path, fresh, &error)) {
        discard(fresh);
        warn(QStringLiteral("Could not read \"%1\" again; your version stays open.\n%2")
                 .arg(shown(path), error));
        return false;
    }
    fresh->filePath = path;
    fresh->fileName = QFileInfo(path).fileName();
    prepareOpened(fresh, path);
    // The old document goes first, so that the new one is the only one of its file.
    emit workspaceReplaced(workspace);
    dropDocument(workspace);
    announceOpened(fresh);
    return true;
}

bool WorkspaceManager::saveSpecificWorkspace(Workspace *workspace)
{
    if (!workspace)
        return false;
    // A document without a file asks for a path, as Save As does.
    if (!workspace->filePath.isEmpty())
        return saveToPath(workspace->filePath, workspace);
    return saveToChosenPath(workspace, QStringLiteral("Save"));
}

bool WorkspaceManager::saveSpecificWorkspaceAs(Workspace *workspace)
{
    if (!workspace)
        return false;
    return saveToChosenPath(workspace, QStringLiteral("Save As"));
}

bool WorkspaceManager::saveToChosenPath(Workspace *workspace, const QString &caption)
{
    const QString answer =
        m_prompts->askSavePath(m_window, caption, dialogDir(),
                               m_fileFilter + QStringLiteral("All Files (*)"), m_extension);
    if (answer.isEmpty())
        return false;
    const QString path = normalizedPath(answer);
    // Choosing the document's own file is a plain save: no replace question and no setSelectPath.
    if (path == normalizedPath(workspace->filePath))
        return saveToPath(path, workspace);
    // The other document of the chosen file is closed only after the user agrees and the write
    // succeeds, so a refused or failed save leaves both tabs open.
    Workspace *replaced = findDocument(path);
    if (replaced
        && !m_prompts->confirm(
            m_window, QStringLiteral("Replace"),
            QStringLiteral("\"%1\" is open in another tab. Save this document over it and close "
                           "that tab? Changes not saved in that tab are lost.")
                .arg(QFileInfo(path).fileName())))
        return false;
    QString error;
    if (!writeWorkspaceFile(path, workspace, &error)) {
        warn(QStringLiteral("Could not save \"%1\".\n%2").arg(shown(path), error));
        return false;
    }
    if (replaced)
        emit workspaceReplaced(replaced);
    // The document now lives in the file it was saved to: its tab and later saves follow.
    workspace->filePath = path;
    workspace->fileName = QFileInfo(path).fileName();
    emit workspaceSaved(workspace);
    emit setSelectPath(path);
    return true;
}

bool WorkspaceManager::saveWorkspace()
{
    return saveSpecificWorkspace(m_current);
}

bool WorkspaceManager::saveWorkspaceAs()
{
    return saveSpecificWorkspaceAs(m_current);
}

bool WorkspaceManager::saveToPath(const QString &path, Workspace *workspace)
{
    if (!workspace)
        return false;
    QString error;
    if (!writeWorkspaceFile(path, workspace, &error)) {
        warn(QStringLiteral("Could not save \"%1\".\n%2").arg(shown(path), error));
        return false;
    }
    emit workspaceSaved(workspace);
    return true;
}

// writeDocument receives the target path, while the document's filePath may still name its old
// file.
bool WorkspaceManager::writeWorkspaceFile(const QString &path, Workspace *workspace, QString *error)
{
    if (!workspace)
        return false;
    return filewriter::replace(
        path,
        [this, workspace, &path](QIODevice &device) {
            return writeDocument(device, workspace, path);
        },
        error);
}

bool WorkspaceManager::documentBytes(Workspace *workspace, QByteArray *bytes)
{
    // Cleared first so no earlier content survives; the document's own filePath is passed, as a
    // save to its own file would.
    bytes->clear();
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return workspace && writeDocument(buffer, workspace, workspace->filePath);
}

bool WorkspaceManager::writeDocument(QIODevice &device, Workspace *workspace, const QString &path)
{
    Q_UNUSED(path);
    // The format follows the manager's type; path is unused here, and SceneManager overrides this
    // method.
    if (m_type == WorkspaceType::Scene) {
        QDataStream out(&device);
        workspace->writeToStream(out);
        return out.status() == QDataStream::Ok;
    }
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);
    workspace->writeToText(out);
    // Flushed before the status check, so a device write error shows in the result.
    out.flush();
    return out.status() == QTextStream::Ok;
}

bool WorkspaceManager::readWorkspaceFile(const QString &path, Workspace *workspace,
                                         QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    return readWorkspace(file, workspace, error);
}

bool WorkspaceManager::readWorkspace(QIODevice &file, Workspace *workspace, QString *error) const
{
    if (m_type == WorkspaceType::Scene) {
        // Straight from the file: a large scene is neither copied nor read twice.
        QDataStream in(&file);
        // A scene is accepted only if readFromStream succeeds, the stream stays Ok and no bytes
        // are left over; trailing data counts as damage.
        if (!workspace->readFromStream(in) || in.status() != QDataStream::Ok || !in.atEnd()) {
            *error = QStringLiteral("It is not a readable scene file: it is empty, cut short or "
                                    "damaged. The file was left unchanged.");
            return false;
        }
        return true;
    }
    // For a real file a read error is reported before decoding; for a QBuffer qobject_cast yields
    // null and the check is skipped.
    const QByteArray bytes = file.readAll();
    if (auto *onDisk = qobject_cast<QFileDevice *>(&file);
        onDisk && onDisk->error() != QFileDevice::NoError) {
        *error = onDisk->errorString();
        return false;
    }
    QString text;
    if (!scripttext::decode(bytes, &text, error))
        return false;
    QTextStream in(&text, QIODevice::ReadOnly);
    workspace->readFromText(in);
    return true;
}

void WorkspaceManager::setCurrent(Workspace *workspace)
{
    // A document handed in from outside is followed as well, so that current never outlives it.
    if (workspace && !documents().contains(workspace))
        adopt(workspace);
    m_current = workspace;
    emit workspaceChanged(workspace);
}

void WorkspaceManager::warn(const QString &text) const
{
    m_prompts->warn(m_window, QStringLiteral("Error"), text);
}

void WorkspaceManager::adopt(Workspace *workspace)
{
    // adopt does not check for duplicates; setCurrent checks before calling it, and the other
    // callers pass fresh documents.
    QObject *object = objectOf(workspace);
    if (!object)
        return;
    m_documents.append({object, workspace});
    connect(object, &QObject::destroyed, this, &WorkspaceManager::forget);
}

void WorkspaceManager::forget(QObject *object)
{
    // The object is half destroyed: only its address is compared, nothing is called on it.
    for (qsizetype i = m_documents.size() - 1; i >= 0; --i) {
        if (m_documents.at(i).object != object)
            continue;
        Workspace *gone = m_documents.at(i).workspace;
        m_documents.removeAt(i);
        // Clearing current emits workspaceChanged(nullptr), so the destroyed document does not
        // stay current.
        if (m_current == gone)
            setCurrent(nullptr);
    }
}

void WorkspaceManager::discard(Workspace *workspace)
{
    // Only used for fresh documents that were never adopted or announced.
    delete objectOf(workspace);
}
