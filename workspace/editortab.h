#pragma once

#include "core/workspace.h"

#include <QMap>
#include <QTabWidget>

class DocumentPrompts;
class WelcomePage;
class QWidget;

// What the tabs know of one open document.
struct TabInfo
{
    int type = 0; // a WorkspaceType, 0 for a tab that holds no document
    bool modified = false;
    Workspace *workspace = nullptr;
    // Its file was deleted: the document lives only in the tab until saved somewhere.
    bool fileGone = false;
};

// The tabs in the middle of the main window: one closable, movable tab per open document with
// "*" before the name while it has unsaved changes, and a welcome page while none is open. It
// never reads or writes files: saving is asked for by signal, and the managers report back.
// Closing asks once about all the modified documents that close, naming each.
class EditorTab final : public QTabWidget
{
    Q_OBJECT

public:
    explicit EditorTab(QWidget *parent = nullptr);

    // Not owned; the program's dialogs when never set.
    void setPrompts(DocumentPrompts *prompts);

    WelcomePage *welcomePage() const { return m_welcome; }
    // The record of the tab at index: an empty one for the welcome page or a bad index.
    TabInfo tabInfo(int index) const;
    TabInfo currentTabInfo() const;
    // The open document whose file is path, compared exactly, or null.
    Workspace *findWorkspace(const QString &path) const;
    // findWorkspace, and its tab made current.
    Workspace *focusWorkspace(const QString &path);
    int indexOf(Workspace *workspace) const;
    QList<Workspace *> documents() const { return m_tabs.keys(); }

signals:
    // Handled at once: the document is written (or not) before the emit returns, and a
    // successful save reaches saveWorkspace.
    void requestSave(int index);
    void requestSaveAs(int index);
    void requestOpenFile();
    void requestOpenDir();
    // The document's tab is gone; the document is deleted once control returns to the event
    // loop, so whoever refers to it must let go now.
    void workspaceClosed(Workspace *workspace);

public slots:
    void addScene(Workspace *workspace, bool isNew);
    void addScript(Workspace *workspace, bool isNew);
    void attachScriptToScene(const QString &scenePath, const QString &scriptPath);
    void saveWorkspace(Workspace *workspace);
    void setModified(Workspace *workspace, bool modified);
    // A file or folder in folder path was renamed: documents at the old path, or under it for
    // a folder, follow.
    void renameFile(const QString &path, const QString &oldName, const QString &newName);
    // The file or folder at path was deleted: documents there, or under it for a folder, keep
    // their content, say that their file is gone, and ask where when saved.
    void fileDeleted(const QString &path);
    // Closes the document's tab without asking: its file now holds another document.
    void discardWorkspace(Workspace *workspace);
    void closeCurrentTab();
    // Closes every document tab after one question for all modified ones. False, with nothing
    // closed, when the user cancelled or a save he asked for failed.
    bool closeAll();
    // Closes the tab at index, brought forward, after asking about unsaved changes; false when
    // it stays.
    bool closeTab(int index);
    // Every other document tab, and every document tab after index, as closeAll does for all.
    bool closeOthers(int index);
    bool closeTabsToRight(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addWorkspace(Workspace *workspace, WorkspaceType type);
    void refreshTabText(int index);
    void removeDocumentTab(int index);
    void showWelcomeIfEmpty();
    void onTabContextMenu(const QPoint &pos);
    bool isDocumentTab(int index) const;
    // Closes the documents after one question about the modified ones among them; false, with
    // nothing closed, when the user cancelled or a save he asked for failed.
    bool closeDocuments(const QList<Workspace *> &documents);
    // Asks about the modified documents and saves them if told to; true when they may close.
    bool settleChanges(const QList<Workspace *> &modified);
    // The document as its tab names it; with its folder where another one asked about has the
    // same name.
    QString nameInQuestion(Workspace *workspace, const QList<Workspace *> &asked) const;
    QList<Workspace *> documentsFrom(int from, int except) const;
    // Asks the main window to save the tab; true once its mark is gone.
    bool saveTab(int index);

    WelcomePage *m_welcome;
    DocumentPrompts *m_prompts = nullptr; // given by the window that owns the documents
    QMap<Workspace *, TabInfo> m_tabs;
};
