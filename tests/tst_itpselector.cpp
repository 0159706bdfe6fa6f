/*
 * Checks the interpreter selector dialog: filtering its list, choosing a row, adding files the
 * user picked, filling the list from a running discovery, and the main window button that shows
 * the current interpreter. Most tests build the dialog from a fixed interpreter list. The
 * discovery tests pass DiscoveryOptions instead, which start a search of fake programs or, in the
 * main window, of the real environment.
 */
#include "app/mainwindow.h"
#include "app/trainingstrip.h"
#include "fakeprograms.h"
#include "python/itpselector.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// These paths are never executed, only shown and filtered. The mixed-case "Conda" folder is what
// the case-insensitive filter row matches.
const QList<Interpreter> found = {
    {"/home/ada/proj/.venv/bin/python3.11", "3.11.4", true},
    {"/opt/Conda/envs/rl/bin/python3.9", "3.9.18", true},
    {"/usr/bin/python3.11", "3.11.2", false},
    {"/usr/local/bin/python3.12", "3.12.1", false},
};

// Reads the rows that are still visible from the dialog's first QListWidget, top to bottom.
QStringList shownPaths(const ItpSelector &selector)
{
    QStringList paths;
    auto *list = selector.findChild<QListWidget *>();
    for (int row = 0; row < list->count(); ++row)
        paths.append(list->item(row)->text());
    return paths;
}

} // namespace

class TestItpSelector : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void activationSelectsAndRemembersRow();
    void browsedFiles();
    void discoveryFillsList();
    void mainWindowButtonText();
};

// Each row is the text typed into the filter field and the paths left in the list. "CONDA" finding
// "/opt/Conda/..." shows matching ignores case.
void TestItpSelector::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << ""
                         << QStringList{found[0].path, found[1].path, found[2].path, found[3].path};
    QTest::newRow("version") << "3.11" << QStringList{found[0].path, found[2].path};
    QTest::newRow("path in other case") << "CONDA" << QStringList{found[1].path};
    QTest::newRow("nothing") << "ruby" << QStringList{};
}

void TestItpSelector::filter()
{
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    ItpSelector selector(found, nullptr);
    selector.findChild<QLineEdit *>()->setText(query);
    QCOMPARE(shownPaths(selector), shown);
    // Filtering changes only what is shown: the full list behind it stays intact.
    QCOMPARE(selector.interpreters(), found);
}

// The first row is current on opening. Return on a row emits itpSelected with that interpreter and
// hides the dialog.
void TestItpSelector::activationSelectsAndRemembersRow()
{
    ItpSelector selector(found, nullptr);
    auto *list = selector.findChild<QListWidget *>();
    QCOMPARE(list->currentRow(), 0);
    QSignalSpy selected(&selector, &ItpSelector::itpSelected);
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));

    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<Interpreter>(), found[1]);
    QVERIFY(!selector.isVisible());

    // Opening it again shows the row last chosen.
    list->setCurrentRow(3);
    // choose() does not return until the dialog closes, so the check is queued to run inside it.
    // It expects row 1, the last choice, rather than row 3 set just before, and then rejects to
    // end choose().
    QTimer::singleShot(0, &selector, [&] {
        QCOMPARE(list->currentRow(), 1);
        selector.reject();
    });
    selector.choose();
}

// A program that does not report Python is refused and leaves the list unchanged. An accepted one
// is appended with its probed version and not marked as a venv.
void TestItpSelector::browsedFiles()
{
    QTemporaryDir dir;
    const QString python = fakeprograms::python(dir.path(), "mypython", "3.10.4");
    const QString other = fakeprograms::write(dir.path(), "node", "echo v20.1.0");
    ItpSelector selector(found, nullptr);
    QVERIFY(!selector.addInterpreterFile(other));
    QCOMPARE(selector.interpreters(), found);

    QVERIFY(selector.addInterpreterFile(python));
    QCOMPARE(selector.interpreters().size(), 5);
    QCOMPARE(selector.interpreters().last(), (Interpreter{python, "3.10.4", false}));
    QCOMPARE(shownPaths(selector).last(), python);
    // The same file again, through another spelling of its folder, is not listed twice.
    QVERIFY(selector.addInterpreterFile(dir.path() + "/./mypython"));
    QCOMPARE(selector.interpreters().size(), 5);
}

// Building the dialog from options starts discovery at once. Calling startDiscovery again while it
// runs is allowed, and the list stays empty until the run ends.
void TestItpSelector::discoveryFillsList()
{
    QTemporaryDir dir;
    const QString slow = fakeprograms::python(dir.filePath("a"), "python3", "3.12.1", "0.3");
    const QString browsed = fakeprograms::python(dir.filePath("b"), "python3", "3.10.4");
    DiscoveryOptions options;
    options.path = dir.filePath("a");
    ItpSelector selector(options, nullptr);
    QSignalSpy finished(&selector, &ItpSelector::discoveryFinished);
    QVERIFY(selector.isDiscovering());
    selector.startDiscovery();
    QVERIFY(selector.interpreters().isEmpty());
    // Picked while discovery still runs: kept, after what discovery finds.
    QVERIFY(selector.addInterpreterFile(browsed));
    QVERIFY(finished.wait(5000));
    QVERIFY(!selector.isDiscovering());
    // The browsed entry stays after what discovery found, and the first row becomes current.
    const QList<Interpreter> expected = {{slow, "3.12.1", false}, {browsed, "3.10.4", false}};
    QCOMPARE(selector.interpreters(), expected);
    QCOMPARE(shownPaths(selector), (QStringList{slow, browsed}));
    QCOMPARE(selector.findChild<QListWidget *>()->currentRow(), 0);
}

// MainWindow searches the real environment, so the test accepts either outcome. The button is
// found by its text while the search is still running.
void TestItpSelector::mainWindowButtonText()
{
    MainWindow window;
    QToolButton *button = nullptr;
    for (QToolButton *candidate : window.findChildren<QToolButton *>()) {
        if (candidate->text() == "Looking for Python...")
            button = candidate;
    }
    QVERIFY(button);
    QSignalSpy finished(window.trainingStrip()->interpreterSelector(),
                        &ItpSelector::discoveryFinished);
    QVERIFY(finished.wait(5000));
    // The first interpreter found becomes current.
    const QList<Interpreter> discovered =
        window.trainingStrip()->interpreterSelector()->interpreters();
    if (discovered.isEmpty()) {
        QCOMPARE(button->text(), QStringLiteral("No Python found"));
        QCOMPARE(window.trainingStrip()->interpreterPath(), QString());
    } else {
        QCOMPARE(window.trainingStrip()->interpreterPath(), discovered.first().path);
    }

    // A venv interpreter adds "(venv)" after the version; a system one shows the version alone.
    window.trainingStrip()->setInterpreter({"/envs/rl/bin/python3", "3.11.4", true});
    QCOMPARE(button->text(), QStringLiteral("Python 3.11.4 (venv)"));
    QCOMPARE(window.trainingStrip()->interpreterPath(), QStringLiteral("/envs/rl/bin/python3"));
    window.trainingStrip()->setInterpreter({"/usr/bin/python3.11", "3.11.2", false});
    QCOMPARE(button->text(), QStringLiteral("Python 3.11.2"));
}

QTEST_MAIN(TestItpSelector)
#include "tst_itpselector.moc"
