/*
 * Keeps one tab per open document, with a record of its type, modified mark and file state in
 * m_tabs keyed by the document, and a welcome page that is shown only while m_tabs is empty.
 * Documents come in through addScene and addScript, take their mark from their view's or editor's
 * signals, and follow renames and deletions reported by path. Every way of closing (close button,
 * middle click, context menu, closeAll) goes through closeDocuments. It asks once in
 * settleChanges, saves by emitting requestSave, and then lets removeDocumentTab drop the record,
 * emit workspaceClosed and schedule the page's deletion.
 */
#include "workspace/editortab.h"

#include "editor/view.h"
#include "scripteditor/scripteditor.h"
#include "workspace/documentprompts.h"
#include "workspace/welcomepage.h"
#include "workspace/workspacemanager.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A document is the page widget of its own tab; this is null for a document that is not also a
// QWidget, which addWorkspace then refuses.
QWidget *widgetOf(Workspace *workspace)
{
    return dynamic_cast<QWidget *>(workspace);
}

} // namespace

EditorTab::EditorTab(QWidget *parent)
    : QTabWidget(parent)
{
    setTabsClosable(true);
    setMovable(true);
    setContentsMargins(0, 0, 0, 0);
    m_welcome = new WelcomePage(this);
    connect(m_welcome, &WelcomePage::openFileRequested, this, &EditorTab::requestOpenFile);
    connect(m_welcome, &WelcomePage::openFolderRequested, this, &EditorTab::requestOpenDir);
    addTab(m_welcome, QString());
    // The welcome page is tab 0 and gets no close button: it is never closed, only hidden and
    // disabled while documents are open.
    tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    // With only the welcome page there is nothing to switch to, so the bar stays hidden until
    // addWorkspace shows it.
    tabBar()->hide();
    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches middle-button releases on the bar to close tabs (see eventFilter).
    tabBar()->installEventFilter(this);
    connect(tabBar(), &QWidget::customContextMenuRequested, this, &EditorTab::onTabContextMenu);
    // Sending the close button through closeTab makes it ask about unsaved changes instead of
    // removing the tab at once.
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) { closeTab(index); });
}

void EditorTab::setPrompts(DocumentPrompts *prompts)
{
    m_prompts = prompts;
}

bool EditorTab::isDocumentTab(int index) const
{
    // widget returns null for an index out of range, such as -1 from tabAt over empty bar space,
    // so that case is not a document tab either.
    QWidget *page = widget(index);
    return page && page != m_welcome;
}

TabInfo EditorTab::tabInfo(int index) const
{
    // The page widget says which tab it is: tabs move, so the welcome page's index is no sign.
    if (!isDocumentTab(index))
        return {};
    // A linear search by page widget: m_tabs is keyed by document, not by index, so a moved tab
    // needs no bookkeeping.
    for (const TabInfo &info : m_tabs) {
        if (widgetOf(info.workspace) == widget(index))
            return info;
    }
    return {};
}

TabInfo EditorTab::currentTabInfo() const
{
    return tabInfo(currentIndex());
}

Workspace *EditorTab::findWorkspace(const QString &path) const
{
    // Paths are compared as stored, without normalizing, so two spellings of one file do not match
    // here.
    for (Workspace *workspace : m_tabs.keys()) {
        if (workspace->filePath == path)
            return workspace;
    }
    return nullptr;
}

Workspace *EditorTab::focusWorkspace(const QString &path)
{
    Workspace *workspace = findWorkspace(path);
    if (workspace)
        setCurrentWidget(widgetOf(workspace));
    return workspace;
}

int EditorTab::indexOf(Workspace *workspace) const
{
    QWidget *page = widgetOf(workspace);
    // Also -1 for the welcome page and for a null or non-widget document.
    return page && page != m_welcome ? QTabWidget::indexOf(page) : -1;
}

void EditorTab::addScene(Workspace *workspace, bool isNew)
{
    // isNew does not change how the tab is set up.
    Q_UNUSED(isNew);
    addWorkspace(workspace, WorkspaceType::Scene);
}

void EditorTab::addScript(Workspace *workspace, bool isNew)
{
    Q_UNUSED(isNew);
    addWorkspace(workspace, WorkspaceType::Script);
}

void EditorTab::addWorkspace(Workspace *workspace, WorkspaceType type)
{
    QWidget *page = widgetOf(workspace);
    if (!page)
        return;
    // A document that already has a tab just brings that tab forward.
    if (m_tabs.contains(workspace)) {
        setCurrentWidget(page);
        return;
    }
    // A second object for a file already open gets no tab: the open document is shown instead.
    if (!workspace->filePath.isEmpty()) {
        if (Workspace *open = findWorkspace(workspace->filePath)) {
            setCurrentWidget(widgetOf(open));
            return;
        }
    }
    // A scene's mark follows its history: undoing back to the saved state clears it.
    if (auto *view = qobject_cast<View *>(page)) {
        // modifiedChanged carries the state both ways, so the mark comes and goes with it; the
        // script editor's signal can only set the mark, and only a save clears it.
        connect(view, &View::modifiedChanged, this,
                [this, workspace](bool modified) { setModified(workspace, modified); });
    } else if (auto *editor = qobject_cast<ScriptEditor *>(page)) {
        connect(editor, &ScriptEditor::modified, this,
                [this, workspace] { setModified(workspace, true); });
    }
    m_tabs.insert(workspace, {int(type), false, workspace});

    const QString icon = type == WorkspaceType::Scene ? QStringLiteral(":/assets/scene.svg")
                                                      : QStringLiteral(":/assets/script.svg");
    // refreshTabText then replaces the raw file name with the shown name, "untitled" when the name
    // is empty.
    const int index = addTab(page, QIcon(icon), workspace->fileName);
    refreshTabText(index);
    // Hidden is not enough: Ctrl+Tab would still step onto a hidden tab, never a disabled one.
    tabBar()->setTabVisible(QTabWidget::indexOf(m_welcome), false);
    setTabEnabled(QTabWidget::indexOf(m_welcome), false);
    tabBar()->show();
    setCurrentIndex(index);
    page->setFocus();
    // The guard turns null if the page is deleted before the deferred call runs, so a tab closed
    // at once is not touched.
    QPointer<QWidget> guard(page);
    // Deferred by a zero timer so that it runs once control is back in the event loop.
    QTimer::singleShot(0, this, [this, guard] {
        const int at = guard ? QTabWidget::indexOf(guard) : -1;
        QWidget *button = at >= 0 ? tabBar()->tabButton(at, QTabBar::RightSide) : nullptr;
        if (!button)
            return;
        button->setFixedSize(10, 10);
        // The bar measured the tab with the button's first size and keeps that measure until
        // the text changes: measured again now, the first edit's "*" does not shrink the bar
        // and shift the view under the pointer.
        refreshTabText(at);
    });
}

void EditorTab::refreshTabText(int index)
{
    // tabInfo gives an empty record for the welcome page or a bad index, so those are left alone.
    const TabInfo info = tabInfo(index);
    if (!info.workspace)
        return;
    QString name =
        info.workspace->fileName.isEmpty() ? QStringLiteral("untitled") : info.workspace->fileName;
    if (info.fileGone)
        name += QStringLiteral(" (deleted)");
    // Example: a modified "a.envscn" whose file was deleted reads "*a.envscn (deleted)".
    setTabText(index, info.modified ? u'*' + name : name);
    setTabToolTip(index, info.fileGone ? QStringLiteral("The file was deleted; saving asks where "
                                                        "to save the document.")
                                       : QDir::toNativeSeparators(info.workspace->filePath));
}

void EditorTab::attachScriptToScene(const QString &scenePath, const QString &scriptPath)
{
    // Both sides are normalized, so the scene is found however its path was spelled; every
    // matching scene tab gets the script path.
    const QString wanted = WorkspaceManager::normalizedPath(scenePath);
    for (const TabInfo &info : std::as_const(m_tabs)) {
        if (info.type != int(WorkspaceType::Scene)
            || WorkspaceManager::normalizedPath(info.workspace->filePath) != wanted)
            continue;
        if (auto *view = dynamic_cast<View *>(info.workspace))
            view->sceneDocument()->setScriptPath(scriptPath);
    }
}

void EditorTab::saveWorkspace(Workspace *workspace)
{
    auto found = m_tabs.find(workspace);
    if (found == m_tabs.end())
        return;
    // A scene's view is told as well, so its own modified state agrees with the cleared mark.
    if (auto *view = dynamic_cast<View *>(workspace))
        view->markSaved();
    // A save may have given the document another file (Save As): the title follows.
    found->modified = false;
    found->fileGone = false;
    // fileGone is cleared even when the save went to a new path, and the refresh then shows the
    // new name and path.
    refreshTabText(indexOf(workspace));
}

void EditorTab::setModified(Workspace *workspace, bool modified)
{
    auto found = m_tabs.find(workspace);
    // An unchanged state returns early, so repeated modified signals from the script editor cause
    // no relabel.
    if (found == m_tabs.end() || found->modified == modified)
        return;
    found->modified = modified;
    refreshTabText(indexOf(workspace));
}

void EditorTab::renameFile(const QString &path, const QString &oldName, const QString &newName)
{
    // Example: path "/w" with "a" renamed to "b" gives "/w/a" and "/w/b".
    const QString oldPath = WorkspaceManager::normalizedPath(QDir(path).filePath(oldName));
    const QString newPath = WorkspaceManager::normalizedPath(QDir(path).filePath(newName));
    if (oldPath.isEmpty() || newPath.isEmpty())
        return;
    // A renamed folder takes every document under it along.
    const QString oldFolder = oldPath + u'/';
    for (Workspace *workspace : m_tabs.keys()) {
        const QString current = WorkspaceManager::normalizedPath(workspace->filePath);
        QString moved;
        if (current == oldPath)
            moved = newPath;
        else if (current.startsWith(oldFolder))
            moved = newPath + u'/' + current.mid(oldFolder.size());
        else
            continue;
        // Example: "/w/a/s.envscn" becomes "/w/b/s.envscn"; the stored path is the normalized one,
        // and for a document under a renamed folder the file name stays the same.
        workspace->filePath = moved;
        workspace->fileName = QFileInfo(moved).fileName();
        refreshTabText(indexOf(workspace));
    }
}

void EditorTab::fileDeleted(const QString &path)
{
    // An empty normalized path matches nothing, so such a report is dropped.
    const QString gone = WorkspaceManager::normalizedPath(path);
    if (gone.isEmpty())
        return;
    for (auto it = m_tabs.begin(); it != m_tabs.end(); ++it) {
        const QString current = WorkspaceManager::normalizedPath(it->workspace->filePath);
        // Documents without a file are skipped; the "/" suffix again keeps a sibling with a longer
        // name from matching a deleted folder.
        if (current.isEmpty() || (current != gone && !current.startsWith(gone + u'/')))
            continue;
        // Without a file a save must ask where: writing to the old path would quietly make a
        // new file there, a plain one where a link was.
        it->workspace->filePath.clear();
        it->fileGone = true;
        // The content is now nowhere else: closing the tab asks to save it, and no undo makes
        // a scene match a file that is gone.
        it->modified = true;
        if (auto *view = dynamic_cast<View *>(it->workspace))
            view->markUnsaved();
        refreshTabText(indexOf(it->workspace));
    }
}

void EditorTab::discardWorkspace(Workspace *workspace)
{
    // Nothing is asked and nothing saved: the record goes with its tab even when it is modified.
    if (!m_tabs.contains(workspace))
        return;
    removeDocumentTab(indexOf(workspace));
    showWelcomeIfEmpty();
}

bool EditorTab::saveTab(int index)
{
    // requestSave is handled before the emit returns, so by the next line the save has either
    // reached saveWorkspace and cleared the mark or left it set.
    emit requestSave(index);
    return !tabInfo(index).modified;
}

void EditorTab::closeCurrentTab()
{
    // Does nothing while the welcome page is current.
    if (isDocumentTab(currentIndex()))
        closeTab(currentIndex());
}

bool EditorTab::closeTab(int index)
{
    const TabInfo info = tabInfo(index);
    if (!info.workspace)
        return false;
    return closeDocuments({info.workspace});
}

bool EditorTab::closeAll()
{
    // All document tabs in bar order; -1 excludes no index.
    return closeDocuments(documentsFrom(0, -1));
}

bool EditorTab::closeDocuments(const QList<Workspace *> &documents)
{
    QList<Workspace *> modified;
    for (Workspace *workspace : documents) {
        // value gives a default record for a document no longer in the tabs, and that record
        // counts as unmodified.
        if (m_tabs.value(workspace).modified)
            modified.append(workspace);
    }
    // One question covers all modified documents; a cancel or a failed save leaves every tab open,
    // the unmodified ones too.
    if (!modified.isEmpty() && !settleChanges(modified))
        return false;
    for (Workspace *workspace : documents) {
        // A document that left the tabs during the question or the saves is skipped; indexOf is
        // looked up each time because removing a tab shifts the later indexes.
        if (m_tabs.contains(workspace))
            removeDocumentTab(indexOf(workspace));
    }
    showWelcomeIfEmpty();
    return true;
}

bool EditorTab::settleChanges(const QList<Workspace *> &modified)
{
    // A question about one document is asked over it.
    if (modified.size() == 1)
        setCurrentWidget(widgetOf(modified.first()));
    QStringList names;
    for (Workspace *workspace : modified)
        names.append(nameInQuestion(workspace, modified));
    // Save falls through to the saves below, Discard lets them close unsaved, Cancel keeps
    // everything open.
    switch (m_prompts->askSaveChanges(window(), names)) {
    case DocumentPrompts::SaveAnswer::Save:
        break;
    case DocumentPrompts::SaveAnswer::Discard:
        return true;
    case DocumentPrompts::SaveAnswer::Cancel:
        return false;
    }
    QList<Workspace *> unsaved;
    for (Workspace *workspace : modified) {
        // A document whose tab went away during the question is skipped.
        if (!m_tabs.contains(workspace))
            continue;
        // A document without a file asks where to go, over its own tab.
        setCurrentWidget(widgetOf(workspace));
        if (!saveTab(indexOf(workspace)))
            unsaved.append(workspace);
    }
    // Nothing closes while any edit is still unsaved (a failed write, a cancelled dialog): the
    // user sees the first such document.
    if (!unsaved.isEmpty()) {
        setCurrentWidget(widgetOf(unsaved.first()));
        return false;
    }
    return true;
}

QString EditorTab::nameInQuestion(Workspace *workspace, const QList<Workspace *> &asked) const
{
    QString name = workspace->fileName.isEmpty() ? QStringLiteral("untitled") : workspace->fileName;
    // A deleted file's name needs no folder, since the document no longer has a path.
    if (m_tabs.value(workspace).fileGone)
        return name + QStringLiteral(" (deleted)");
    for (Workspace *other : asked) {
        // Example: two modified "main.py" from /a and /b are asked about as "main.py (/a)" and
        // "main.py (/b)"; a duplicate name without a file keeps the bare name.
        if (other != workspace && other->fileName == workspace->fileName
            && !workspace->filePath.isEmpty()) {
            name += QStringLiteral(" (%1)").arg(
                QDir::toNativeSeparators(QFileInfo(workspace->filePath).absolutePath()));
            break;
        }
    }
    return name;
}

void EditorTab::removeDocumentTab(int index)
{
    const TabInfo info = tabInfo(index);
    if (!info.workspace)
        return;
    QWidget *page = widgetOf(info.workspace);
    // The record goes before removeTab, so handlers run by the tab change no longer find the
    // document.
    m_tabs.remove(info.workspace);
    // Cutting the page's connections to this object stops the modified lambdas from reaching
    // setModified for a document on its way out.
    disconnect(page, nullptr, this, nullptr);
    // The welcome page must not become current behind the remaining documents.
    const bool wasCurrent = currentIndex() == index;
    removeTab(index);
    // If the tab that became current is not a document tab, the last document tab in the bar is
    // chosen instead.
    if (wasCurrent && !m_tabs.isEmpty() && !isDocumentTab(currentIndex())) {
        for (int i = count() - 1; i >= 0; --i) {
            if (isDocumentTab(i)) {
                setCurrentIndex(i);
                break;
            }
        }
    }
    // Everyone lets go before the document goes: no panel may edit a deleted scene.
    emit workspaceClosed(info.workspace);
    // deleteLater lets the caller and any handler still running finish before the page goes.
    page->deleteLater();
}

void EditorTab::showWelcomeIfEmpty()
{
    if (!m_tabs.isEmpty())
        return;
    // Enabled and shown again before it becomes current, the reverse of what addWorkspace does.
    setTabEnabled(QTabWidget::indexOf(m_welcome), true);
    tabBar()->setTabVisible(QTabWidget::indexOf(m_welcome), true);
    setCurrentWidget(m_welcome);
    tabBar()->hide();
}

bool EditorTab::eventFilter(QObject *watched, QEvent *event)
{
    // A middle-button release over a document tab closes it with the usual question; anywhere else
    // the event goes on.
    if (watched == tabBar() && event->type() == QEvent::MouseButtonRelease) {
        auto *release = static_cast<QMouseEvent *>(event);
        if (release->button() == Qt::MiddleButton) {
            const int index = tabBar()->tabAt(release->position().toPoint());
            if (isDocumentTab(index)) {
                closeTab(index);
                // Consumed so the bar does not handle the release as well.
                return true;
            }
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

QList<Workspace *> EditorTab::documentsFrom(int from, int except) const
{
    QList<Workspace *> list;
    // A negative from counts as 0; except is an index to skip, -1 for none.
    for (int i = qMax(from, 0); i < count(); ++i) {
        if (i != except && isDocumentTab(i))
            list.append(tabInfo(i).workspace);
    }
    return list;
}

bool EditorTab::closeOthers(int index)
{
    // Nothing closes when index is the welcome page or out of range.
    return isDocumentTab(index) && closeDocuments(documentsFrom(0, index));
}

bool EditorTab::closeTabsToRight(int index)
{
    // Any index in range is accepted, the welcome tab's included; only document tabs to its right
    // close.
    return index >= 0 && index < count() && closeDocuments(documentsFrom(index + 1, -1));
}

void EditorTab::onTabContextMenu(const QPoint &pos)
{
    const int index = tabBar()->tabAt(pos);
    if (!isDocumentTab(index))
        return;
    // The document is kept by pointer, so Save acts on it even if tabs closed meanwhile; the check
    // confirms it is still open.
    Workspace *chosen = tabInfo(index).workspace;
    QMenu menu(this);
    // The menu is modal: the index still holds the chosen document when an action runs.
    menu.addAction(QStringLiteral("Close"), this, [this, index] { closeTab(index); });
    menu.addAction(QStringLiteral("Close Others"), this, [this, index] { closeOthers(index); });
    menu.addAction(QStringLiteral("Close Tabs to Right"), this,
                   [this, index] { closeTabsToRight(index); });
    menu.addAction(QStringLiteral("Save"), this, [this, chosen] {
        if (m_tabs.contains(chosen))
            emit requestSave(indexOf(chosen));
    });
    menu.exec(tabBar()->mapToGlobal(pos));
}
