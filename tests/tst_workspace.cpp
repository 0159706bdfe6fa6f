/*
 * Tests how the scene and script managers create, open, save and relink document files, and how
 * the script path field at the start of a scene file is read and rewritten. Fixture connects both
 * managers to one temporary folder and to ScriptedPrompts, which answers dialogs from a queue and
 * records the folders offered, the suffixes asked for and the warnings shown, so no real dialog
 * opens. recordSignals turns each manager's signals into short words in a log, so tests can
 * compare the exact order of announcements. Scenes are built with scenebuilder and saved to bytes,
 * and tests compare file contents byte for byte to show what a manager wrote or left alone; one
 * test runs the built program's export command on a copied project.
 */
#include "core/workspacefolder.h"
#include "editor/view.h"
#include "scene/circleshape.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/scriptpathfield.h"
#include "scripteditor/completiontables.h"
#include "scripteditor/scripteditor.h"
#include "tests/commandrun.h"
#include "tests/documentdesk.h"
#include "tests/scenebuilder.h"
#include "workspace/documentprompts.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

namespace {

// Answers the managers' questions from a list and keeps what was asked and warned.
class ScriptedPrompts final : public DocumentPrompts
{
public:
    // Answers queued by a test, used front first, one per dialog call.
    QStringList answers;
    QStringList warnings;
    // The starting folder offered by each of the three dialogs, in call order; askedSuffixes is
    // filled only by save dialogs.
    QStringList askedDirs;
    QStringList askedSuffixes;

    QString askNewFileName(QWidget *, const QString &, const QString &,
                           const QString &folder) override
    {
        askedDirs.append(folder);
        return next();
    }
    QString askOpenPath(QWidget *, const QString &, const QString &dir, const QString &) override
    {
        askedDirs.append(dir);
        return next();
    }
    QString askSavePath(QWidget *, const QString &, const QString &dir, const QString &,
                        const QString &suffix) override
    {
        askedDirs.append(dir);
        askedSuffixes.append(suffix);
        return next();
    }
    // Only the message text is kept; the title is dropped.
    void warn(QWidget *, const QString &, const QString &text) override { warnings.append(text); }

private:
    // An empty queue answers with a null QString, which the tests use as a cancelled dialog.
    QString next() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};

using deskfiles::readFile;
using deskfiles::writeFile;

// Two bodies on top of each other and a circle: reading and writing such a scene again would
// restack them, so only an untouched tail proves that a link change left the objects alone.
QByteArray overlappingScene(const QString &scriptPath)
{
    Scene scene;
    scenebuilder::add<RectShape>(scene, QPointF(0, 0), 80.0, 40.0);
    scenebuilder::add<RectShape>(scene, QPointF(10, 5), 80.0, 40.0);
    scenebuilder::add<CircleShape>(scene, QPointF(20, 0), 30.0, 30.0);
    scene.setScriptPath(scriptPath);
    // The saved bytes begin with the script path field, which the link tests slice off and compare
    // separately.
    return scenebuilder::saved(scene);
}

// The script a link names, absolute and clean.
QString normalizedScript(const QString &scenePath, const QString &link)
{
    // resolve reads a link against the scene file's place, and cleanPath removes ./ and ../, so
    // two spellings of one script compare equal.
    return QDir::cleanPath(scriptpathfield::resolve(scenePath, link));
}

// Writes a path the way the scene file holds its script link, with QDataStream: a 4-byte
// big-endian byte count, then UTF-16 code units.
QByteArray field(const QString &path)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A null path is written as the empty string, so the field is the 4-byte count alone rather
    // than QDataStream's marker for a null string.
    out << (path.isNull() ? QStringLiteral("") : path);
    return bytes;
}

// Every signal of a manager, in order, as short words.
QStringList *recordSignals(WorkspaceManager &manager, QStringList *log)
{
    // Each connection uses the manager as its context, so the lambda runs only while that manager
    // exists.
    QObject::connect(&manager, &WorkspaceManager::workspaceChanged, &manager,
                     [log](Workspace *w) { log->append(w ? "changed" : "changed to none"); });
    QObject::connect(
        &manager, &WorkspaceManager::workspaceLoaded, &manager,
        [log](Workspace *, bool isNew) { log->append(isNew ? "loaded new" : "loaded"); });
    QObject::connect(
        &manager, &WorkspaceManager::setSelectPath, &manager,
        [log](const QString &path) { log->append("select " + QFileInfo(path).fileName()); });
    QObject::connect(&manager, &WorkspaceManager::workspaceSaved, &manager,
                     [log](Workspace *) { log->append("saved"); });
    QObject::connect(&manager, &WorkspaceManager::workspaceFocused, &manager,
                     [log](Workspace *) { log->append("focused"); });
    return log;
}

struct Fixture
{
    QTemporaryDir dir;
    QWidget window;
    ScriptedPrompts prompts;
    SceneManager scenes{&window};
    ScriptManager scripts{&window};
    // Members are built in declaration order, so dir exists before folder's initializer calls
    // path(); the constructor then points folder at the temporary folder itself.
    WorkspaceFolder folder{path("root")};
    QStringList sceneLog;
    QStringList scriptLog;

    Fixture()
    {
        folder.setPath(dir.path());
        // Both managers share one prompts object and one folder, so clearing the folder's path in
        // a test affects both.
        for (WorkspaceManager *manager : {static_cast<WorkspaceManager *>(&scenes),
                                          static_cast<WorkspaceManager *>(&scripts)}) {
            manager->setPrompts(&prompts);
            manager->setFolder(&folder);
        }
        recordSignals(scenes, &sceneLog);
        recordSignals(scripts, &scriptLog);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    WorkspaceManager &manager(bool scene)
    {
        // true picks the scene manager and false the script manager, matching the "scene" column
        // of the data tables.
        return scene ? static_cast<WorkspaceManager &>(scenes) : scripts;
    }
};

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void scriptPathField_data();
    void scriptPathField();

    void newDocumentIsWrittenFirst_data();
    void newDocumentIsWrittenFirst();
    void newRefusesTakenNames_data();
    void newRefusesTakenNames();

    void openRefusesUnreadableFiles_data();
    void openRefusesUnreadableFiles();
    void openThenSaveKeepsBytes_data();
    void openThenSaveKeepsBytes();
    void reopeningFocusesTheOpenDocument();
    void deletedDocumentIsForgotten();

    void failedSaveKeepsMarkAndBytes_data();
    void failedSaveKeepsMarkAndBytes();
    void saveAsRetargets();
    void scriptLinkStorage_data();
    void scriptLinkStorage();
    void copiedProjectUsesItsOwnScript();
    void dialogsStartInWorkspaceElseHome();

    void scriptLinkChangesOnlyTheField_data();
    void scriptLinkChangesOnlyTheField();
    void scriptLinkLeavesDamagedFilesAlone_data();
    void scriptLinkLeavesDamagedFilesAlone();
    void openDropsMissingScript();
    void scriptForScene();
};

void TestWorkspace::scriptPathField_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("end");

    // Each bad row breaks the 4-byte length prefix or the byte count after it, as its name says;
    // read must fail and rewrite must write nothing.
    QTest::newRow("empty file") << QByteArray() << false << "" << 0;
    QTest::newRow("three bytes") << QByteArray("\0\0\0", 3) << false << "" << 0;
    QTest::newRow("odd length") << QByteArray("\0\0\0\3abc", 7) << false << "" << 0;
    QTest::newRow("length past the end") << QByteArray("\0\0\0\x10\0a", 6) << false << "" << 0;
    QTest::newRow("huge length") << QByteArray("\x7f\xff\xff\xfe\0a", 6) << false << "" << 0;
    // An empty or null string ends right after its 4-byte prefix, at 4.
    QTest::newRow("empty string") << QByteArray("\0\0\0\0rest", 8) << true << "" << 4;
    QTest::newRow("null string") << QByteArray("\xff\xff\xff\xffrest", 8) << true << "" << 4;
    // Seven characters at two bytes each after the 4-byte prefix end the field at 4 + 14 = 18,
    // just before "rest".
    QTest::newRow("a path") << field("/w/é.py") + "rest" << true << "/w/é.py" << 18;
}

void TestWorkspace::scriptPathField()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, path);
    QFETCH(int, end);

    QString read;
    qsizetype readEnd = -1;
    // read returns the path and the offset just past the field.
    QCOMPARE(scriptpathfield::read(bytes, &read, &readEnd), ok);
    QByteArray rewritten = "untouched";
    QCOMPARE(scriptpathfield::rewrite(bytes, QStringLiteral("/x.py"), &rewritten), ok);
    if (!ok) {
        // On failure, rewrite leaves its output exactly as it was given.
        QCOMPARE(rewritten, QByteArray("untouched"));
        return;
    }
    QCOMPARE(read, path);
    QCOMPARE(readEnd, end);
    // Rewriting swaps exactly the field: the new field followed by every byte from readEnd on, so
    // "rest" survives in each good row.
    QCOMPARE(rewritten, field("/x.py") + bytes.sliced(end));
}

void TestWorkspace::newDocumentIsWrittenFirst_data()
{
    QTest::addColumn<bool>("scene");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");

    // The empty scene: an empty script path, three zero counters, gravity (0, -10).
    const QByteArray emptyScene = QByteArray::fromHex("00000000"
                                                      "00000000"
                                                      "00000000"
                                                      "00000000"
                                                      "0000000000000000"
                                                      "c024000000000000");
    // The answer "arena" gets each manager's own suffix, giving arena.envscn or arena.py.
    QTest::newRow("scene") << true << "arena.envscn" << emptyScene;
    QTest::newRow("script") << false << "arena.py" << completiontables::defaultScript().toUtf8();
}

void TestWorkspace::newDocumentIsWrittenFirst()
{
    QFETCH(bool, scene);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);

    Fixture f;
    WorkspaceManager &manager = f.manager(scene);
    QStringList &log = scene ? f.sceneLog : f.scriptLog;
    QString onDiskWhenAnnounced;
    // The slot reads the file as soon as workspaceLoaded fires, so it proves the file already
    // holds its full content at that point.
    connect(&manager, &WorkspaceManager::workspaceLoaded, this,
            [&](Workspace *w) { onDiskWhenAnnounced = readFile(w->filePath); });

    f.prompts.answers = {QStringLiteral("arena")};
    QVERIFY(manager.newWorkspace());

    QCOMPARE(readFile(f.path(fileName)), content);
    QCOMPARE(onDiskWhenAnnounced, QString::fromUtf8(content));
    // Saved comes last, after the select, although the bytes were already on disk when loaded was
    // announced.
    QCOMPARE(log, QStringList({"changed", "loaded new", "select " + fileName, "saved"}));
    QCOMPARE(manager.documents().size(), 1);
    Workspace *doc = manager.current();
    QCOMPARE(doc, manager.documents().constFirst());
    QCOMPARE(doc->filePath, f.path(fileName));
    QCOMPARE(doc->fileName, fileName);
    // The name dialog was asked once, starting in the open folder.
    QCOMPARE(f.prompts.askedDirs, QStringList{f.dir.path()});

    // Without an open folder the user says where the file goes: a cancel makes nothing, a
    // path anywhere makes the file there.
    f.folder.setPath(QString());
    f.prompts.answers = {};
    QVERIFY(!manager.newWorkspace());
    QCOMPARE(manager.documents().size(), 1);
    // Only the suffix is taken from fileName, giving sub/other.envscn or sub/other.py; the
    // subfolder is made beforehand.
    const QString elsewhere = f.path(QStringLiteral("sub/other.") + QFileInfo(fileName).suffix());
    QVERIFY(QDir().mkpath(QFileInfo(elsewhere).path()));
    f.prompts.answers = {elsewhere};
    QVERIFY(manager.newWorkspace());
    QCOMPARE(manager.documents().size(), 2);
    QVERIFY(QFileInfo::exists(elsewhere));
}

void TestWorkspace::newRefusesTakenNames_data()
{
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("warnings");

    // A cancel refuses without a warning; each taken name refuses with exactly one.
    QTest::newRow("cancelled") << ""
                               << "" << 0;
    QTest::newRow("existing file") << "file"
                                   << "arena" << 1;
    QTest::newRow("dangling link") << "link"
                                   << "arena" << 1;
    QTest::newRow("folder") << "folder"
                            << "arena" << 1;
}

void TestWorkspace::newRefusesTakenNames()
{
    QFETCH(QString, taken);
    QFETCH(QString, answer);
    QFETCH(int, warnings);

    Fixture f;
    // A file, a dangling link or a folder already sits at the name that the answer "arena" asks
    // for.
    const QString path = f.path(QStringLiteral("arena.envscn"));
    if (taken == QLatin1String("file"))
        writeFile(path, "user's scene");
    else if (taken == QLatin1String("link"))
        QVERIFY(QFile::link(f.path(QStringLiteral("elsewhere.envscn")), path));
    else if (taken == QLatin1String("folder"))
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("arena.envscn")));

    f.prompts.answers = {answer};
    QVERIFY(!f.scenes.newWorkspace());
    QCOMPARE(f.prompts.warnings.size(), warnings);
    // A refused name leaves no signal, no document and no current document.
    QVERIFY(f.sceneLog.isEmpty());
    QVERIFY(f.scenes.documents().isEmpty());
    QVERIFY(!f.scenes.current());
    if (taken == QLatin1String("file"))
        QCOMPARE(readFile(path), QByteArray("user's scene"));
    // The dangling link was not followed: nothing was made at its target. In the count below,
    // QDir::Files leaves out folders, and dangling links as well, which need QDir::System.
    if (taken == QLatin1String("link"))
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("elsewhere.envscn"))));
    // Nothing half-made is left behind.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
             taken == QLatin1String("file") ? 1 : 0);
}

void TestWorkspace::openRefusesUnreadableFiles_data()
{
    QTest::addColumn<bool>("scene");
    QTest::addColumn<QByteArray>("bytes");

    // Cutting five bytes off a good scene or adding one stray byte is enough to make reading fail.
    const QByteArray good = overlappingScene(QString());
    QTest::newRow("truncated scene") << true << good.chopped(5);
    // The file names a missing script but cannot be read, so the file must stay as written, with
    // the stale link left in place.
    QTest::newRow("truncated scene naming a missing script")
        << true << overlappingScene(QStringLiteral("/nowhere/gone.py")).chopped(5);
    QTest::newRow("scene with a stray byte") << true << good + '\0';
    QTest::newRow("garbage") << true << QByteArray("this is not a scene at all");
    QTest::newRow("empty scene file") << true << QByteArray();
    // Scripts must be valid UTF-8 without NUL; a Latin-1 byte, a NUL or a cut multi-byte character
    // each refuse the open.
    QTest::newRow("latin-1 script") << false << QByteArray("name = 'caf\xe9'\n");
    QTest::newRow("script with NUL") << false << QByteArray("x = 1\n\0y = 2\n", 13);
    QTest::newRow("script cut in a character") << false << QByteArray("x = '\xc3");
    QTest::newRow("missing file") << true << QByteArray("<missing>");
}

void TestWorkspace::openRefusesUnreadableFiles()
{
    QFETCH(bool, scene);
    QFETCH(QByteArray, bytes);

    Fixture f;
    const QString path = f.path(scene ? QStringLiteral("bad.envscn") : QStringLiteral("bad.py"));
    // "<missing>" is a marker: no file is written, so the path does not exist.
    if (bytes != "<missing>")
        writeFile(path, bytes);
    WorkspaceManager &manager = f.manager(scene);
    manager.openWorkspaceFromPath(path);

    QCOMPARE(f.prompts.warnings.size(), 1);
    QVERIFY2(f.prompts.warnings.constFirst().contains(path),
             qPrintable(f.prompts.warnings.constFirst()));
    QVERIFY(manager.documents().isEmpty());
    QVERIFY(!manager.current());
    // Neither manager announces anything for a refused file.
    QVERIFY(f.sceneLog.isEmpty() && f.scriptLog.isEmpty());
    QCOMPARE(readFile(path), bytes);
}

void TestWorkspace::openThenSaveKeepsBytes_data()
{
    QTest::addColumn<bool>("scene");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("scene") << true << overlappingScene(QString());
    // Non-ASCII text, including a character outside the BMP, and CR LF line ends must come back
    // unchanged after a save.
    QTest::newRow("script, UTF-8") << false << QString("# Zielgröße 😀\nr = 1\n").toUtf8();
    QTest::newRow("script, CR LF") << false << QByteArray("if x:\r\n    y = 1\r\n");
}

void TestWorkspace::openThenSaveKeepsBytes()
{
    QFETCH(bool, scene);
    QFETCH(QByteArray, bytes);

    Fixture f;
    const QString path = f.path(scene ? QStringLiteral("a.envscn") : QStringLiteral("a.py"));
    writeFile(path, bytes);
    WorkspaceManager &manager = f.manager(scene);
    QSignalSpy loaded(&manager, &WorkspaceManager::workspaceLoaded);
    manager.openWorkspaceFromPath(path);
    QCOMPARE(loaded.size(), 1);
    // The second argument of workspaceLoaded is isNew; opening an existing file reports false.
    QCOMPARE(loaded.at(0).at(1).toBool(), false);
    QVERIFY(manager.current());
    QVERIFY(manager.saveWorkspace());
    if (scene) {
        // Reading restacks top-level bodies in record order, so a scene is compared as read.
        Scene again;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        QVERIFY(again.readFromStream(in));
        QCOMPARE(again.sceneObjects().size(), 3);
    } else {
        QCOMPARE(readFile(path), bytes);
    }
    QVERIFY(f.prompts.warnings.isEmpty());
}

void TestWorkspace::reopeningFocusesTheOpenDocument()
{
    Fixture f;
    // sub must exist so that the path spelled through sub/.. points at a real folder.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sub")));
    writeFile(f.path(QStringLiteral("a.envscn")), overlappingScene(QString()));
    writeFile(f.path(QStringLiteral("b.envscn")), overlappingScene(QString()));
    f.scenes.openWorkspaceFromPath(f.path(QStringLiteral("a.envscn")));
    Workspace *a = f.scenes.current();
    f.scenes.openWorkspaceFromPath(f.path(QStringLiteral("b.envscn")));
    f.sceneLog.clear();

    // The same file written another way.
    f.prompts.answers = {f.path(QStringLiteral("sub/../a.envscn"))};
    f.scenes.openWorkspace();
    // Only changed and focused: no loaded, so the file was not read into a second document.
    QCOMPARE(f.sceneLog, QStringList({"changed", "focused"}));
    QCOMPARE(f.scenes.documents().size(), 2);
    QCOMPARE(f.scenes.current(), a);
}

void TestWorkspace::deletedDocumentIsForgotten()
{
    Fixture f;
    f.prompts.answers = {QStringLiteral("s")};
    QVERIFY(f.scripts.newWorkspace());
    f.scriptLog.clear();
    // current() is a ScriptEditor here; deleting it from outside must make the manager drop it.
    delete dynamic_cast<ScriptEditor *>(f.scripts.current());
    QVERIFY(!f.scripts.current());
    QVERIFY(f.scripts.documents().isEmpty());
    QCOMPARE(f.scriptLog, QStringList{"changed to none"});
    // The file is read anew.
    f.scripts.openWorkspaceFromPath(f.path(QStringLiteral("s.py")));
    // loaded rather than focused shows the deleted document was removed from the list.
    QCOMPARE(f.scriptLog.last(), QStringLiteral("loaded"));

    // A document made current from outside is followed too.
    auto *view = new View(&f.window);
    // A view made current from outside is followed too: deleting it clears current().
    f.scenes.setCurrentView(view);
    delete view;
    QVERIFY(!f.scenes.current());
}

void TestWorkspace::failedSaveKeepsMarkAndBytes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("folder removed") << "removed";
    QTest::newRow("folder where the file was") << "folder";
    QTest::newRow("disk refuses the bytes") << "size limit";
}

void TestWorkspace::failedSaveKeepsMarkAndBytes()
{
    QFETCH(QString, fault);

    Fixture f;
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sub")));
    const QString path = f.path(QStringLiteral("sub/a.envscn"));
    const QByteArray old = overlappingScene(QString());
    writeFile(path, old);
    f.scenes.openWorkspaceFromPath(path);
    auto *view = dynamic_cast<View *>(f.scenes.current());
    QVERIFY(view);
    // The extra 400×400 body makes the new file longer than old, which the size limit below relies
    // on.
    scenebuilder::add<RectShape>(*view->sceneDocument(), QPointF(200, 0), 400.0, 400.0);

    if (fault == QLatin1String("removed")) {
        // removed deletes the whole folder; folder puts a directory where the file was.
        QVERIFY(QDir(f.path(QStringLiteral("sub"))).removeRecursively());
    } else if (fault == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    QSignalSpy saved(&f.scenes, &WorkspaceManager::workspaceSaved);
    rlimit before{};
    if (fault == QLatin1String("size limit")) {
        // The tests run as root, so permissions cannot make a write fail; a file size limit can.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit small = before;
        small.rlim_cur = rlim_t(old.size());
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const bool ok = f.scenes.saveWorkspace();
    // The limit is restored before any check below can end the test early, so later tests write
    // freely.
    if (fault == QLatin1String("size limit"))
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);

    // The save reports failure, emits no saved and warns once with the path.
    QVERIFY(!ok);
    QCOMPARE(saved.size(), 0);
    QCOMPARE(f.prompts.warnings.size(), 1);
    QVERIFY(f.prompts.warnings.constFirst().contains(path));
    if (fault == QLatin1String("size limit"))
        QCOMPARE(readFile(path), old);
    // For folder, the directory is left as it was. The file count below is 1 for the size limit,
    // the old file itself, and 0 for folder.
    if (fault == QLatin1String("folder"))
        QVERIFY(QFileInfo(path).isDir());
    // No temporary file is left behind.
    if (fault != QLatin1String("removed"))
        QCOMPARE(QDir(f.path(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden).size(),
                 fault == QLatin1String("size limit") ? 1 : 0);
}

void TestWorkspace::saveAsRetargets()
{
    Fixture f;
    const QString own = f.path(QStringLiteral("a.envscn"));
    const QByteArray old = overlappingScene(QString());
    writeFile(own, old);
    f.scenes.openWorkspaceFromPath(own);
    auto *view = dynamic_cast<View *>(f.scenes.current());
    scenebuilder::add<RectShape>(*view->sceneDocument(), QPointF(200, 0), 40.0, 40.0);
    QSignalSpy saved(&f.scenes, &WorkspaceManager::workspaceSaved);

    const QString copyPath = f.path(QStringLiteral("copy.envscn"));
    f.prompts.answers = {copyPath};
    QVERIFY(f.scenes.saveWorkspaceAs());
    // The save dialog was asked for the envscn suffix.
    QCOMPARE(f.prompts.askedSuffixes, QStringList{"envscn"});
    const QByteArray copy = readFile(copyPath);
    // The copy differs from old because of the body added before the save.
    QCOMPARE_NE(copy, old);
    // The document now lives in the new file; the old one is left as it was.
    QCOMPARE(readFile(own), old);
    QCOMPARE(view->filePath, copyPath);
    QCOMPARE(view->fileName, QStringLiteral("copy.envscn"));
    QCOMPARE(saved.size(), 1);
    // The manager now finds the document by its new path only.
    QCOMPARE(f.scenes.findDocument(copyPath), static_cast<Workspace *>(view));
    QVERIFY(!f.scenes.findDocument(own));

    // Later saves go to the new file.
    scenebuilder::add<RectShape>(*view->sceneDocument(), QPointF(300, 0), 40.0, 40.0);
    QVERIFY(f.scenes.saveWorkspace());
    QCOMPARE(readFile(own), old);
    QCOMPARE_NE(readFile(copyPath), copy);
    QCOMPARE(saved.size(), 2);

    // Save As onto its own file, written another way, is a plain save.
    f.prompts.answers = {f.path(QStringLiteral("./copy.envscn"))};
    QVERIFY(f.scenes.saveWorkspaceAs());
    QCOMPARE(saved.size(), 3);
    QCOMPARE(view->filePath, copyPath);
}

void TestWorkspace::scriptLinkStorage_data()
{
    // Links and places are written with $ for the test's folder, which holds proj/a.envscn,
    // proj/s.py, shared/s.py and the empty folders proj/deep, other.
    QTest::addColumn<QString>("link");   // as the scene file holds it when opened
    QTest::addColumn<QString>("saveAs"); // empty for a plain save
    QTest::addColumn<QString>("stored"); // as the saved file holds it

    // Relative links stay relative, rebased when the scene moves; an absolute link becomes
    // relative only when the script sits in the scene's folder.
    QTest::newRow("relative") << "s.py"
                              << ""
                              << "s.py";
    QTest::newRow("relative, kept as written") << "./s.py"
                                               << ""
                                               << "./s.py";
    QTest::newRow("absolute, inside the folder") << "$/proj/s.py"
                                                 << ""
                                                 << "s.py";
    QTest::newRow("absolute, outside") << "$/shared/s.py"
                                       << ""
                                       << "$/shared/s.py";
    QTest::newRow("relative, outside") << "../shared/s.py"
                                       << ""
                                       << "../shared/s.py";
    // The scene moves from proj to proj/deep while the script stays at proj/s.py, so the link
    // becomes ../s.py.
    QTest::newRow("relative, Save As deeper") << "s.py"
                                              << "$/proj/deep/a.envscn"
                                              << "../s.py";
    QTest::newRow("relative, Save As beside") << "./s.py"
                                              << "$/other/a.envscn"
                                              << "../proj/s.py";
    QTest::newRow("relative outside, Save As deeper") << "../shared/s.py"
                                                      << "$/proj/deep/a.envscn"
                                                      << "../../shared/s.py";
    QTest::newRow("absolute outside, Save As") << "$/shared/s.py"
                                               << "$/other/a.envscn"
                                               << "$/shared/s.py";
    // Saved into shared beside shared/s.py, the absolute link becomes the bare s.py.
    QTest::newRow("absolute, Save As beside it") << "$/shared/s.py"
                                                 << "$/shared/a.envscn"
                                                 << "s.py";
}

void TestWorkspace::scriptLinkStorage()
{
    QFETCH(QString, link);
    QFETCH(QString, saveAs);
    QFETCH(QString, stored);

    Fixture f;
    // text is taken by value, so replacing each $ with the folder does not change the caller's
    // string.
    const auto place = [&](QString text) { return text.replace(u'$', f.dir.path()); };
    for (const char *folder : {"proj/deep", "shared", "other"})
        QVERIFY(QDir(f.dir.path()).mkpath(QString::fromLatin1(folder)));
    for (const char *script : {"proj/s.py", "shared/s.py"})
        writeFile(f.path(QString::fromLatin1(script)), "pass\n");
    const QString scenePath = f.path(QStringLiteral("proj/a.envscn"));
    writeFile(scenePath, overlappingScene(place(link)));
    // The absolute, clean path the link names from proj/a.envscn.
    const QString script = normalizedScript(scenePath, place(link));

    f.scenes.openWorkspaceFromPath(scenePath);
    auto *view = dynamic_cast<View *>(f.scenes.current());
    QVERIFY(view);
    // The open scene holds the absolute path, which export and training use.
    QCOMPARE(view->sceneDocument()->scriptPath(), script);
    if (saveAs.isEmpty()) {
        QVERIFY(f.scenes.saveWorkspace());
    } else {
        f.prompts.answers = {place(saveAs)};
        QVERIFY(f.scenes.saveWorkspaceAs());
    }
    const QString savedPath = saveAs.isEmpty() ? scenePath : place(saveAs);
    QString field;
    // Reads the raw field from the saved file, not the scene as loaded.
    QVERIFY(scriptpathfield::readFile(savedPath, &field));
    QCOMPARE(field, place(stored));
    QCOMPARE(view->sceneDocument()->scriptPath(), script);
    // The stored field, read against the file's new place, still names the same script.
    QCOMPARE(normalizedScript(savedPath, field), script);
    QVERIFY(f.prompts.warnings.isEmpty());
}

void TestWorkspace::copiedProjectUsesItsOwnScript()
{
    Fixture f;
    const QString project = f.path(QStringLiteral("project"));
    QVERIFY(QDir().mkpath(project));
    for (const char *name : {"cartpole.envscn", "cartpole.py"}) {
        // Copies the example scene and script from the source tree into the project folder.
        QVERIFY(
            QFile::copy(QStringLiteral(QORV_SOURCE_DIR "/examples/") + QString::fromLatin1(name),
                        QDir(project).filePath(QString::fromLatin1(name))));
    }
    const QString scenePath = QDir(project).filePath(QStringLiteral("cartpole.envscn"));
    f.scenes.openWorkspaceFromPath(scenePath);
    auto *view = dynamic_cast<View *>(f.scenes.current());
    QVERIFY(view);
    // A body is added and the scene saved, so the copy carries a scene file written by the
    // manager.
    scenebuilder::add<RectShape>(*view->sceneDocument(), QPointF(400, 400), 40.0, 40.0);
    QVERIFY(f.scenes.saveWorkspace());

    // The whole folder copied elsewhere, with its script changed: the copy is a project of its
    // own, and its export takes its own script.
    const QString copy = f.path(QStringLiteral("copy"));
    QVERIFY(QDir().mkpath(copy));
    for (const char *name : {"cartpole.envscn", "cartpole.py"}) {
        QVERIFY(QFile::copy(QDir(project).filePath(QString::fromLatin1(name)),
                            QDir(copy).filePath(QString::fromLatin1(name))));
    }
    const QString copiedScript = QDir(copy).filePath(QStringLiteral("cartpole.py"));
    // The copy's script has 'alive' changed to 'copied', so the export output shows which script
    // it took.
    QByteArray text = readFile(copiedScript);
    QVERIFY(text.contains("'alive'"));
    writeFile(copiedScript, text.replace("'alive'", "'copied'"));

    QTemporaryDir out;
    QProcess qorv;
    qorv.setProcessEnvironment(commandrun::headless());
    // Runs the program's export command on the copied scene, with the environment from
    // commandrun::headless.
    qorv.start(QStringLiteral(QORV_EXECUTABLE),
               {QStringLiteral("export"), QDir(copy).filePath(QStringLiteral("cartpole.envscn")),
                QStringLiteral("--out"), out.path(), QStringLiteral("--name"),
                QStringLiteral("cart_pole")});
    const commandrun::Result result = commandrun::finish(qorv, 120000);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QByteArray package;
    // Joins every .py file under the output folder, subfolders included.
    QDirIterator files(out.path(), {QStringLiteral("*.py")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        package += readFile(files.next());
    // The package holds the copy's script text and none of the original's.
    QVERIFY(package.contains("'copied'"));
    QVERIFY(!package.contains("'alive'"));
}

void TestWorkspace::dialogsStartInWorkspaceElseHome()
{
    Fixture f;
    const QString scene = f.path(QStringLiteral("a.envscn"));
    writeFile(scene, overlappingScene(QString()));
    f.scenes.openWorkspaceFromPath(scene);
    // The first pass has the open folder, the second none; the open, save and choose dialogs each
    // record one starting folder.
    for (const QString &workspace : {f.dir.path(), QString()}) {
        f.prompts.askedDirs.clear();
        f.folder.setPath(workspace);
        // No answers are queued, so every dialog is cancelled and only the folder it offered is
        // recorded.
        f.scenes.openWorkspace();
        f.scenes.saveWorkspaceAs();
        f.scripts.chooseScriptForScene(scene);
        // Without a workspace, in the user's own files: not the program's folder.
        const QString expected = workspace.isEmpty() ? QDir::homePath() : workspace;
        QCOMPARE(f.prompts.askedDirs, QStringList({expected, expected, expected}));
    }
}

void TestWorkspace::scriptLinkChangesOnlyTheField_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("scriptExists");
    QTest::addColumn<QString>("expected"); // the field afterwards: "old", "new" or "" for none

    // attach and remove act on an existing script; drop removes the link only when the script is
    // missing.
    QTest::newRow("attach") << "attach" << true << "new";
    QTest::newRow("remove") << "remove" << true << "";
    QTest::newRow("drop a missing script") << "drop" << false << "";
    QTest::newRow("drop keeps an existing one") << "drop" << true << "old";
}

void TestWorkspace::scriptLinkChangesOnlyTheField()
{
    QFETCH(QString, operation);
    QFETCH(bool, scriptExists);
    QFETCH(QString, expected);

    Fixture f;
    const QString oldScript = f.path(QStringLiteral("old.py"));
    if (scriptExists)
        writeFile(oldScript, "pass\n");
    const QString scenePath = f.path(QStringLiteral("arena.envscn"));
    const QByteArray before = overlappingScene(oldScript);
    writeFile(scenePath, before);

    if (operation == QLatin1String("attach"))
        QVERIFY(f.scenes.attachScriptToScene(scenePath, f.path(QStringLiteral("sub/../new.py"))));
    else if (operation == QLatin1String("remove"))
        QVERIFY(f.scenes.removeScriptFromScene(scenePath));
    else
        QCOMPARE(f.scenes.dropMissingScript(scenePath), !scriptExists);

    // A script beside the scene is linked relative to it; the old link is left as it was.
    const QString want = expected == QLatin1String("old")   ? oldScript
                         : expected == QLatin1String("new") ? QStringLiteral("new.py")
                                                            : QString();
    // The file must be the new field followed by every byte after the old field; attach stores
    // new.py although it was named as sub/../new.py.
    const QByteArray after = readFile(scenePath);
    QCOMPARE(after, field(want) + before.sliced(field(oldScript).size()));
    QVERIFY(f.prompts.warnings.isEmpty());
}

void TestWorkspace::scriptLinkLeavesDamagedFilesAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each file has no readable script field, so no link operation may change it.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut in the length") << QByteArray("\0\0", 2);
    QTest::newRow("odd length") << QByteArray("\0\0\0\x05"
                                              "abcde"
                                              "rest",
                                              13);
    QTest::newRow("length past the end") << QByteArray("\0\0\1\0"
                                                       "abcd",
                                                       8);
}

void TestWorkspace::scriptLinkLeavesDamagedFilesAlone()
{
    QFETCH(QByteArray, bytes);

    Fixture f;
    const QString scenePath = f.path(QStringLiteral("arena.envscn"));
    writeFile(scenePath, bytes);
    // attach and remove each fail and warn once, for two warnings in all.
    QVERIFY(!f.scenes.attachScriptToScene(scenePath, f.path(QStringLiteral("s.py"))));
    QVERIFY(!f.scenes.removeScriptFromScene(scenePath));
    QCOMPARE(f.prompts.warnings.size(), 2);
    // Dropping runs while the explorer paints: quiet.
    QVERIFY(!f.scenes.dropMissingScript(scenePath));
    QCOMPARE(f.prompts.warnings.size(), 2);
    // The bytes are untouched and no temporary file is left beside them.
    QCOMPARE(readFile(scenePath), bytes);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestWorkspace::openDropsMissingScript()
{
    Fixture f;
    const QString scenePath = f.path(QStringLiteral("arena.envscn"));
    // gone.py does not exist, so opening drops the link both from the document and from the file.
    const QByteArray before = overlappingScene(f.path(QStringLiteral("gone.py")));
    writeFile(scenePath, before);
    f.scenes.openWorkspaceFromPath(scenePath);
    auto *view = dynamic_cast<View *>(f.scenes.current());
    QVERIFY(view);
    QCOMPARE(view->sceneDocument()->scriptPath(), QString());
    // The rewritten file starts with an empty field, 4 bytes for the count alone, followed by the
    // old rest unchanged.
    QCOMPARE(readFile(scenePath).sliced(4), before.sliced(field(f.path("gone.py")).size()));

    // A link change reaches the open document too, so that saving it keeps the new link.
    const QString script = f.path(QStringLiteral("arm.py"));
    // attach also updates the open document, so the save below keeps arm.py rather than writing an
    // empty link back.
    QVERIFY(f.scenes.attachScriptToScene(scenePath, script));
    QCOMPARE(view->sceneDocument()->scriptPath(), script);
    QVERIFY(f.scenes.saveWorkspace());
    QString stored;
    QVERIFY(scriptpathfield::readFile(scenePath, &stored));
    QCOMPARE(stored, QStringLiteral("arm.py"));
}

void TestWorkspace::scriptForScene()
{
    Fixture f;
    // The script manager's requests are forwarded to the scene manager, which rewrites the scene
    // file.
    connect(&f.scripts, &ScriptManager::attachScriptToScene, &f.scenes,
            &SceneManager::attachScriptToScene);
    connect(&f.scripts, &ScriptManager::removeScriptFromScene, &f.scenes,
            &SceneManager::removeScriptFromScene);
    const QString scenePath = f.path(QStringLiteral("arena.envscn"));
    writeFile(scenePath, overlappingScene(QString()));
    QString stored;

    // A cancelled name creates nothing and leaves the field empty.
    f.prompts.answers = {QString()};
    QVERIFY(!f.scripts.createScriptForScene(scenePath));
    QVERIFY(scriptpathfield::readFile(scenePath, &stored));
    QCOMPARE(stored, QString());

    f.prompts.answers = {QStringLiteral("arm")};
    QVERIFY(f.scripts.createScriptForScene(scenePath));
    QVERIFY(scriptpathfield::readFile(scenePath, &stored));
    QCOMPARE(stored, QStringLiteral("arm.py"));
    // The new editor sees the three objects read from the scene file.
    QCOMPARE(f.scripts.currentEditor()->sceneObjects().size(), 3);

    // An open scene's names are newer than its file's.
    Scene open;
    scenebuilder::add<RectShape>(open, QPointF(0, 0), 40.0, 40.0);
    // The lookup hands over an open scene with one body, which is used instead of the three in the
    // file.
    f.scripts.setOpenSceneLookup(
        [&](const QString &path) { return path == scenePath ? &open : nullptr; });
    f.prompts.answers = {QStringLiteral("arm2")};
    QVERIFY(f.scripts.createScriptForScene(scenePath));
    QCOMPARE(f.scripts.currentEditor()->sceneObjects().size(), 1);

    // A chosen script named through sub/.. is stored cleanly and relative to the scene, as
    // other.py.
    f.prompts.answers = {f.path(QStringLiteral("sub/../other.py"))};
    QVERIFY(f.scripts.chooseScriptForScene(scenePath));
    QVERIFY(scriptpathfield::readFile(scenePath, &stored));
    QCOMPARE(stored, QStringLiteral("other.py"));

    // Removing the script leaves an empty field in the file.
    f.scripts.removeScriptOfScene(scenePath);
    QVERIFY(scriptpathfield::readFile(scenePath, &stored));
    QCOMPARE(stored, QString());
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
