/*
 * Tests how open documents survive a crash and outside changes. One part checks encoding a
 * recovery copy and decoding it back, and checks that damaged data is refused while the copy's
 * owner can still be named when its header survives. Another follows the autosaver, which writes
 * one copy per changed document and drops it on save, on undo back to the saved state or on
 * discard. Others check the offer of leftover sessions at the next start, including one from a
 * real killed process, and watching files so that outside changes are asked about while the
 * program's own writes are not. Each Desk holds a DocumentRecovery over DocumentDesk's scene and
 * script managers and tabs. start comes before any autosaving and endSession clears the session
 * folder. Prompts take their answers from lists preset on the desk, and the questions asked are
 * recorded for the checks.
 */
#include "app/mainwindow.h"
#include "core/recoverycopy.h"
#include "core/recoverysession.h"
#include "core/workspacefolder.h"
#include "editor/view.h"
#include "inspector/inspector.h"
#include "scene/itemtypes.h"
#include "scene/scene.h"
#include "scripteditor/scripteditor.h"
#include "tests/answeringprompts.h"
#include "tests/documentdesk.h"
#include "workspace/autosaver.h"
#include "workspace/documentrecovery.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using deskfiles::readFile;
using deskfiles::writeFile;

// Serialises a new, empty Scene, giving bytes that a scene file can hold so it opens as an empty
// scene.
QByteArray emptySceneBytes()
{
    Scene scene;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    scene.writeToStream(out);
    return bytes;
}

// The folders of the sessions under root, their locks left out.
QStringList sessionFolders(const QString &root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// The document panels wired as the program wires them, and the recovery over them.
struct Desk : DocumentDesk
{
    // Base classes are built before members, so DocumentDesk's scenes, scripts and tabs already
    // exist when this recovery is constructed over them.
    DocumentRecovery recovery{{&scenes, &scripts}, &tabs};

    // Resolved through the desk's path(), so each Desk keeps its own recovery root.
    QString root() const { return path(QStringLiteral("cache/recovery")); }
};

// Every field is filled, so the round trip can compare each one. Its file path is never written,
// which cutShortCopyIsNamedNotRestored relies on for the state "its file is gone".
RecoveryCopy sampleCopy()
{
    RecoveryCopy copy;
    copy.kind = int(WorkspaceType::Script);
    copy.filePath = QStringLiteral("/projects/cartpole/reward.py");
    copy.fileName = QStringLiteral("reward.py");
    copy.taken = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    copy.fileStamp = {1'699'999'000'000, 42};
    copy.bytes = QByteArrayLiteral("def step(self):\n    reward(1)\n");
    return copy;
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyRoundTrip();
    void damagedCopyIsRefused_data();
    void damagedCopyIsRefused();
    void copyFollowsDocumentLifetime();
    void cutShortCopyIsNamedNotRestored();
    void normalQuitLeavesNoCopy();
    void killedSessionIsRecovered();
    void outsideChangeIsNoticed_data();
    void outsideChangeIsNoticed();
    void ownRewriteIsNotAsked();

private:
    QTemporaryDir m_home;
};

void TestRecovery::initTestCase()
{
    // Nothing of these tests may reach the user's own cache.
    QVERIFY(m_home.isValid());
    // The cache location is redirected before defaultRoot is read, and the next check confirms
    // that defaultRoot follows it.
    qputenv("XDG_CACHE_HOME", QDir(m_home.path()).filePath(QStringLiteral("cache")).toUtf8());
    QVERIFY(RecoverySession::defaultRoot().startsWith(m_home.path()));
}

void TestRecovery::copyRoundTrip()
{
    const RecoveryCopy copy = sampleCopy();
    RecoveryCopy read;
    QString error;
    // QVERIFY2 prints the decoder's error text if decoding fails.
    QVERIFY2(recoverycopy::decode(recoverycopy::encode(copy), &read, &error), qPrintable(error));
    QCOMPARE(read.kind, copy.kind);
    QCOMPARE(read.filePath, copy.filePath);
    QCOMPARE(read.fileName, copy.fileName);
    QCOMPARE(read.taken, copy.taken);
    QVERIFY(read.fileStamp == copy.fileStamp);
    QCOMPARE(read.bytes, copy.bytes);
}

void TestRecovery::damagedCopyIsRefused_data()
{
    // The copy is encoded once, and each damaged row is made from that one encoding.
    const QByteArray whole = recoverycopy::encode(sampleCopy());
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("named"); // the message can still say whose copy it was
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("other file") << QByteArray("x = 1\n") << false;
    // Only 14 bytes are kept, so nothing that names the file survives and named is false.
    QTest::newRow("cut in the header") << whole.left(14) << false;
    // Dropping the last 30 bytes keeps the header, so the file path can still be read even though
    // decoding fails.
    QTest::newRow("cut in the document") << whole.left(whole.size() - 30) << true;
    QTest::newRow("checksum cut short") << whole.left(whole.size() - 1) << true;
    QByteArray flipped = whole;
    // XOR with 0x20 flips one bit in the byte 25 from the end, so the length stays right and only
    // the content differs.
    flipped[flipped.size() - 25] = char(flipped.at(flipped.size() - 25) ^ 0x20);
    QTest::newRow("a byte changed") << flipped << true;
    // A single trailing zero byte is enough for the copy to be refused.
    QTest::newRow("bytes after the end") << whole + QByteArray("\0", 1) << true;
}

void TestRecovery::damagedCopyIsRefused()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, named);
    RecoveryCopy read;
    QString error;
    // A failed decode must fill the error and leave bytes empty. filePath is compared because it
    // is set only when the header survived.
    QVERIFY(!recoverycopy::decode(data, &read, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(read.bytes.isEmpty());
    QCOMPARE(read.filePath == sampleCopy().filePath, named);
}

// A copy is written once the document changed, goes when the document is saved or matches its
// file again, and goes when its tab is closed without saving.
void TestRecovery::copyFollowsDocumentLifetime()
{
    Desk desk;
    // start has to succeed before the autosaver is used.
    QVERIFY(desk.recovery.start(desk.root()));
    Autosaver *saver = desk.recovery.autosaver();
    writeFile(desk.path(QStringLiteral("a.envscn")), emptySceneBytes());
    desk.scenes.openWorkspaceFromPath(desk.path(QStringLiteral("a.envscn")));
    auto *view = desk.scenes.currentView();
    QVERIFY(view);
    // Adds a body so the scene differs from its file, forces a copy, then waits for the writes it
    // queued, so the existence checks that follow do not race the writer.
    const auto editAndCopy = [&] {
        view->sceneDocument()->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
        saver->saveNow();
        saver->waitForWrites();
    };

    editAndCopy();
    // The path is taken once and reused for the rest of the test, so the same view must keep the
    // same copy path across edits.
    const QString copy = saver->copyPath(view);
    QVERIFY(QFile::exists(copy));
    QVERIFY(desk.scenes.saveSpecificWorkspace(view));
    saver->waitForWrites();
    QVERIFY(!QFile::exists(copy));

    editAndCopy();
    QVERIFY(QFile::exists(copy));
    // Undoing the only edit made since the save brings the document back to its saved state. The
    // copy is removed with no saveNow, only a wait for writes.
    view->sceneDocument()->undoStep();
    saver->waitForWrites();
    QVERIFY(!QFile::exists(copy)); // back to the saved state

    editAndCopy();
    QVERIFY(QFile::exists(copy));
    // Discard is the answer, so closeAll closes without saving.
    desk.prompts.saveAnswers = {DocumentPrompts::SaveAnswer::Discard};
    QVERIFY(desk.tabs.closeAll());
    // Runs pending deleteLater deletions, so the closed document is gone before the copy's removal
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    saver->waitForWrites();
    QVERIFY(!QFile::exists(copy));
    desk.recovery.endSession();
}

void TestRecovery::cutShortCopyIsNamedNotRestored()
{
    Desk desk;
    // A session folder without a running program's lock is a leftover.
    const QString left = QDir(desk.root()).filePath(QStringLiteral("1-dead"));
    QVERIFY(QDir().mkpath(left));
    RecoveryCopy whole = sampleCopy();
    whole.filePath = desk.path(QStringLiteral("whole.py"));
    whole.fileName = QStringLiteral("whole.py");
    RecoveryCopy cut = sampleCopy();
    cut.filePath = desk.path(QStringLiteral("cut.py"));
    const QByteArray cutBytes = recoverycopy::encode(cut);
    // The whole copy is intact, while the other is cut to half its length plus 20 bytes. That
    // keeps its header, so it can be named in a warning but not restored.
    writeFile(QDir(left).filePath(QStringLiteral("1.qorvcopy")), recoverycopy::encode(whole));
    writeFile(QDir(left).filePath(QStringLiteral("2.qorvcopy")),
              cutBytes.left(cutBytes.size() / 2 + 20));
    // Chooses the first offered entry.
    desk.prompts.restoreAnswers = {QList<int>{0}};

    // Starting first creates this program's own session, which must outlive the clearing of
    // leftovers below.
    QVERIFY(desk.recovery.start(desk.root()));
    const QList<Workspace *> restored = desk.recovery.offerLeftovers(desk.root());

    // The cut copy yields exactly one warning naming cut.py, and only the whole copy is offered.
    QCOMPARE(desk.prompts.warnings.size(), 1);
    QVERIFY2(desk.prompts.warnings.first().contains(QStringLiteral("cut.py")),
             qPrintable(desk.prompts.warnings.first()));
    QCOMPARE(desk.prompts.offered.size(), 1);
    QCOMPARE(desk.prompts.offered.first().size(), 1);
    QCOMPARE(desk.prompts.offered.first().first().name, QStringLiteral("whole.py"));
    QCOMPARE(desk.prompts.offered.first().first().state, QStringLiteral("its file is gone"));
    QCOMPARE(restored.size(), 1);
    QByteArray bytes;
    QVERIFY(desk.scripts.documentBytes(restored.first(), &bytes));
    QCOMPARE(bytes, whole.bytes);
    // A restored document opens marked modified, since its content is not on disk.
    QVERIFY(desk.tabs.tabInfo(desk.tabs.indexOf(restored.first())).modified);
    // The leftover is gone, this program's own session stays.
    QCOMPARE(sessionFolders(desk.root()),
             QStringList{QFileInfo(desk.recovery.sessionFolder()).fileName()});
    desk.recovery.endSession();
    QVERIFY(sessionFolders(desk.root()).isEmpty());
}

void TestRecovery::normalQuitLeavesNoCopy()
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).filePath(QStringLiteral("recovery"));
    const QString script = QDir(dir.path()).filePath(QStringLiteral("a.py"));
    writeFile(script, "x = 1\n");
    AnsweringPrompts prompts;
    MainWindow window;
    window.setPrompts(&prompts);
    // Starts recovery for the window with its root inside the temporary folder.
    window.guardDocuments(root);
    auto *scripts = window.findChild<ScriptManager *>();
    scripts->openWorkspaceFromPath(script);
    auto *editor = dynamic_cast<ScriptEditor *>(scripts->findDocument(script));
    QVERIFY(editor);
    editor->setFocus();
    // Typing makes the script differ from its file, so the autosaver writes a copy.
    QTest::keyClicks(editor, QStringLiteral("# more"));
    Autosaver *saver = window.documentRecovery()->autosaver();
    saver->saveNow();
    saver->waitForWrites();
    QVERIFY(QFile::exists(saver->copyPath(editor)));

    prompts.saveAnswers = {DocumentPrompts::SaveAnswer::Discard};
    QVERIFY(window.close());
    // Hidden entries count too, so the root must hold no lock or copy at all once the window has
    // closed.
    QVERIFY(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // Discard leaves the script's file as it was.
    QCOMPARE(readFile(script), QByteArray("x = 1\n"));
}

// A real program edits a scene and a script and is killed once both are autosaved. While it
// runs, another start does not see its copies; after the kill, the next start offers both, and
// restores them byte for byte: the scene in its tab, the script, whose file changed meanwhile,
// beside it.
void TestRecovery::killedSessionIsRecovered()
{
    QTemporaryDir dir;
    const QDir work(dir.path());
    QVERIFY(work.mkpath(QStringLiteral("home/cache")));
    const QString scene = work.filePath(QStringLiteral("cartpole.envscn"));
    const QString script = work.filePath(QStringLiteral("reward.py"));
    writeFile(scene, emptySceneBytes());
    writeFile(script, "def step(self):\n    reward(1)\n");

    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CACHE_HOME point into the temporary folder, which is why the root below is
    // built from home/cache.
    env.insert(QStringLiteral("HOME"), work.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath(QStringLiteral("home/cache")));
    // The offscreen platform lets the driver run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(env);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(QORV_RECOVERY_DRIVER), {scene, script, dir.path()});
    QVERIFY(driver.waitForStarted());
    // Reads until a line arrives, stopping early if the driver exits, so a failed driver does not
    // hang the test. "ready" is sent once both documents are autosaved.
    while (!driver.canReadLine() && driver.state() == QProcess::Running)
        driver.waitForReadyRead(60000);
    QCOMPARE(driver.readLine().trimmed(), QByteArray("ready"));

    const QString root = work.filePath(QStringLiteral("home/cache/qorv/recovery"));
    Desk desk;
    QVERIFY(desk.recovery.start(root));
    // The driver is still running, so its session is not a leftover and nothing is offered.
    QVERIFY(desk.recovery.offerLeftovers(root).isEmpty());
    QVERIFY(desk.prompts.offered.isEmpty()); // the running program's copies are its own

    driver.kill();
    QVERIFY(driver.waitForFinished());
    // Killing the driver is a crash exit, which leaves its session folder behind with no running
    // program.
    QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
    // The script is changed after the kill, so its copy no longer matches the file and must be
    // restored beside it.
    writeFile(script, "def step(self):\n    reward(2)  # changed by another program\n");

    // Both offered entries are chosen.
    desk.prompts.restoreAnswers = {QList<int>{0, 1}};
    const QList<Workspace *> restored = desk.recovery.offerLeftovers(root);
    QCOMPARE(desk.prompts.offered.size(), 1);
    const QList<RecoveryChoice> offered = desk.prompts.offered.first();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(restored.size(), 2);

    auto *view = dynamic_cast<View *>(desk.scenes.findDocument(scene));
    QVERIFY(view);
    QVERIFY(restored.contains(view));
    QByteArray bytes;
    QVERIFY(desk.scenes.documentBytes(view, &bytes));
    // The driver wrote the bytes of its documents to the work folder, and the restored scene must
    // match them exactly.
    QCOMPARE(bytes, readFile(work.filePath(QStringLiteral("scene.bytes"))));
    QVERIFY(desk.tabs.tabInfo(desk.tabs.indexOf(view)).modified);
    QVERIFY(view->isModified());

    // The restored entry that is not the scene's view is the script restored beside its file.
    Workspace *beside = restored.at(restored.indexOf(view) == 0 ? 1 : 0);
    QVERIFY(beside->filePath.isEmpty());
    QCOMPARE(beside->fileName, QStringLiteral("reward (recovered).py"));
    QVERIFY(desk.scripts.documentBytes(beside, &bytes));
    QCOMPARE(bytes, readFile(work.filePath(QStringLiteral("script.bytes"))));
    QVERIFY(desk.tabs.tabInfo(desk.tabs.indexOf(beside)).modified);
    // The script's own file is opened as well and shows what is on disk.
    Workspace *onDisk = desk.scripts.findDocument(script);
    QVERIFY(onDisk);
    QVERIFY(desk.scripts.documentBytes(onDisk, &bytes));
    QCOMPARE(bytes, readFile(script));

    QStringList states;
    for (const RecoveryChoice &choice : offered)
        states.append(choice.name + u' ' + choice.state);
    // The states are sorted because the order of the offer is not part of what is checked.
    states.sort();
    QCOMPARE(states, (QStringList{
                         QStringLiteral("cartpole.envscn newer than the file on disk"),
                         QStringLiteral("reward.py the file changed on disk since: restored "
                                        "beside it"),
                     }));
    // Only this program's own session is left.
    QCOMPARE(sessionFolders(root).size(), 1);
    desk.recovery.endSession();
}

void TestRecovery::outsideChangeIsNoticed_data()
{
    QTest::addColumn<bool>("scene");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("reload");
    QTest::newRow("script reloaded") << false << false << true;
    QTest::newRow("script kept") << false << false << false;
    QTest::newRow("scene reloaded") << true << false << true;
    QTest::newRow("scene kept") << true << false << false;
    QTest::newRow("script deleted") << false << true << false;
    QTest::newRow("scene deleted") << true << true << false;
}

void TestRecovery::outsideChangeIsNoticed()
{
    QFETCH(bool, scene);
    QFETCH(bool, deleted);
    QFETCH(bool, reload);
    Desk desk;
    QVERIFY(desk.recovery.start(desk.root()));
    // The same checks run against either manager.
    WorkspaceManager *manager =
        scene ? static_cast<WorkspaceManager *>(&desk.scenes) : &desk.scripts;
    const QString path = desk.path(scene ? QStringLiteral("a.envscn") : QStringLiteral("a.py"));
    writeFile(path, scene ? emptySceneBytes() : QByteArray("x = 1\n"));
    manager->openWorkspaceFromPath(path);
    Workspace *opened = manager->findDocument(path);
    QVERIFY(opened);
    // Our own save passes without a question.
    QVERIFY(manager->saveSpecificWorkspace(opened));

    QByteArray outside;
    if (scene) {
        Scene other;
        other.createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
        QDataStream out(&outside, QIODevice::WriteOnly);
        other.writeToStream(out);
    } else {
        outside = "x = 2  # from another editor\n";
    }
    // One answer is queued, so exactly one reload question is expected.
    desk.prompts.reloadAnswers = {reload};
    if (deleted) {
        QVERIFY(QFile::remove(path));
        // QTRY_VERIFY polls, because a removed file is noticed only after the event loop runs. A
        // deleted file marks the tab as deleted and modified and asks nothing.
        QTRY_VERIFY(desk.tabs.tabText(desk.tabs.indexOf(opened)).contains(u"(deleted)"));
        QVERIFY(desk.tabs.tabInfo(desk.tabs.indexOf(opened)).modified);
        QVERIFY(desk.prompts.askedToReload.isEmpty());
        return;
    }
    writeFile(path, outside);
    // Polled as well, since the change reaches the prompt through file watching.
    QTRY_COMPARE(desk.prompts.askedToReload.size(), 1);
    QCOMPARE(desk.prompts.askedToReload.first(), QFileInfo(path).fileName());

    Workspace *now = manager->findDocument(path);
    QVERIFY(now);
    // Reloading replaces the document with a new object, while keeping it leaves the same one
    // open.
    QCOMPARE(now != opened, reload);
    QByteArray bytes;
    QVERIFY(manager->documentBytes(now, &bytes));
    QCOMPARE(bytes == outside, reload);
    // A kept document differs from the file now on disk, so its tab is marked modified.
    QCOMPARE(desk.tabs.tabInfo(desk.tabs.indexOf(now)).modified, !reload);
    // Compared by address only: a reloaded document's old one is deleted by now.
    QCOMPARE(desk.tabs.documents().contains(opened), !reload);
    desk.recovery.endSession();
}

// Linking a script rewrites the scene's file while the scene has unsaved edits: that write is
// the program's own and asks nothing. A later outside change, noticed after it, is asked about.
void TestRecovery::ownRewriteIsNotAsked()
{
    Desk desk;
    QVERIFY(desk.recovery.start(desk.root()));
    const QString scene = desk.path(QStringLiteral("a.envscn"));
    const QString script = desk.path(QStringLiteral("a.py"));
    writeFile(scene, emptySceneBytes());
    writeFile(script, "x = 1\n");
    desk.scenes.openWorkspaceFromPath(scene);
    desk.scripts.openWorkspaceFromPath(script);
    auto *view = dynamic_cast<View *>(desk.scenes.findDocument(scene));
    QVERIFY(view);
    view->sceneDocument()->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);

    // Linking the script rewrites the scene's file while the view holds an unsaved body.
    QVERIFY(desk.scenes.attachScriptToScene(scene, script));
    writeFile(script, "x = 2  # from another editor\n");
    // Only the script's outside change is asked about, not the scene's own rewrite.
    QTRY_COMPARE(desk.prompts.askedToReload, QStringList{QStringLiteral("a.py")});
    // The scene stays the same view with its unsaved edit, so the rewrite did not reload it.
    QCOMPARE(desk.scenes.findDocument(scene), view);
    QVERIFY(view->isModified());
    desk.recovery.endSession();
}

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
