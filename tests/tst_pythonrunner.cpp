/*
 * Tests PythonRunner, which runs one PythonJob at a time as a child process and reports it through
 * signals: started, outputRead, errorLineRead, then at most one of finished or failed. Most jobs
 * use shell scripts written by fakeprograms as the "interpreter", so exit codes, crashes, hangs
 * and output sizes can be produced exactly. finished carries standard output and the standard
 * error tail; failed carries a message, exit code, crash flag and standard error. Outcomes always
 * come later through the event loop, never from inside start(), and stop() or destruction ends the
 * child without emitting one.
 */
#include "fakeprograms.h"
#include "python/pythonrunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestPythonRunner : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void timeoutKillsTheGroup();
    void standardInputOverArgumentLimit();
    void boundedStandardError();
    void streamedOutput();
    void stopEndsChildIgnoringTerminate_data();
    void stopEndsChildIgnoringTerminate();
    void stopFromLineSlotSilencesOutcome();
    void nextJobStartsFromOutcomeSlot();
    void destructionKillsChild();
    void realPythonReadsLongScriptIsolated();

private:
    // Writes an executable script with the given body into the test's temporary folder and returns
    // its path, for use as the job's interpreter.
    QString script(const QString &name, const QByteArray &body)
    {
        return fakeprograms::write(dir.path(), name, body);
    }

    QTemporaryDir dir;
};

void TestPythonRunner::outcomes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("interpreter");
    QTest::addColumn<qint64>("maxOutput");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<QString>("message");

    // 1 MiB, far above any output these scripts produce, for rows that do not test the limit.
    const qint64 big = 1 << 20;
    QTest::newRow("exit 0") << QByteArray("printf 'a\\nb'") << QString() << big << true
                            << QByteArray("a\nb") << 0 << false << QString();
    QTest::newRow("silent exit 0") << QByteArray("exit 0") << QString() << big << true
                                   << QByteArray() << 0 << false << QString();
    // A failing job's output is not reported, so the expected output of this row stays empty even
    // though the script prints "out".
    QTest::newRow("exit code") << QByteArray("echo out; exit 3") << QString() << big << false
                               << QByteArray() << 3 << false
                               << QStringLiteral("exited with code 3");
    // The script kills itself with SIGKILL, which the runner reports as crashed with exit code -1.
    QTest::newRow("crash") << QByteArray("kill -KILL $$") << QString() << big << false
                           << QByteArray() << -1 << true << QStringLiteral("crashed");
    // Going over maxStandardOutput fails the job, with -1 as exit code since it did not end on its
    // own.
    QTest::newRow("output over limit")
        << QByteArray("head -c 100000 /dev/zero") << QString() << qint64(1000) << false
        << QByteArray() << -1 << false << QStringLiteral("more than 1000 bytes");
    // Exactly 1000 bytes is still accepted, so the limit allows output equal to it.
    QTest::newRow("output at limit")
        << QByteArray("head -c 1000 /dev/zero") << QString() << qint64(1000) << true
        << QByteArray(1000, '\0') << 0 << false << QString();
    // An empty body makes the row use the interpreter column as given instead of writing a script.
    QTest::newRow("missing program")
        << QByteArray() << QStringLiteral("/nonexistent/python3") << big << false << QByteArray()
        << -1 << false << QStringLiteral("Could not start /nonexistent/python3");
    QTest::newRow("no program") << QByteArray() << QStringLiteral("") << big << false
                                << QByteArray() << -1 << false
                                << QStringLiteral("No Python interpreter");
}

void TestPythonRunner::outcomes()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, interpreter);
    QFETCH(qint64, maxOutput);
    QFETCH(bool, succeeds);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(bool, crashed);
    QFETCH(QString, message);

    PythonJob job;
    // Rows with a body run a script; the others test a missing or empty interpreter path.
    job.interpreter = body.isEmpty() ? interpreter : script(QStringLiteral("job"), body);
    job.maxStandardOutput = maxOutput;
    PythonRunner runner;
    QSignalSpy finished(&runner, &PythonRunner::finished);
    QSignalSpy failed(&runner, &PythonRunner::failed);
    runner.start(job);
    // Never from inside start(): the caller may still be wiring things up.
    QCOMPARE(finished.count() + failed.count(), 0);

    // Failures to start also arrive as a later signal, within the ten seconds allowed for every
    // row.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 10000);
    QVERIFY(!runner.isRunning());
    if (succeeds) {
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toByteArray(), output);
    } else {
        // failed carries the message, exit code and crash flag in its first three arguments.
        QCOMPARE(failed.count(), 1);
        const QList<QVariant> args = failed.at(0);
        QVERIFY2(args.at(0).toString().contains(message), qPrintable(args.at(0).toString()));
        QCOMPARE(args.at(1).toInt(), exitCode);
        QCOMPARE(args.at(2).toBool(), crashed);
    }
    // Exactly one outcome: nothing more once the process is gone.
    QCoreApplication::processEvents();
    // Flushing events once more checks that no second outcome follows the first.
    QCOMPARE(finished.count() + failed.count(), 1);
}

void TestPythonRunner::timeoutKillsTheGroup()
{
    // The child starts a grandchild, which must die with it.
    const QString pidFile = dir.filePath(QStringLiteral("grandchild.pid"));
    PythonJob job;
    // The script stores its background child's pid in the file given as its first argument,
    // reports on stderr, then waits for that child.
    job.interpreter =
        script(QStringLiteral("hang"), "sleep 60 & echo $! > \"$1\"; echo started >&2; wait");
    job.arguments = {pidFile};
    job.timeoutMs = 300;
    // With its own process group, the timeout kill reaches the sleeping grandchild as well as the
    // script.
    job.ownProcessGroup = true;
    PythonRunner runner;
    QSignalSpy failed(&runner, &PythonRunner::failed);
    QElapsedTimer clock;
    clock.start();
    runner.start(job);
    QVERIFY(failed.wait(5000));
    // Under 2 s shows the runner did not wait for the 60-second sleep.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("longer than 0.3 s")));
    // Standard error read before the timeout is still handed over with the failure.
    QCOMPARE(failed.at(0).at(3).toByteArray(), QByteArray("started\n"));

    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 grandchild = file.readAll().trimmed().toLongLong();
    QVERIFY(grandchild > 0);
    // The grandchild may take a moment to be reaped, so the check is retried.
    QTRY_VERIFY(!fakeprograms::processAlive(grandchild));
}

void TestPythonRunner::standardInputOverArgumentLimit()
{
    QByteArray input;
    // About 300 KiB of text, with a two-byte é in every line, must come back byte for byte through
    // cat.
    for (int i = 0; input.size() < 300 * 1024; ++i)
        input += "line " + QByteArray::number(i) + " é\n";
    PythonJob job;
    job.interpreter = script(QStringLiteral("cat"), "exec cat");
    job.standardInput = input;
    PythonRunner runner;
    QSignalSpy finished(&runner, &PythonRunner::finished);
    runner.start(job);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toByteArray(), input);

    // Without input the child reads the null device instead of waiting for a terminal.
    job.standardInput.clear();
    // The same runner is started again once the first job has finished.
    runner.start(job);
    QVERIFY(finished.wait(10000));
    // finished.at(1) is the second job's outcome; empty input must give empty output and must not
    // block.
    QCOMPARE(finished.at(1).at(0).toByteArray(), QByteArray());
}

void TestPythonRunner::boundedStandardError()
{
    // 4000 numbered lines, then a line far longer than any kept line, without a line end.
    PythonJob job;
    // The last output is 200000 x characters with no line end after them.
    job.interpreter = script(QStringLiteral("noisy"),
                             "i=0; while [ $i -lt 4000 ]; do echo \"line $i\" >&2; i=$((i+1)); "
                             "done; head -c 200000 /dev/zero | tr '\\0' x >&2");
    // Only the last 1000 bytes of standard error are kept for the outcome.
    job.standardErrorTail = 1000;
    PythonRunner runner;
    QList<QByteArray> lines;
    connect(&runner, &PythonRunner::errorLineRead, this,
            [&lines](const QByteArray &line) { lines.append(line); });
    QSignalSpy finished(&runner, &PythonRunner::finished);
    runner.start(job);
    QVERIFY(finished.wait(20000));

    // 4000 numbered lines plus the unterminated last one, which is still delivered when the stream
    // ends.
    QCOMPARE(lines.size(), 4001);
    QCOMPARE(lines.at(0), QByteArray("line 0"));
    QCOMPARE(lines.at(3999), QByteArray("line 3999"));
    // A line longer than 64 KiB is cut to its first 65536 bytes when delivered.
    QCOMPARE(lines.last(), QByteArray(64 * 1024, 'x'));
    // The tail holds the last 1000 bytes, all from the long line, so it is all x.
    QCOMPARE(finished.at(0).at(1).toByteArray(), QByteArray(1000, 'x'));
}

void TestPythonRunner::streamedOutput()
{
    PythonJob job;
    // The pause between the two echoes makes the output arrive in more than one chunk.
    job.interpreter =
        script(QStringLiteral("stream"), "echo one; sleep 0.1; echo two; head -c 300000 /dev/zero");
    job.streamOutput = true;
    // The 10-byte limit would fail a collected job; with streaming all 300008 bytes go to
    // outputRead and the job still finishes.
    job.maxStandardOutput = 10;
    PythonRunner runner;
    QByteArray streamed;
    connect(&runner, &PythonRunner::outputRead, this,
            [&streamed](const QByteArray &chunk) { streamed += chunk; });
    QSignalSpy started(&runner, &PythonRunner::started);
    QSignalSpy finished(&runner, &PythonRunner::finished);
    runner.start(job);
    QVERIFY(finished.wait(10000));
    QCOMPARE(started.count(), 1);
    QCOMPARE(streamed, QByteArray("one\ntwo\n") + QByteArray(300000, '\0'));
    // With streaming, finished carries no collected output.
    QCOMPARE(finished.at(0).at(0).toByteArray(), QByteArray());
}

void TestPythonRunner::stopEndsChildIgnoringTerminate_data()
{
    QTest::addColumn<bool>("ownGroup");
    QTest::newRow("own group") << true;
    QTest::newRow("shared group") << false;
}

void TestPythonRunner::stopEndsChildIgnoringTerminate()
{
    QFETCH(bool, ownGroup);
    PythonJob job;
    // The script ignores SIGTERM, so stop() must fall back to killing it after the wait.
    job.interpreter = script(QStringLiteral("stubborn"),
                             "trap '' TERM; echo ready >&2; while :; do sleep 0.05; done");
    job.ownProcessGroup = ownGroup;
    PythonRunner runner;
    QSignalSpy lines(&runner, &PythonRunner::errorLineRead);
    QSignalSpy finished(&runner, &PythonRunner::finished);
    QSignalSpy failed(&runner, &PythonRunner::failed);
    runner.start(job);
    // Waiting for the first stderr line ensures the trap is set before stop() is called.
    QVERIFY(lines.wait(5000));
    const qint64 pid = runner.processId();
    QVERIFY(pid > 0);

    QElapsedTimer clock;
    clock.start();
    // stop() blocks for the 200 ms wait and then forces the child to end before it returns.
    runner.stop(200);
    QVERIFY(clock.elapsed() >= 200);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!runner.isRunning());
    // After stop(), processId() reports 0.
    QCOMPARE(runner.processId(), 0);
    QVERIFY(!fakeprograms::processAlive(pid));

    // Posted events and queued signals are flushed so that a late outcome would be counted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(finished.count() + failed.count(), 0);
}

void TestPythonRunner::stopFromLineSlotSilencesOutcome()
{
    // The child has ended by the time the line arrives more often than not, so its outcome may
    // already be on its way: stop() must still silence it.
    PythonJob job;
    job.interpreter = script(QStringLiteral("oneline"), "echo last >&2; exit 1");
    PythonRunner runner;
    // The runner is the context object, so the lambda runs on the runner's thread and ends with
    // it.
    connect(&runner, &PythonRunner::errorLineRead, &runner, [&runner] { runner.stop(); });
    QSignalSpy lines(&runner, &PythonRunner::errorLineRead);
    QSignalSpy finished(&runner, &PythonRunner::finished);
    QSignalSpy failed(&runner, &PythonRunner::failed);
    runner.start(job);
    QVERIFY(lines.wait(5000));
    // Flushing events after the line gives any queued finished or failed signal the chance to
    // arrive; none may.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(lines.count(), 1);
    QCOMPARE(finished.count() + failed.count(), 0);
}

void TestPythonRunner::nextJobStartsFromOutcomeSlot()
{
    PythonJob first;
    first.interpreter = script(QStringLiteral("first"), "exit 4");
    PythonJob second;
    second.interpreter = script(QStringLiteral("second"), "echo second");
    PythonRunner runner;
    // Starting the second job from the failed slot must work even though the runner is still
    // inside its handling of the first outcome.
    connect(&runner, &PythonRunner::failed, &runner, [&] { runner.start(second); });
    QSignalSpy finished(&runner, &PythonRunner::finished);
    QSignalSpy failed(&runner, &PythonRunner::failed);
    runner.start(first);
    QVERIFY(finished.wait(5000));
    // The second job succeeds, so the slot does not start it again.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.at(0).at(0).toByteArray(), QByteArray("second\n"));
}

void TestPythonRunner::destructionKillsChild()
{
    PythonJob job;
    // exec makes the sleep itself the child, so the pid read below is the process that must die.
    job.interpreter = script(QStringLiteral("sleeper"), "echo up >&2; exec sleep 60");
    job.ownProcessGroup = true;
    auto *runner = new PythonRunner;
    QSignalSpy lines(runner, &PythonRunner::errorLineRead);
    runner->start(job);
    QVERIFY(lines.wait(5000));
    const qint64 pid = runner->processId();
    // Deleting the runner must end the child before the destructor returns, since the check below
    // is not retried.
    delete runner;
    QVERIFY(!fakeprograms::processAlive(pid));
}

void TestPythonRunner::realPythonReadsLongScriptIsolated()
{
    // A json.py in the working folder must not replace the standard module, and a script far
    // over the single-argument limit arrives whole through stdin.
    QTemporaryDir work;
    // Importing this json.py would end the script with code 9.
    fakeprograms::write(work.path(), QStringLiteral("json.py"), "raise SystemExit(9)");
    QByteArray source = "import json, sys\n";
    while (source.size() < 200 * 1024)
        source += "# padding padding padding padding padding padding padding padding\n";
    source += "print(json.dumps({'size': 1}))\n";

    PythonJob job;
    job.interpreter = QStringLiteral(QORV_VENV_PYTHON);
    // -I runs Python isolated, so the working folder is not on the import path; "-" reads the
    // program from standard input.
    job.arguments = {QStringLiteral("-I"), QStringLiteral("-")};
    job.standardInput = source;
    job.workingDirectory = work.path();
    job.timeoutMs = 30000;
    PythonRunner runner;
    QSignalSpy finished(&runner, &PythonRunner::finished);
    QSignalSpy failed(&runner, &PythonRunner::failed);
    runner.start(job);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 30000);
    // On failure the stderr argument becomes the failure message, showing Python's own error.
    if (!failed.isEmpty())
        QFAIL(failed.at(0).at(3).toByteArray().constData());
    QCOMPARE(finished.at(0).at(0).toByteArray(), QByteArray("{\"size\": 1}\n"));
}

QTEST_GUILESS_MAIN(TestPythonRunner)
#include "tst_pythonrunner.moc"
