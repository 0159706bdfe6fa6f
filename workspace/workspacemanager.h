#pragma once

#include "core/workspace.h"

#include <QList>
#include <QObject>
#include <QString>

class DocumentPrompts;
class QIODevice;
class WorkspaceFolder;
class QWidget;

// Creates, opens and saves the documents of one kind and announces them by signals; it never
// shows a document itself. It remembers the documents it made until they are deleted, so that
// opening a file again brings its document forward instead of reading a second copy.
class WorkspaceManager : public QObject
{
    Q_OBJECT

public:
    // window is the parent of every dialog and document of this manager (may be null in tests).
    WorkspaceManager(WorkspaceType type, const QString &extension, const QString &fileFilter,
                     const QString &newTitle, QWidget *window);

    WorkspaceType type() const { return m_type; }
    QString extension() const { return m_extension; }
    QString fileFilter() const { return m_fileFilter; }
    Workspace *current() const { return m_current; }
    QWidget *window() const { return m_window; }

    // Not owned; the program's dialogs when never set.
    void setPrompts(DocumentPrompts *prompts);
    DocumentPrompts *prompts() const { return m_prompts; }

    // Not owned; the window's open folder, asked where new documents go and dialogs start.
    // Without one no workspace folder is open.
    void setFolder(const WorkspaceFolder *folder) { m_folder = folder; }
    // The open workspace folder, where new documents are created; empty while none is open.
    QString workspaceDir() const;
    QString dialogDir() const;

    // The living documents this manager created or read, oldest first.
    QList<Workspace *> documents() const;
    // The document whose file is path, or null.
    Workspace *findDocument(const QString &path) const;
    // Paths are compared absolute and clean: "a/../b.py" and "b.py" name one file.
    static QString normalizedPath(const QString &path);
    // The document's tab was closed: it is no longer looked up or current. The caller deletes it.
    void dropDocument(Workspace *workspace);

    // An empty document of this manager's kind, parented to the window.
    virtual Workspace *createWorkspace() = 0;
    // Writes the document to path and announces it saved; false (with a warning) on failure.
    bool saveToPath(const QString &path, Workspace *workspace);
    // Writes the document to path atomically and announces nothing; *error says why it failed.
    bool writeWorkspaceFile(const QString &path, Workspace *workspace, QString *error = nullptr);
    // The document's bytes as saving it to its own file would write them; false on a stream
    // error.
    bool documentBytes(Workspace *workspace, QByteArray *bytes);
    // A document read from a recovery copy's bytes and announced as opened. Its file is path
    // (empty for none), its tab is named name; a scene's script link is read from linkBase's
    // folder. Null, with the reason, when the bytes do not read.
    Workspace *openRecovered(const QByteArray &bytes, const QString &path, const QString &name,
                             const QString &linkBase, QString *error);
    // Reads the document's file again into a new document that takes its place; the old one's
    // tab closes without a question. False (with a warning) when the file does not read: the
    // old document then stays.
    bool reloadWorkspace(Workspace *workspace);

signals:
    void workspaceChanged(Workspace *workspace);
    void workspaceLoaded(Workspace *workspace, bool isNew);
    void workspaceSaved(Workspace *workspace);
    void setSelectPath(QString path);
    // A document that is already open was asked for again and should be brought forward.
    void workspaceFocused(Workspace *workspace);
    // Another document was saved over this one's file, as the user agreed: its tab goes without
    // a question, so that no tab shows what the file no longer holds.
    void workspaceReplaced(Workspace *workspace);
    // The manager changed the file at path outside a save (a scene's script link): whoever
    // watches files for other programs' changes takes this one as its own.
    void fileRewritten(const QString &path);

public slots:
    bool newWorkspace();
    void openWorkspace();
    virtual void openWorkspaceFromPath(const QString &path);
    bool saveSpecificWorkspace(Workspace *workspace);
    bool saveSpecificWorkspaceAs(Workspace *workspace);
    bool saveWorkspace();
    bool saveWorkspaceAs();

protected:
    // Sets the current document and announces it.
    void setCurrent(Workspace *workspace);
    void warn(const QString &text) const;
    // Reads the file into a fresh document; false with the reason when it is not one.
    bool readWorkspaceFile(const QString &path, Workspace *workspace, QString *error) const;
    bool readWorkspace(QIODevice &device, Workspace *workspace, QString *error) const;
    // Called once a document was read from path, before anyone hears of it.
    virtual void prepareOpened(Workspace *workspace, const QString &path);
    // Called once a recovery copy was read, its links to be read from linkBase's folder; it
    // must not touch any file.
    virtual void prepareRecovered(Workspace *workspace, const QString &linkBase);
    // Writes the document's content meant for its file at path (the document's filePath is
    // still its old one while it is written elsewhere). False on a stream error.
    virtual bool writeDocument(QIODevice &device, Workspace *workspace, const QString &path);

private:
    // Asks where to write the document, writes it there, and makes that its file.
    bool saveToChosenPath(Workspace *workspace, const QString &caption);
    void adopt(Workspace *workspace);
    // Makes a document just read known and current, and announces it.
    void announceOpened(Workspace *workspace);
    void forget(QObject *widget);
    static void discard(Workspace *workspace);

    // A document and its widget, dropped when the widget is destroyed.
    struct Document
    {
        QObject *object;
        Workspace *workspace;
    };

    WorkspaceType m_type;
    QString m_extension;
    QString m_fileFilter;
    QString m_newTitle;
    QWidget *m_window;
    DocumentPrompts *m_prompts = nullptr; // given by the window that owns the documents
    const WorkspaceFolder *m_folder = nullptr;
    Workspace *m_current = nullptr;
    QList<Document> m_documents;
};
