/*
 * Checks how analysisinterpreter picks a Python: resolve prefers python3, then python, in the
 * app's python folder, then the chosen interpreter when its version is at least 3.9, then python3
 * on the search path. Programs that just run "exit 0" are written into temporary folders with
 * fakeprograms::write. The tests also check that a built job starts with -I, and that a hung or
 * silent program fails quickly with a readable message. The last test runs whatever real
 * interpreter the rule finds on this machine.
 */
#include "fakeprograms.h"
#include "python/analysisinterpreter.h"
#include "python/pythonrunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestAnalysisInterpreter : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void recentEnough_data();
    void recentEnough();
    void unansweredAnalysisFails_data();
    void unansweredAnalysisFails();
    void overrideAndRealInterpreter();
};

void TestAnalysisInterpreter::choice_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("chosenVersion");
    QTest::addColumn<QString>("expected");

    const QStringList all = {"app/python/python3", "app/python/python", "chosen/python3.11",
                             "path/python3"};
    QTest::newRow("beside the program") << all << "3.11.4"
                                        << "app/python/python3";
    QTest::newRow("beside, other name")
        << QStringList{"app/python/python", "chosen/python3.11", "path/python3"} << "3.11.4"
        << "app/python/python";
    QTest::newRow("chosen when recent")
        << QStringList{"chosen/python3.11", "path/python3"} << "3.9.0"
        << "chosen/python3.11";
    QTest::newRow("chosen too old") << QStringList{"chosen/python3.11", "path/python3"} << "3.8.10"
                                    << "path/python3";
    QTest::newRow("chosen missing") << QStringList{"path/python3"} << "3.12.1"
                                    << "path/python3";
    QTest::newRow("none") << QStringList{} << "3.12.1"
                          << "";
}

void TestAnalysisInterpreter::choice()
{
    QFETCH(QStringList, files);
    QFETCH(QString, chosenVersion);
    QFETCH(QString, expected);
    QTemporaryDir root;
    for (const QString &file : files) {
        const int slash = file.lastIndexOf(QLatin1Char('/'));
        // Each entry is split at its last slash into a folder and a program name.
        fakeprograms::write(root.filePath(file.left(slash)), file.mid(slash + 1), "exit 0");
    }
    const Interpreter chosen{root.filePath("chosen/python3.11"), chosenVersion, false};
    // A colon-separated search path whose first folder does not exist, so the search has to skip
    // it and reach path/python3.
    const QString path = root.filePath("nothing") + ":" + root.filePath("path");
    QCOMPARE(analysisinterpreter::resolve(root.filePath("app"), chosen, path),
             expected.isEmpty() ? QString() : root.filePath(expected));
}

void TestAnalysisInterpreter::recentEnough_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("recent");
    QTest::newRow("3.9") << "3.9.0" << true;
    // True although "3.10" sorts before "3.9" as text, so the parts must be compared as numbers;
    // "3.13.0rc1" shows a suffix after the patch number is accepted.
    QTest::newRow("3.10") << "3.10.12" << true;
    QTest::newRow("candidate") << "3.13.0rc1" << true;
    QTest::newRow("3.8") << "3.8.18" << false;
    QTest::newRow("2.7") << "2.7.18" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAnalysisInterpreter::recentEnough()
{
    QFETCH(QString, version);
    QFETCH(bool, recent);
    QCOMPARE(analysisinterpreter::isRecentEnough(version), recent);
}

void TestAnalysisInterpreter::unansweredAnalysisFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("sleeps") << QByteArray("cat > /dev/null; exec sleep 60")
                            << QStringLiteral("longer than 0.5 s");
    QTest::newRow("exits silently") << QByteArray("exit 1") << QStringLiteral("exited with code 1");
}

void TestAnalysisInterpreter::unansweredAnalysisFails()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The job keeps the interpreter it was built with, so the override is cleared right away and
    // does not reach later tests.
    analysisinterpreter::setOverride(fakeprograms::write(dir.path(), "python3", body));
    PythonJob job = analysisinterpreter::job({QStringLiteral("-")}, "print(1)\n");
    analysisinterpreter::setOverride(QString());
    QCOMPARE(job.arguments.first(), QStringLiteral("-I"));
    QCOMPARE(job.timeoutMs, analysisinterpreter::timeoutMs);
    // Lowered from the default so the sleeping program is stopped after 0.5 s, which is the time
    // its message names.
    job.timeoutMs = 500;

    PythonRunner runner;
    QSignalSpy failed(&runner, &PythonRunner::failed);
    QElapsedTimer clock;
    clock.start();
    runner.start(job);
    QVERIFY(failed.wait(10000));
    // Well under the 60 s sleep, so this fails if the timeout does not stop the program.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(failed.at(0).at(0).toString().contains(message),
             qPrintable(failed.at(0).at(0).toString()));
}

void TestAnalysisInterpreter::overrideAndRealInterpreter()
{
    analysisinterpreter::setOverride(QStringLiteral("/some/python3"));
    QCOMPARE(analysisinterpreter::path(), QStringLiteral("/some/python3"));
    analysisinterpreter::setOverride(QString());

    // Whatever the rule finds on this machine runs the standard library's ast.unparse.
    const PythonJob job = analysisinterpreter::job(
        {QStringLiteral("-")}, "import ast; print(ast.unparse(ast.parse('a  =  1')))\n");
    QVERIFY(!job.interpreter.isEmpty());
    PythonRunner runner;
    QSignalSpy finished(&runner, &PythonRunner::finished);
    runner.start(job);
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.at(0).at(0).toByteArray(), QByteArray("a = 1\n"));
}

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_GUILESS_MAIN(TestAnalysisInterpreter)
#include "tst_analysisinterpreter.moc"
