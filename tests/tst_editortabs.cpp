/*
 * Checks the editor's tabbed documents and its file explorer against scripted user answers.
 * DocumentDesk supplies a window with the tab widget, the scene and script managers, the explorer,
 * an inspector, a workspace folder and a temporary directory; its prompts object answers save,
 * confirm and file questions from queues (saveAnswers, confirmAnswers, paths) and records what was
 * asked and warned. Tests cover the hidden welcome page and the modified mark, closing one,
 * several or all tabs under each answer and failure, Save As onto open files, documents whose file
 * is deleted or whose folder is renamed, and the explorer's listing, menus, script button,
 * renames, deletions and path cleaning.
 */
#include "core/workspacefolder.h"
#include "editor/view.h"
#include "inspector/inspector.h"
#include "scene/itemtypes.h"
#include "scene/scene.h"
#include "scene/scriptpathfield.h"
#include "tests/answeringprompts.h"
#include "tests/documentdesk.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/filteredtreeview.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"
#include "workspace/welcomepage.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

using SaveAnswer = DocumentPrompts::SaveAnswer;

using deskfiles::readFile;

using Desk = DocumentDesk;

// A real edit: a body drawn on the scene, which marks the document modified.
void edit(View *view)
{
    // The body is created through the scene, so the tab's title gains its modified mark.
    view->sceneDocument()->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
}

} // namespace

namespace {

// {a.envscn, b.py, c.txt, .h.py, B.ENVSCN, sub/, link -> outside/} in ws, outside/ beside it.
void makeFixture(const QString &root)
{
    // The two scene files are valid empty scenes; the four text files hold the same one line, and
    // outside/keep.py is checked later to show that deleting the link leaves its target alone. A
    // failed QVERIFY here returns only from this helper.
    QDir dir(root);
    QVERIFY(dir.mkpath(QStringLiteral("ws/sub")));
    QVERIFY(dir.mkpath(QStringLiteral("outside")));
    Scene scene;
    for (const char *name : {"ws/a.envscn", "ws/B.ENVSCN"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        scene.writeToStream(out);
    }
    for (const char *name : {"ws/b.py", "ws/c.txt", "ws/.h.py", "outside/keep.py"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x = 1\n");
    }
    // ws/link is a symbolic link to the outside folder.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")),
                        dir.filePath(QStringLiteral("ws/link"))));
}

// Names of the rows under parent that the view does not hide, sorted so the result ignores the
// model's order; QFileSystemModel fills rows asynchronously, so callers poll with QTRY_.
QStringList shownRows(Explorer &explorer, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < explorer.model()->rowCount(parent); ++row) {
        if (!explorer.view()->isRowHidden(row, parent))
            names.append(explorer.model()->index(row, 0, parent).data().toString());
    }
    names.sort();
    return names;
}

} // namespace

class TestEditorTabs : public QObject
{
    Q_OBJECT

private slots:
    void welcomePageAndMark();
    void closeTab_data();
    void closeTab();
    void closeAllIsAllOrNothing();
    void closeSeveralAsksOnce_data();
    void closeSeveralAsksOnce();
    void middleClickAsksOverItsTab();
    void saveAsRetargetsTheTab();
    void deletedFileTab_data();
    void deletedFileTab();
    void closedDocumentIsDropped();
    void movedWelcomeTabIsNoDocument();
    void folderRenameFollowedBySave();
    void explorerListing();
    void scriptButton();
    void explorerRefusals_data();
    void explorerRefusals();
    void explorerCleanedPath_data();
    void explorerCleanedPath();
    void newFileSelectedAndTabsFollowed();
};

void TestEditorTabs::welcomePageAndMark()
{
    Desk desk;
    // At first only the welcome page exists and the tab bar is hidden; the welcome page's tab info
    // has type 0, which later tests use to recognise it.
    QCOMPARE(desk.tabs.count(), 1);
    QVERIFY(desk.tabs.tabBar()->isHidden());
    QCOMPARE(desk.tabs.currentTabInfo().type, 0);

    View *view = desk.newScene(QStringLiteral("arena"));
    QVERIFY(view);
    const int index = desk.tabs.indexOf(view);
    QCOMPARE(desk.tabs.tabText(index), QStringLiteral("arena.envscn"));
    QVERIFY(!desk.tabs.tabBar()->isHidden());
    // With a document open the bar shows, but the welcome page's own tab stays invisible; the base
    // class's indexOf is called for the welcome page widget.
    QVERIFY(
        !desk.tabs.tabBar()->isTabVisible(desk.tabs.QTabWidget::indexOf(desk.tabs.welcomePage())));

    edit(view);
    // A leading asterisk marks unsaved edits, and requestSave clears it.
    QCOMPARE(desk.tabs.tabText(index), QStringLiteral("*arena.envscn"));
    emit desk.tabs.requestSave(index);
    QCOMPARE(desk.tabs.tabText(index), QStringLiteral("arena.envscn"));

    // Opening the same file again shows the same tab.
    desk.scenes.openWorkspaceFromPath(desk.path(QStringLiteral("arena.envscn")));
    // Still two tabs, the welcome page and arena: no second tab for the same file.
    QCOMPARE(desk.tabs.count(), 2);

    // Ctrl+Tab goes round the documents and never onto the hidden welcome page.
    View *other = desk.newScene(QStringLiteral("other"));
    // Four presses with two documents open go round them twice.
    QVERIFY(other);
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(desk.tabs.currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(desk.tabs.currentWidget() != desk.tabs.welcomePage());
    }
    QVERIFY(desk.tabs.closeTab(desk.tabs.indexOf(other)));

    QVERIFY(desk.tabs.closeTab(index));
    QVERIFY(desk.tabs.tabBar()->isHidden());
    QCOMPARE(desk.tabs.currentWidget(), desk.tabs.welcomePage());
    // No save question came up: arena had just been saved and other was never edited.
    QVERIFY(desk.prompts.asked.filter(QStringLiteral("Save changes")).isEmpty());
}

// How saving fails in a closeTab row; stored as int in the data table.
enum Failure
{
    NoFailure,
    WriteFails,
    Untitled
};

void TestEditorTabs::closeTab_data()
{
    // modified edits the document first; answer is the scripted reply to the save question; stays
    // says whether the tab survives; fileHasEdit whether the file on disk changed.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<SaveAnswer>("answer");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("fileHasEdit");

    QTest::newRow("unmodified") << false << SaveAnswer::Cancel << int(NoFailure) << false << false;
    QTest::newRow("No") << true << SaveAnswer::Discard << int(NoFailure) << false << false;
    QTest::newRow("Cancel") << true << SaveAnswer::Cancel << int(NoFailure) << true << false;
    QTest::newRow("Yes, saved") << true << SaveAnswer::Save << int(NoFailure) << false << true;
    QTest::newRow("Yes, save fails")
        << true << SaveAnswer::Save << int(WriteFails) << true << false;
    QTest::newRow("Yes, dialog cancelled")
        << true << SaveAnswer::Save << int(Untitled) << true << false;
}

void TestEditorTabs::closeTab()
{
    QFETCH(bool, modified);
    QFETCH(SaveAnswer, answer);
    QFETCH(int, failure);
    QFETCH(bool, stays);
    QFETCH(bool, fileHasEdit);

    Desk desk;
    View *view = nullptr;
    const QString path = desk.path(QStringLiteral("a.envscn"));
    if (failure == Untitled) {
        // A document that never had a file: saving it asks where, and the answer is cancel.
        view = new View(&desk.window);
        // A view with no file is added directly, so saving it must ask for a path.
        desk.tabs.addScene(view, true);
    } else {
        view = desk.newScene(QStringLiteral("a"));
    }
    QVERIFY(view);
    const QByteArray before = readFile(path);
    if (modified)
        edit(view);
    if (failure == WriteFails) {
        // Tests run as root, so a directory where the file should be makes the write fail.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
    }
    // The closed view is removed by deferred deletion, so the guard is read only after posted
    // deletes are sent below.
    QPointer<View> guard(view);
    desk.prompts.saveAnswers = {answer};

    // closeTab returns true exactly when the tab went.
    QCOMPARE(desk.tabs.closeTab(desk.tabs.indexOf(view)), !stays);
    const QString name =
        failure == Untitled ? QStringLiteral("untitled") : QStringLiteral("a.envscn");
    // One save question, naming the document, is asked only when it was modified; a document
    // without a file is named "untitled".
    QCOMPARE(desk.prompts.askedToSave,
             modified ? QList<QStringList>{{name}} : QList<QStringList>{});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(!guard.isNull(), stays);
    if (stays) {
        // A tab that stays keeps its modified mark and is the one shown.
        QVERIFY(desk.tabs.tabText(desk.tabs.indexOf(view)).startsWith(u'*'));
        QCOMPARE(desk.tabs.currentWidget(), view);
    }
    if (failure == WriteFails) {
        // The failed write leaves the directory in place and warns exactly once.
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(desk.prompts.warnings.size(), 1);
    } else if (failure == NoFailure) {
        QCOMPARE(readFile(path) != before, fileHasEdit);
    }
}

void TestEditorTabs::closeAllIsAllOrNothing()
{
    Desk desk;
    View *a = desk.newScene(QStringLiteral("a"));
    View *b = desk.newScene(QStringLiteral("b"));
    edit(a);
    edit(b);
    // One of two saves fails: nothing closes and the program would stay open.
    const QString bPath = b->filePath;
    // b's file becomes a directory of the same name, so saving b fails while saving a succeeds.
    QVERIFY(QFile::remove(bPath));
    QVERIFY(QDir().mkpath(bPath));
    desk.prompts.saveAnswers = {SaveAnswer::Save};
    // Close All returns false, and the single save question lists both documents in tab order.
    QVERIFY(!desk.tabs.closeAll());
    QCOMPARE(desk.prompts.askedToSave, (QList<QStringList>{{"a.envscn", "b.envscn"}}));
    // The document that could not be saved is shown.
    QCOMPARE(desk.tabs.currentWidget(), b);
    // Three tabs: the welcome page and both documents; a was saved and lost its mark but was not
    // closed.
    QCOMPARE(desk.tabs.count(), 3);
    QVERIFY(desk.tabs.tabText(desk.tabs.indexOf(b)).startsWith(u'*'));
    QVERIFY(!desk.tabs.tabText(desk.tabs.indexOf(a)).startsWith(u'*'));

    // With the directory gone the same answer saves b and everything closes, leaving only the
    // welcome page and no current scene.
    QVERIFY(QDir(bPath).removeRecursively());
    desk.prompts.saveAnswers = {SaveAnswer::Save};
    QVERIFY(desk.tabs.closeAll());
    QCOMPARE(desk.tabs.count(), 1);
    QVERIFY(QFileInfo(bPath).isFile());
    QCOMPARE(desk.tabs.currentWidget(), desk.tabs.welcomePage());
    QVERIFY(!desk.scenes.current());
}

void TestEditorTabs::closeSeveralAsksOnce_data()
{
    QTest::addColumn<SaveAnswer>("answer");
    QTest::newRow("Cancel") << SaveAnswer::Cancel;
    QTest::newRow("Discard") << SaveAnswer::Discard;
    QTest::newRow("Save") << SaveAnswer::Save;
}

void TestEditorTabs::closeSeveralAsksOnce()
{
    QFETCH(SaveAnswer, answer);
    Desk desk;
    QList<View *> views;
    QList<QByteArray> before;
    for (const char *name : {"a", "b", "c", "d"}) {
        views.append(desk.newScene(QString::fromLatin1(name)));
        before.append(readFile(views.last()->filePath));
    }
    // Only b, c and d are edited; a stays unmodified and is left out of the question.
    for (View *view : views.sliced(1))
        edit(view);
    // Close Others from the unmodified tab: one question names the three others.
    desk.tabs.setCurrentWidget(views[0]);
    desk.prompts.saveAnswers = {answer};
    // Close Others succeeds unless the question is cancelled.
    QCOMPARE(desk.tabs.closeOthers(desk.tabs.indexOf(views[0])), answer != SaveAnswer::Cancel);
    QCOMPARE(desk.prompts.askedToSave, (QList<QStringList>{{"b.envscn", "c.envscn", "d.envscn"}}));
    for (int i = 1; i < 4; ++i) {
        // An index above 0 means the view is still in the tab widget; closed views give -1.
        QCOMPARE(desk.tabs.indexOf(views[i]) > 0, answer == SaveAnswer::Cancel);
        // QChar(u'a' + i) names b, c and d for i from 1 to 3; each file changed only when the
        // answer was Save.
        QCOMPARE(readFile(desk.path(QStringLiteral("%1.envscn").arg(QChar(u'a' + i)))) != before[i],
                 answer == SaveAnswer::Save);
    }
    // The tab Close Others was called on always stays.
    QVERIFY(desk.tabs.indexOf(views[0]) > 0);
    if (answer == SaveAnswer::Cancel) {
        for (View *view : views.sliced(1))
            QVERIFY(desk.tabs.tabText(desk.tabs.indexOf(view)).startsWith(u'*'));
    }
}

void TestEditorTabs::middleClickAsksOverItsTab()
{
    Desk desk;
    View *a = desk.newScene(QStringLiteral("a"));
    View *b = desk.newScene(QStringLiteral("b"));
    edit(a);
    edit(b);
    const QByteArray bBefore = readFile(b->filePath);
    // The window is shown and exposed so the tab rectangle used for the click is laid out.
    desk.window.resize(600, 400);
    desk.tabs.resize(600, 400);
    desk.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk.window));
    QCOMPARE(desk.tabs.currentWidget(), b);

    // The background tab comes forward for the question that names it; discarding it leaves
    // the other document's edits alone.
    QWidget *shownWhileAsked = nullptr;
    // The hook runs while the save question is open and records which tab is current at that
    // moment.
    desk.prompts.whileAskingToSave = [&] { shownWhileAsked = desk.tabs.currentWidget(); };
    desk.prompts.saveAnswers = {SaveAnswer::Discard};
    const QPoint tab = desk.tabs.tabBar()->tabRect(desk.tabs.indexOf(a)).center();
    QTest::mouseClick(desk.tabs.tabBar(), Qt::MiddleButton, {}, tab);
    QCOMPARE(desk.prompts.askedToSave, QList<QStringList>{{"a.envscn"}});
    QCOMPARE(shownWhileAsked, a);
    // Discard closes a without saving it.
    QCOMPARE(desk.tabs.indexOf(a), -1);
    // b keeps its mark, its file and its single body.
    QCOMPARE(desk.tabs.tabText(desk.tabs.indexOf(b)), QStringLiteral("*b.envscn"));
    QCOMPARE(readFile(b->filePath), bBefore);
    QCOMPARE(b->sceneDocument()->sceneObjects().size(), 1);
}

void TestEditorTabs::saveAsRetargetsTheTab()
{
    Desk desk;
    desk.explorer.showFolder(desk.dir.path());
    View *a = desk.newScene(QStringLiteral("a"));
    View *b = desk.newScene(QStringLiteral("b"));
    edit(a);
    edit(b);
    const QByteArray aBefore = readFile(a->filePath);
    const QByteArray bBefore = readFile(b->filePath);

    desk.tabs.setCurrentWidget(a);
    // The next file dialog is answered with c.envscn.
    desk.prompts.paths = {desk.path(QStringLiteral("c.envscn"))};
    emit desk.tabs.requestSaveAs(desk.tabs.indexOf(a));
    QCOMPARE(a->filePath, desk.path(QStringLiteral("c.envscn")));
    QCOMPARE(desk.tabs.tabText(desk.tabs.indexOf(a)), QStringLiteral("c.envscn"));
    // Save As writes the new file and leaves the old one as it was.
    QCOMPARE(readFile(desk.path(QStringLiteral("a.envscn"))), aBefore);
    const QByteArray saved = readFile(a->filePath);
    QCOMPARE_NE(saved, aBefore);

    // Onto the file of another tab: asked, and No writes nothing.
    desk.prompts.paths = {b->filePath};
    // The question about overwriting a file open in another tab is answered No.
    desk.prompts.confirmAnswers = {false};
    emit desk.tabs.requestSaveAs(desk.tabs.indexOf(a));
    QVERIFY(
        desk.prompts.asked.last().contains(QStringLiteral("\"b.envscn\" is open in another tab")));
    QCOMPARE(readFile(desk.path(QStringLiteral("b.envscn"))), bBefore);
    QCOMPARE(a->filePath, desk.path(QStringLiteral("c.envscn")));
    QVERIFY(desk.tabs.indexOf(b) > 0);

    // Yes: the file holds this document, and the other tab, now stale, goes.
    QPointer<View> other(b);
    // other guards b's view, which should go once its file is overwritten.
    desk.prompts.paths = {desk.path(QStringLiteral("b.envscn"))};
    desk.prompts.confirmAnswers = {true};
    emit desk.tabs.requestSaveAs(desk.tabs.indexOf(a));
    // b.envscn now holds the same bytes as c.envscn, since a was not edited in between.
    QCOMPARE(readFile(desk.path(QStringLiteral("b.envscn"))), saved);
    QCOMPARE(a->filePath, desk.path(QStringLiteral("b.envscn")));
    QCOMPARE(desk.tabs.tabText(desk.tabs.indexOf(a)), QStringLiteral("b.envscn"));
    // Two tabs, the welcome page and a; looking up b's path now finds a.
    QCOMPARE(desk.tabs.count(), 2);
    QCOMPARE(desk.scenes.findDocument(desk.path(QStringLiteral("b.envscn"))),
             static_cast<Workspace *>(a));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!other);
    QVERIFY(desk.prompts.warnings.isEmpty());
}

void TestEditorTabs::deletedFileTab_data()
{
    QTest::addColumn<QString>("document"); // the open file, in ws
    QTest::addColumn<QString>("deleted");  // what the explorer deletes, in ws
    QTest::newRow("file") << "a.envscn"
                          << "a.envscn";
    QTest::newRow("link") << "link.envscn"
                          << "link.envscn";
    QTest::newRow("folder") << "sub/a.envscn"
                            << "sub";
}

void TestEditorTabs::deletedFileTab()
{
    QFETCH(QString, document);
    QFETCH(QString, deleted);
    Desk desk;
    makeFixture(desk.dir.path());
    const QString ws = desk.path(QStringLiteral("ws"));
    const QString target = desk.path(QStringLiteral("outside/real.envscn"));
    // outside/real.envscn is the link's target and sub/a.envscn a plain copy, so the rows delete a
    // file, a link, or a folder holding the open file.
    QVERIFY(QFile::copy(QDir(ws).filePath(QStringLiteral("a.envscn")), target));
    QVERIFY(QFile::copy(target, QDir(ws).filePath(QStringLiteral("sub/a.envscn"))));
    QVERIFY(QFile::link(target, QDir(ws).filePath(QStringLiteral("link.envscn"))));
    const QByteArray targetBytes = readFile(target);
    desk.explorer.showFolder(ws);
    const QString path = QDir(ws).filePath(document);
    desk.scenes.openWorkspaceFromPath(path);
    View *view = desk.scenes.currentView();
    QVERIFY(view);
    const QString name = QFileInfo(path).fileName();

    desk.prompts.confirmAnswers = {true};
    // The deletion confirmation is answered yes.
    QVERIFY(desk.explorer.deletePath(QDir(ws).filePath(deleted)));
    const int index = desk.tabs.indexOf(view);
    // The tab keeps the document but marks it modified and deleted, in both title and tooltip.
    QCOMPARE(desk.tabs.tabText(index), u'*' + name + QStringLiteral(" (deleted)"));
    QVERIFY(desk.tabs.tabToolTip(index).contains(QStringLiteral("deleted")));

    // Saving asks where; cancelled, nothing is made where the file or link was.
    desk.prompts.asked.clear();
    // No path is queued, so the save dialog is cancelled.
    emit desk.tabs.requestSave(index);
    QCOMPARE(desk.prompts.asked, QStringList{"Save"});
    const QFileInfo gone(path);
    // Neither a file nor a dangling link is created where the old path was, and the link's target
    // keeps its bytes.
    QVERIFY(!gone.exists() && !gone.isSymLink());
    QCOMPARE(readFile(target), targetBytes);
    QVERIFY(desk.tabs.tabText(index).endsWith(QStringLiteral("(deleted)")));

    // A queued path answers the next dialog, which retargets the tab to it.
    const QString saved = QDir(ws).filePath(QStringLiteral("kept.envscn"));
    desk.prompts.paths = {saved};
    emit desk.tabs.requestSave(index);
    QCOMPARE(view->filePath, saved);
    QCOMPARE(desk.tabs.tabText(index), QStringLiteral("kept.envscn"));
    // The new file is a regular file, not a link.
    QVERIFY(QFileInfo(saved).isFile() && !QFileInfo(saved).isSymLink());
    QVERIFY(!gone.exists() && !gone.isSymLink());
    QCOMPARE(readFile(target), targetBytes);
    QVERIFY(desk.prompts.warnings.isEmpty());
}

void TestEditorTabs::closedDocumentIsDropped()
{
    Desk desk;
    View *a = desk.newScene(QStringLiteral("a"));
    QPointer<View> guard(a);
    // The inspector is given the scene's proxy, so it holds a reference into this document.
    desk.inspector.inspect(a->sceneDocument()->proxy());
    QVERIFY(desk.inspector.childWidget());
    // Until posted deletes are sent the view is alive, but the managers and the inspector must
    // already have released it.
    desk.tabs.closeCurrentTab();
    // Before the document goes, nothing refers to it any more.
    QVERIFY(guard);
    QVERIFY(!desk.scenes.current());
    QVERIFY(!desk.scenes.findDocument(desk.path(QStringLiteral("a.envscn"))));
    QVERIFY(!desk.inspector.childWidget());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    // The file opens again as a new document.
    desk.scenes.openWorkspaceFromPath(desk.path(QStringLiteral("a.envscn")));
    // Two tabs again: the welcome page and a fresh document for the reopened file.
    QCOMPARE(desk.tabs.count(), 2);
}

void TestEditorTabs::movedWelcomeTabIsNoDocument()
{
    Desk desk;
    View *a = desk.newScene(QStringLiteral("a"));
    // Tabs move: a document dragged before the hidden welcome page is still a document.
    desk.tabs.tabBar()->moveTab(desk.tabs.indexOf(a), 0);
    // After moveTab the document sits before the welcome page, and tabInfo follows each tab to its
    // new index.
    QCOMPARE(desk.tabs.indexOf(a), 0);
    QCOMPARE(desk.tabs.tabInfo(0).workspace, static_cast<Workspace *>(a));
    QCOMPARE(desk.tabs.tabInfo(1).type, 0);
    // a is current, so closing the current tab closes it and the welcome page becomes current.
    desk.tabs.closeCurrentTab();
    QCOMPARE(desk.tabs.count(), 1);
    QCOMPARE(desk.tabs.currentWidget(), desk.tabs.welcomePage());
}

void TestEditorTabs::folderRenameFollowedBySave()
{
    Desk desk;
    QVERIFY(QDir(desk.dir.path()).mkpath(QStringLiteral("ws/sub")));
    const QString ws = desk.path(QStringLiteral("ws"));
    // The workspace folder decides where newScene puts files, so scene.envscn lands in ws/sub.
    desk.folder.setPath(ws + QStringLiteral("/sub"));
    View *view = desk.newScene(QStringLiteral("scene"));
    QVERIFY(view);
    // The scene's script sits beside it, and a closed scene elsewhere uses the same script.
    desk.prompts.paths.append(QStringLiteral("agent"));
    // The queued "agent" answers the script-name question.
    QVERIFY(desk.scripts.createScriptForScene(view->filePath));
    QCOMPARE(view->sceneDocument()->scriptPath(), ws + QStringLiteral("/sub/agent.py"));
    const QString other = ws + QStringLiteral("/other.envscn");
    // other.envscn is a copy in ws whose script link is rewritten to the same script; the folder
    // is then set to ws and the explorer shows it.
    QVERIFY(QFile::copy(view->filePath, other));
    QVERIFY(scriptpathfield::rewriteFile(other, ws + QStringLiteral("/sub/agent.py")));
    desk.tabs.setCurrentWidget(view);
    desk.folder.setPath(ws);
    desk.explorer.showFolder(ws);

    const QModelIndex sub = desk.explorer.model()->index(ws + QStringLiteral("/sub"));
    QVERIFY(sub.isValid());
    // Renaming sub through the explorer moves the open scene, and its tab follows to ws/moved.
    QVERIFY(desk.explorer.rename(sub, QStringLiteral("moved")));
    const QString moved = ws + QStringLiteral("/moved/scene.envscn");
    QCOMPARE(view->filePath, moved);
    QCOMPARE(desk.tabs.tabText(desk.tabs.indexOf(view)), QStringLiteral("scene.envscn"));

    const QByteArray before = readFile(moved);
    edit(view);
    emit desk.tabs.requestSave(desk.tabs.indexOf(view));
    // Saving writes to the new place and does not recreate sub.
    QVERIFY(readFile(moved) != before);
    QVERIFY(!QFileInfo::exists(ws + QStringLiteral("/sub")));
    QVERIFY(desk.prompts.warnings.isEmpty());

    // The links to the script follow it: the saved scene and the closed one name its new place,
    // relative to their own folders.
    const QString script = ws + QStringLiteral("/moved/agent.py");
    // Stored links are relative to each scene's folder: "agent.py" beside the script,
    // "moved/agent.py" from ws; both resolve to ws/moved/agent.py.
    for (const auto &[scene, stored] : {std::pair{moved, QStringLiteral("agent.py")},
                                        std::pair{other, QStringLiteral("moved/agent.py")}}) {
        QString link;
        QVERIFY(scriptpathfield::readFile(scene, &link));
        QCOMPARE(link, stored);
        QCOMPARE(scriptpathfield::resolve(scene, link), script);
    }
}

void TestEditorTabs::explorerListing()
{
    Desk desk;
    makeFixture(desk.dir.path());
    const QString ws = desk.path(QStringLiteral("ws"));
    desk.explorer.showFolder(ws);
    QFileSystemModel *model = desk.explorer.model();
    const QModelIndex top = model->index(ws);
    // The view's root shows the workspace folder as its only row, already expanded.
    QTRY_COMPARE(shownRows(desk.explorer, desk.explorer.view()->rootIndex()), QStringList{"ws"});
    QVERIFY(desk.explorer.view()->isExpanded(top));
    // Waits until the asynchronous model has listed the folder's entries.
    QTRY_VERIFY(model->rowCount(top) >= 4);
    const QStringList listed = shownRows(desk.explorer, top);
    // The model's name filters ignore case, so "B.ENVSCN" is listed; hidden and text files not.
    QCOMPARE(listed, (QStringList{"B.ENVSCN", "a.envscn", "b.py", "link", "sub"}));

    // A scene by its exact suffix only: the capitals open nothing and offer no script commands.
    QSignalSpy scenesOpened(&desk.explorer, &Explorer::sceneOpened);
    // Activating the capitalised file emits no sceneOpened; the exact suffix does.
    desk.explorer.activate(model->index(QDir(ws).filePath(QStringLiteral("B.ENVSCN"))));
    QCOMPARE(scenesOpened.size(), 0);
    desk.explorer.activate(model->index(QDir(ws).filePath(QStringLiteral("a.envscn"))));
    QCOMPARE(scenesOpened.size(), 1);
    // createMenu hands the menu to the caller, hence unique_ptr; a scene gets seven actions, the
    // capitalised file only two.
    std::unique_ptr<QMenu> sceneMenu(
        desk.explorer.createMenu(model->index(QDir(ws).filePath(QStringLiteral("a.envscn")))));
    QVERIFY(sceneMenu);
    QCOMPARE(sceneMenu->actions().size(), 7);
    std::unique_ptr<QMenu> capitalsMenu(
        desk.explorer.createMenu(model->index(QDir(ws).filePath(QStringLiteral("B.ENVSCN")))));
    QCOMPARE(capitalsMenu->actions().size(), 2);

    // A saved training run is listed and opens in the replay.
    QFile run(QDir(ws).filePath(QStringLiteral("cartpole.envrun")));
    // An empty .envrun file is enough to be listed.
    QVERIFY(run.open(QIODevice::WriteOnly));
    run.close();
    QTRY_VERIFY(shownRows(desk.explorer, top).contains(QStringLiteral("cartpole.envrun")));
    // Folders first, then files by name whatever their case; a new file takes its place.
    QVERIFY(QFile(QDir(ws).filePath(QStringLiteral("aa.py"))).open(QIODevice::WriteOnly));
    // Unlike shownRows this keeps the model's order, so the sorting itself is checked.
    const auto order = [&desk, model, top] {
        QStringList names;
        for (int row = 0; row < model->rowCount(top); ++row)
            if (!desk.explorer.view()->isRowHidden(row, top))
                names.append(model->index(row, 0, top).data().toString());
        return names;
    };
    // link sorts with the folders, as it points to one, and names compare without case, so
    // B.ENVSCN comes after aa.py.
    QTRY_COMPARE(order(), (QStringList{"link", "sub", "a.envscn", "aa.py", "B.ENVSCN", "b.py",
                                       "cartpole.envrun"}));
    QVERIFY(desk.explorer.rename(model->index(QDir(ws).filePath(QStringLiteral("aa.py"))),
                                 QStringLiteral("d.py")));
    // The renamed file moves to its new place in the order.
    QTRY_COMPARE(order(), (QStringList{"link", "sub", "a.envscn", "B.ENVSCN", "b.py",
                                       "cartpole.envrun", "d.py"}));
    QSignalSpy runsOpened(&desk.explorer, &Explorer::runOpened);
    // Activating a run emits runOpened and no sceneOpened.
    desk.explorer.activate(model->index(run.fileName()));
    QCOMPARE(runsOpened.size(), 1);
    QCOMPARE(scenesOpened.size(), 1);
    // A click opens; a click with Ctrl or Shift only adds to the selection.
    desk.window.show();
    // Shown and exposed so visualRect gives real positions for the clicks.
    QVERIFY(QTest::qWaitForWindowExposed(&desk.window));
    QTreeView *tree = desk.explorer.view();
    const QPoint sceneRow =
        tree->visualRect(model->index(QDir(ws).filePath(QStringLiteral("a.envscn")))).center();
    // Each modified click only changes the selection; no scene opens.
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier})
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifier, sceneRow);
    QCOMPARE(scenesOpened.size(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, sceneRow);
    QCOMPARE(scenesOpened.size(), 2);

    // The workspace folder's own row and empty space offer a new folder only; the row is not
    // renamed. New folders get free names and go where the menu was opened.
    for (const QModelIndex &where : {top, QModelIndex()}) {
        // Both the workspace row and empty space give a menu of one action, New Folder.
        std::unique_ptr<QMenu> menu(desk.explorer.createMenu(where));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("New Folder"));
    }
    const QString sub = QDir(ws).filePath(QStringLiteral("sub"));
    std::unique_ptr<QMenu> folderMenu(desk.explorer.createMenu(model->index(sub)));
    QCOMPARE(folderMenu->actions().constLast()->text(), QStringLiteral("New Folder"));
    // Free names: the second folder in ws gets " 2" appended, while sub has none yet and gets the
    // plain name.
    QCOMPARE(desk.explorer.newFolder(ws), QDir(ws).filePath(QStringLiteral("New Folder")));
    QCOMPARE(desk.explorer.newFolder(ws), QDir(ws).filePath(QStringLiteral("New Folder 2")));
    QCOMPARE(desk.explorer.newFolder(sub), QDir(sub).filePath(QStringLiteral("New Folder")));
    QVERIFY(QFileInfo(QDir(ws).filePath(QStringLiteral("New Folder 2"))).isDir());
    // The workspace folder's own row refuses renaming and stays where it is.
    QVERIFY(!desk.explorer.rename(top, QStringLiteral("elsewhere")));
    QVERIFY(QFileInfo(ws).isDir());

    // The link goes as a link; the folder it points to stays whole.
    desk.prompts.confirmAnswers = {true};
    // Deleting the link removes only the link; the outside folder and keep.py stay.
    QVERIFY(desk.explorer.deletePath(QDir(ws).filePath(QStringLiteral("link"))));
    QVERIFY(!QFileInfo(QDir(ws).filePath(QStringLiteral("link"))).isSymLink());
    QCOMPARE(readFile(desk.path(QStringLiteral("outside/keep.py"))), QByteArray("x = 1\n"));
    QVERIFY(desk.prompts.asked.last().contains(QStringLiteral("link")));

    // A folder's question names it and says its contents go too; No keeps it.
    desk.prompts.confirmAnswers = {false};
    // No keeps the folder, and deletePath returns false.
    QVERIFY(!desk.explorer.deletePath(QDir(ws).filePath(QStringLiteral("sub"))));
    QVERIFY(desk.prompts.asked.last().contains(QStringLiteral("\"sub\" and everything in it")));
    QVERIFY(QFileInfo(QDir(ws).filePath(QStringLiteral("sub"))).isDir());
}

void TestEditorTabs::scriptButton()
{
    Desk desk;
    makeFixture(desk.dir.path());
    const QString ws = desk.path(QStringLiteral("ws"));
    const QString scene = QDir(ws).filePath(QStringLiteral("a.envscn"));
    // A fixed size and a shown window give rows and the button a real rectangle.
    desk.explorer.resize(300, 400);
    desk.window.resize(300, 400);
    desk.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk.window));
    desk.explorer.showFolder(ws);
    FilteredTreeView *view = desk.explorer.view();
    const QModelIndex row = desk.explorer.model()->index(scene);
    // Waits until the row is laid out.
    QTRY_VERIFY(view->visualRect(row).height() > 0);
    QSignalSpy added(&desk.explorer, &Explorer::addScript);
    QSignalSpy scriptsOpened(&desk.explorer, &Explorer::scriptOpened);
    QSignalSpy scenesOpened(&desk.explorer, &Explorer::sceneOpened);
    // The button's centre comes from the row's rectangle through the view's own function, so the
    // clicks land on it.
    const QPoint button = FilteredTreeView::scriptButtonRect(view->visualRect(row)).center();

    // Without a script the button offers to create one, and says so on hover; the scene itself
    // does not open.
    QCOMPARE(view->scriptButtonToolTip(button), QStringLiteral("Create a script for this scene"));
    // Away from the button there is no tooltip.
    QCOMPARE(view->scriptButtonToolTip(view->visualRect(row).center()), QString());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);
    // Without a script the click emits addScript with the scene's path and opens nothing.
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().first().toString(), scene);
    QCOMPARE(scenesOpened.size(), 0);

    // With one it opens the script; a click beside the button opens the scene.
    QVERIFY(scriptpathfield::rewriteFile(scene, QDir(ws).filePath(QStringLiteral("b.py"))));
    // After rewriteFile stores b.py as the scene's script on disk, the tooltip names it and the
    // click opens it.
    QCOMPARE(view->scriptButtonToolTip(button), QStringLiteral("Open the scene's script, b.py"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);
    QCOMPARE(scriptsOpened.size(), 1);
    QCOMPARE(scriptsOpened.first().first().toString(), QDir(ws).filePath(QStringLiteral("b.py")));
    // A click on the row's centre, beside the button, opens the scene.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    QCOMPARE(scenesOpened.size(), 1);
}

void TestEditorTabs::explorerRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("renamed");
    // Scenes may take a new name but not another suffix, the suffix in capitals or a leading dot;
    // a script may not take an existing file's name; folders refuse a leading dot.
    QTest::newRow("scene, new name") << "a.envscn"
                                     << "arena.envscn" << true;
    QTest::newRow("scene, other suffix") << "a.envscn"
                                         << "a.txt" << false;
    QTest::newRow("scene, suffix in capitals") << "a.envscn"
                                               << "a.ENVSCN" << false;
    QTest::newRow("scene, leading dot") << "a.envscn"
                                        << ".a.envscn" << false;
    QTest::newRow("script, onto another file") << "b.py"
                                               << "a.py" << false;
    QTest::newRow("folder, new name") << "sub"
                                      << "sub2" << true;
    QTest::newRow("folder, leading dot") << "sub"
                                         << ".sub" << false;
}

void TestEditorTabs::explorerRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, newName);
    QFETCH(bool, renamed);
    Desk desk;
    makeFixture(desk.dir.path());
    const QString ws = desk.path(QStringLiteral("ws"));
    // An empty a.py, so renaming b.py onto it collides with an existing file.
    QFile(QDir(ws).filePath(QStringLiteral("a.py"))).open(QIODevice::WriteOnly);
    desk.explorer.showFolder(ws);
    const QModelIndex index = desk.explorer.model()->index(QDir(ws).filePath(name));
    QVERIFY(index.isValid());
    // rename returns whether the old name went; a refusal keeps the file and warns once.
    QCOMPARE(desk.explorer.rename(index, newName), renamed);
    QCOMPARE(QFileInfo::exists(QDir(ws).filePath(name)), !renamed);
    QCOMPARE(desk.prompts.warnings.size(), renamed ? 0 : 1);
}

void TestEditorTabs::explorerCleanedPath_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain") << "";
    QTest::newRow("trailing slash") << "/";
    QTest::newRow("dot and slash") << "/./";
}

void TestEditorTabs::explorerCleanedPath()
{
    QFETCH(QString, suffix);
    Desk desk;
    makeFixture(desk.dir.path());
    // showFolder cleans the path, so all three suffixes give the same rootPath.
    desk.explorer.showFolder(desk.path(QStringLiteral("ws")) + suffix);
    QCOMPARE(desk.explorer.rootPath(), desk.path(QStringLiteral("ws")));
    QTRY_COMPARE(shownRows(desk.explorer, desk.explorer.view()->rootIndex()), QStringList{"ws"});

    // The file system's root has no parent: it is the one top row itself.
    desk.explorer.showFolder(QStringLiteral("/"));
    // For "/" the single top row is the file system's root itself.
    QCOMPARE(desk.explorer.rootPath(), QStringLiteral("/"));
    QTRY_COMPARE(shownRows(desk.explorer, desk.explorer.view()->rootIndex()).size(), 1);
}

void TestEditorTabs::newFileSelectedAndTabsFollowed()
{
    Desk desk;
    desk.explorer.showFolder(desk.dir.path());
    View *a = desk.newScene(QStringLiteral("a"));
    // The explorer's selection should follow the current document's file.
    QItemSelectionModel *selection = desk.explorer.view()->selectionModel();
    const auto selectedPath = [&] {
        const QModelIndexList rows = selection->selectedRows();
        return rows.isEmpty() ? QString() : desk.explorer.model()->filePath(rows.first());
    };
    // QTRY_ because the model loads and selects asynchronously.
    QTRY_COMPARE(selectedPath(), a->filePath);

    desk.prompts.paths.append(QStringLiteral("agent"));
    // The queued "agent" names the new script, agent.py in the desk directory.
    QVERIFY(desk.scripts.newWorkspace());
    const QString script = desk.path(QStringLiteral("agent.py"));
    QTRY_COMPARE(selectedPath(), script);
    // While the script tab is shown only the script manager has a current document.
    QVERIFY(desk.scripts.current());
    QVERIFY(!desk.scenes.current());

    // Back to the scene's tab: its manager has it, the other none, and its row is selected.
    desk.tabs.setCurrentWidget(a);
    QCOMPARE(desk.scenes.current(), static_cast<Workspace *>(a));
    QVERIFY(!desk.scripts.current());
    QCOMPARE(selectedPath(), a->filePath);
}

QTEST_MAIN(TestEditorTabs)
#include "tst_editortabs.moc"
