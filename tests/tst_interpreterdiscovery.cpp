/*
 * Checks how Python interpreters are found. Each test writes small fake programs into its own
 * temporary directory, then checks what the discovery functions report. The tests cover which
 * executable names are kept, the order and merging of results from venvs, conda, links and the
 * search path, hung probes cut off by a deadline, the asynchronous InterpreterDiscovery object,
 * where the conda program is looked up, how a probe's reply becomes a version, and the check on a
 * file the user picked. The last test runs against the real .venv in the source directory, so it
 * depends on that environment existing.
 */
#include "fakeprograms.h"
#include "python/interpreterdiscovery.h"
#include "python/versionprobe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// QTest runs each private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class TestInterpreterDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void executableNames_data();
    void executableNames();
    void discoveryOrderAndDuplicates();
    void hungProbesEndByDeadline();
    void discoveryInEventLoop();
    void condaProgram();
    void versionReplies_data();
    void versionReplies();
    void browsedInterpreter_data();
    void browsedInterpreter();
    void repositoryVenv();
};

// Each row lists the file names to create and the paths that must come back, in order. A versioned
// name hides the bare name of its family and plain "python". Families such as python2 and python3
// stay apart. Config scripts, "m" suffixes, pythonw and names that are not a version are all
// dropped.
void TestInterpreterDiscovery::executableNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("versioned hides plain and python")
        << QStringList{"python", "python3", "python3.12"} << QStringList{"python3.12"};
    QTest::newRow("python alone") << QStringList{"python"} << QStringList{"python"};
    QTest::newRow("family hides python")
        << QStringList{"python", "python3"} << QStringList{"python3"};
    QTest::newRow("config scripts and odd names")
        << QStringList{"python3",        "python3.11",  "python3.11-config",
                       "python3-config", "python3.11m", "pythonw",
                       "python-foo",     "python3.x",   "python4"}
        << QStringList{"python3.11"};
    QTest::newRow("families apart")
        << QStringList{"python2", "python2.7", "python3"} << QStringList{"python2.7", "python3"};
    QTest::newRow("several versions by name")
        << QStringList{"python3.9", "python3.10"} << QStringList{"python3.10", "python3.9"};
    // The leading '-' is this test's own mark for a file that is created but not made executable.
    QTest::newRow("not executable") << QStringList{"-python3"} << QStringList{};
}

void TestInterpreterDiscovery::executableNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    // Marked names become empty files opened only for writing, so they have no execute permission;
    // every other name becomes a fake program whose body exits 0.
    for (const QString &name : files) {
        if (name.startsWith(QLatin1Char('-'))) {
            QFile plain(dir.filePath(name.mid(1)));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        } else {
            fakeprograms::write(dir.path(), name, "exit 0");
        }
    }
    QStringList expected;
    for (const QString &name : kept)
        expected.append(dir.filePath(name));
    // The comparison is by list, so the order of the result matters too: in the "several versions"
    // row, python3.10 must come before python3.9.
    QCOMPARE(findPythonExecutables(dir.path()), expected);
}

void TestInterpreterDiscovery::discoveryOrderAndDuplicates()
{
    QTemporaryDir root;
    const QString r = root.path();
    fakeprograms::python(r + "/checkout/.venv/bin", "python3.11", "3.11.1");
    fakeprograms::python(r + "/project/venv/bin", "python", "3.10.2");
    fakeprograms::python(r + "/conda/bin", "python3", "3.12.0");
    fakeprograms::python(r + "/conda/envs/rl/bin", "python3.9", "3.9.18");
    // The fake conda answers only the exact arguments "env list --json" and fails with status 2
    // otherwise. Its JSON list ends with the number 7, which is not a path and must be skipped.
    fakeprograms::write(r + "/tools", "conda",
                        "[ \"$*\" = 'env list --json' ] || exit 2\n"
                        "echo '{\"envs\": [\""
                            + r.toUtf8() + "/conda\", \"" + r.toUtf8() + "/conda/envs/rl\", 7]}'");
    fakeprograms::python(r + "/usr/bin", "python3.11", "3.11.2");
    fakeprograms::python(r + "/usr/bin", "python2.7", "2.7.18");
    // A reply that is not a version drops this interpreter, and so does the non-zero exit in
    // /broken below, even though that one prints a valid version first.
    fakeprograms::python(r + "/opt", "python3", "not a version");
    fakeprograms::write(r + "/broken", "python3", "echo 3.8.1; exit 1");
    // /bin is /usr/bin through a link: one interpreter, listed under the first path met.
    QVERIFY(QFile::link(r + "/usr/bin", r + "/bin"));
    // A virtual environment's python links to the system one but is another environment.
    QDir().mkpath(r + "/project/.venv/bin");
    QVERIFY(QFile::link(r + "/usr/bin/python3.11", r + "/project/.venv/bin/python3.11"));

    // The empty search-path entries and the repeated project venv and conda folders in the path
    // string below must add no entries.
    DiscoveryOptions options;
    options.checkoutDir = r + "/checkout";
    options.projectDir = r + "/project";
    options.condaExe = r + "/tools/conda";
    // Empty parts and a venv already listed: both add nothing.
    options.path = QStringList{"",
                               r + "/usr/bin",
                               "",
                               r + "/bin",
                               r + "/opt",
                               r + "/broken",
                               r + "/project/venv/bin",
                               r + "/conda/bin",
                               ""}
                       .join(QLatin1Char(':'));

    // Venvs and conda envs come first and are marked as venvs by the third field. They run
    // checkout, project .venv, project venv, conda base, then conda env. Plain search-path
    // interpreters follow. /bin adds nothing because it links to /usr/bin, while the project
    // .venv's link to /usr/bin/python3.11 is listed separately with the version that file reports.
    const QList<Interpreter> expected = {
        {r + "/checkout/.venv/bin/python3.11", "3.11.1", true},
        {r + "/project/.venv/bin/python3.11", "3.11.2", true},
        {r + "/project/venv/bin/python", "3.10.2", true},
        {r + "/conda/bin/python3", "3.12.0", true},
        {r + "/conda/envs/rl/bin/python3.9", "3.9.18", true},
        {r + "/usr/bin/python2.7", "2.7.18", false},
        {r + "/usr/bin/python3.11", "3.11.2", false},
    };
    QCOMPARE(discoverInterpreters(options), expected);
}

// Folders b and c get a last argument of 600 and d gets 0.2. The expected result shows that b and
// c never answer within the 1500 ms deadline while d does. The conda program also hangs, and is
// cut off after 500 ms.
void TestInterpreterDiscovery::hungProbesEndByDeadline()
{
    QTemporaryDir root;
    const QString r = root.path();
    fakeprograms::python(r + "/a", "python3", "3.11.4");
    fakeprograms::python(r + "/b", "python3", "3.12.1", "600");
    fakeprograms::python(r + "/c", "python3", "3.10.0", "600");
    fakeprograms::python(r + "/d", "python3", "3.9.1", "0.2");
    fakeprograms::write(r + "/tools", "conda", "sleep 600");

    DiscoveryOptions options;
    options.path = QStringList{r + "/b", r + "/a", r + "/c", r + "/d"}.join(QLatin1Char(':'));
    options.condaExe = r + "/tools/conda";
    options.deadlineMs = 1500;
    options.condaTimeoutMs = 500;
    QElapsedTimer clock;
    clock.start();
    const QList<Interpreter> found = discoverInterpreters(options);
    const qint64 elapsed = clock.elapsed();
    // The hung ones are killed at the deadline, not waited for.
    QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed)));
    // Survivors keep their search-path order, a then d, with the hung b and c simply left out.
    const QList<Interpreter> expected = {{r + "/a/python3", "3.11.4", false},
                                         {r + "/d/python3", "3.9.1", false}};
    QCOMPARE(found, expected);
}

// Exercises the asynchronous form: start() returns at once with the run in progress, and the
// result arrives through the finished signal and result().
void TestInterpreterDiscovery::discoveryInEventLoop()
{
    QTemporaryDir root;
    const QString first = fakeprograms::python(root.filePath("a"), "python3", "3.11.4", "0.2");
    fakeprograms::python(root.filePath("b"), "python3", "3.12.1", "0.2");
    DiscoveryOptions options;
    options.path = root.filePath("a");
    InterpreterDiscovery discovery;
    QSignalSpy finished(&discovery, &InterpreterDiscovery::finished);
    discovery.start(options);
    QVERIFY(discovery.isRunning());
    // Started again: the first run ends without a result.
    options.path = root.filePath("b");
    discovery.start(options);
    QVERIFY(finished.wait(5000));
    // Exactly one emission, carrying the second run's list, shows the first run was dropped
    // without signalling.
    QCOMPARE(finished.count(), 1);
    const QList<Interpreter> second = {{root.filePath("b/python3"), "3.12.1", false}};
    QCOMPARE(finished.at(0).at(0).value<QList<Interpreter>>(), second);
    QCOMPARE(discovery.result(), second);
    // Only confirms that the first fake program was written; its interpreter must not appear in
    // the result.
    QVERIFY(!first.isEmpty());

    // Nothing to look at: still an answer, and never from inside start().
    discovery.start(DiscoveryOptions());
    // Right after start() the count is still 1, so even an empty run reports later from the event
    // loop, not inside start().
    QCOMPARE(finished.count(), 1);
    QVERIFY(finished.wait(1000));
    QCOMPARE(discovery.result(), QList<Interpreter>());
    // Spinning the loop once more checks that the empty run emits only once.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 2);
}

// Checks how fromEnvironment picks the conda program. CONDA_EXE wins when it names an existing
// file; a missing file or an unset variable falls back to the conda found on PATH. PATH holds an
// empty entry and a folder without conda before the folder that has it.
void TestInterpreterDiscovery::condaProgram()
{
    QTemporaryDir root;
    const QString named = fakeprograms::write(root.filePath("miniforge/bin"), "conda", "exit 0");
    const QString onPath = fakeprograms::write(root.filePath("bin"), "conda", "exit 0");
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldConda = qgetenv("CONDA_EXE");
    qputenv("PATH", QFile::encodeName(root.filePath("nothing") + "::" + root.filePath("bin")));

    qputenv("CONDA_EXE", QFile::encodeName(named));
    const DiscoveryOptions fromVariable = DiscoveryOptions::fromEnvironment();
    qputenv("CONDA_EXE", QFile::encodeName(root.filePath("missing/conda")));
    const DiscoveryOptions fromPath = DiscoveryOptions::fromEnvironment();
    qunsetenv("CONDA_EXE");
    const DiscoveryOptions unset = DiscoveryOptions::fromEnvironment();

    // The environment is restored before any QCOMPARE, because a failing QCOMPARE returns early
    // and would otherwise leave PATH and CONDA_EXE changed for later tests.
    qputenv("PATH", oldPath);
    if (oldConda.isNull())
        qunsetenv("CONDA_EXE");
    else
        qputenv("CONDA_EXE", oldConda);
    QCOMPARE(fromVariable.condaExe, named);
    // The search path is copied as given, keeping the empty entry between the two folders.
    QCOMPARE(fromVariable.path, root.filePath("nothing") + "::" + root.filePath("bin"));
    QCOMPARE(fromPath.condaExe, onPath);
    QCOMPARE(unset.condaExe, onPath);
    QCOMPARE(unset.projectDir, QDir::currentPath());
}

// Each row is a fake program body and the version expected from it, where an empty string means
// rejected. Surrounding spaces and a CRLF ending are trimmed. Any other words, empty output, a
// non-zero exit or death by a signal all give no version.
void TestInterpreterDiscovery::versionReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("version");
    QTest::newRow("plain") << QByteArray("echo 3.11.4") << QStringLiteral("3.11.4");
    QTest::newRow("release candidate")
        << QByteArray("printf ' 3.13.0rc1\\r\\n'") << QStringLiteral("3.13.0rc1");
    QTest::newRow("words") << QByteArray("echo Python 3.11.4") << QString();
    QTest::newRow("nothing") << QByteArray("exit 0") << QString();
    QTest::newRow("failed") << QByteArray("echo 3.11.4; exit 1") << QString();
    QTest::newRow("killed") << QByteArray("echo 3.11.4; kill -KILL $$") << QString();
    // The probe's stdin is closed: a script waiting on it ends at once.
    QTest::newRow("reads stdin") << QByteArray("read x; echo 3.8.1$x") << QStringLiteral("3.8.1");
}

void TestInterpreterDiscovery::versionReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, version);
    QTemporaryDir dir;
    const QString path = fakeprograms::write(dir.path(), "python3", body);
    // probeAll takes a list of paths and a timeout in milliseconds, and returns one string per
    // path; here a single path gives a single string.
    QCOMPARE(VersionProbe::probeAll({path}, 3000), QStringList{version});
}

// A picked file is accepted when it prints "Python", with that capital, on stdout or stderr and
// exits with status 0. The file's own name does not matter.
void TestInterpreterDiscovery::browsedInterpreter_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("stdout") << QByteArray("echo Python 3.11.4") << true;
    QTest::newRow("stderr") << QByteArray("echo Python 2.7.18 >&2") << true;
    QTest::newRow("other program") << QByteArray("echo Ruby 3.2") << false;
    QTest::newRow("lower case") << QByteArray("echo python 3") << false;
    QTest::newRow("exit code") << QByteArray("echo Python 3.11.4; exit 1") << false;
}

void TestInterpreterDiscovery::browsedInterpreter()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = fakeprograms::write(dir.path(), "anything", body);
    QCOMPARE(isPythonInterpreter(path), accepted);
    // A path with no file behind it is always rejected.
    QVERIFY(!isPythonInterpreter(dir.filePath("missing")));
}

// A default DiscoveryOptions has no search path or conda program, as the empty run in
// discoveryInEventLoop shows. The checkout's .venv is therefore the only source, and exactly one
// interpreter is expected.
void TestInterpreterDiscovery::repositoryVenv()
{
    // The real interpreter of the repository's environment, found as the checkout's .venv.
    DiscoveryOptions options;
    options.checkoutDir = QStringLiteral(QORV_SOURCE_DIR);
    const QList<Interpreter> found = discoverInterpreters(options);
    QCOMPARE(found.size(), 1);
    QVERIFY(found.at(0).isVenv);
    QVERIFY(found.at(0).path.startsWith(QStringLiteral(QORV_SOURCE_DIR "/.venv/bin/python3")));
    QVERIFY2(found.at(0).version.startsWith(QStringLiteral("3.")), qPrintable(found.at(0).version));
    // checkoutDirFor must lead from the test binary's own folder back to the source directory
    // given at build time.
    QCOMPARE(checkoutDirFor(QCoreApplication::applicationDirPath()),
             QDir(QStringLiteral(QORV_SOURCE_DIR)).absolutePath());
}

// The GUI-less main is enough, since no widget is created here.
QTEST_GUILESS_MAIN(TestInterpreterDiscovery)
#include "tst_interpreterdiscovery.moc"
