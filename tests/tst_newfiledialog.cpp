/*
 * Tests the dialog that asks for a new file's name in a given folder: what it shows on opening,
 * which keys its name field refuses and the hint it gives for them, how it cuts an over-long name,
 * and when OK accepts or refuses. Each test builds a dialog over an empty temporary folder, drives
 * the name field through `nameEdit()`, and reads `name()`, `fileName()`, `hint()` or the warnings
 * passed to its handler.
 */
#include "app/newfiledialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestNewFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheNameSelected();
    void validatorDropsSpacesAndDots();
    void longestNameFitsLinux_data();
    void longestNameFitsLinux();
    void okRefusesOrAccepts_data();
    void okRefusesOrAccepts();
};

namespace {

// Finds the dialog's first push button, in `findChildren` order, whose text is exactly `text`, or
// gives nullptr when none matches.
QPushButton *button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

void TestNewFileDialog::opensWithTheNameSelected()
{
    QTemporaryDir dir;
    NewFileDialog dialog(nullptr, QStringLiteral("untitled"), QStringLiteral("New Scene"),
                         QStringLiteral("envscn"), dir.path());
    // The dialog is shown and exposed first, so the selection is checked on a live window.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Scene"));
    QCOMPARE(dialog.nameEdit()->selectedText(), QStringLiteral("untitled"));
    // The initial name is selected, so typing replaces it: "untitled" becomes "arena", and
    // `fileName()` appends the dot and extension.
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("arena"));
    QCOMPARE(dialog.fileName(), QStringLiteral("arena.envscn"));
}

void TestNewFileDialog::validatorDropsSpacesAndDots()
{
    QTemporaryDir dir;
    NewFileDialog dialog(nullptr, QString(), QStringLiteral("New Script"), QStringLiteral("py"),
                         dir.path());
    // The space, the dot, "/" and "+" are each refused while the rest is taken, leaving
    // "myarmv2_x-1".
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("my arm.v2_x-1/+"));
    QCOMPARE(dialog.name(), QStringLiteral("myarmv2_x-1"));
    // The dialog says why a key did nothing, until a key is taken again.
    QCOMPARE(dialog.hint(), QStringLiteral("\"+\" cannot be used: a name holds only letters A-Z, "
                                           "digits, \"_\" and \"-\"."));
    // A refused space gets its own wording rather than the general one.
    QTest::keyClick(dialog.nameEdit(), Qt::Key_Space);
    QVERIFY(dialog.hint().startsWith(QStringLiteral("A space cannot be used")));
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("b"));
    QCOMPARE(dialog.hint(), QString());
}

// One row per extension, so the byte limit holds for a long extension ("envscn") as well as a
// short one ("py").
void TestNewFileDialog::longestNameFitsLinux_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("scene") << QStringLiteral("envscn");
    QTest::newRow("script") << QStringLiteral("py");
}

void TestNewFileDialog::longestNameFitsLinux()
{
    QFETCH(QString, extension);
    QTemporaryDir dir;
    NewFileDialog dialog(nullptr, QString(), QStringLiteral("New"), extension, dir.path());
    // 400 ASCII letters, one UTF-8 byte each, are more than the limit, so the dialog must cut the
    // name until the name, the dot and the extension fill exactly `maxFileNameBytes`.
    dialog.nameEdit()->setText(QString(400, u'a'));
    QCOMPARE(dialog.fileName().toUtf8().size(), NewFileDialog::maxFileNameBytes);
    // The file system takes the longest name the dialog lets through.
    QFile file(dir.filePath(dialog.fileName()));
    // `NewOnly` fails if the file already exists, and the folder is empty, so a failure here
    // points to the name itself; the error text is printed.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(file.errorString()));
}

void TestNewFileDialog::okRefusesOrAccepts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("taken"); // how the name is already taken in the folder, if at all
    QTest::addColumn<QString>("warning");

    // Only the empty name and a clash with "arena.envscn" are refused; "arena.py" does not clash
    // because the extension differs.
    QTest::newRow("fresh name") << "untitled"
                                << ""
                                << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "File name cannot be empty.";
    QTest::newRow("existing file") << "arena"
                                   << "file"
                                   << "File already exists.";
    QTest::newRow("dangling link") << "arena"
                                   << "link"
                                   << "File already exists.";
    QTest::newRow("folder") << "arena"
                            << "folder"
                            << "File already exists.";
    QTest::newRow("other extension") << "arena"
                                     << "other"
                                     << "";
}

void TestNewFileDialog::okRefusesOrAccepts()
{
    QFETCH(QString, name);
    QFETCH(QString, taken);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    // The path that "arena" becomes with the dialog's "envscn" extension.
    const QString path = dir.filePath(QStringLiteral("arena.envscn"));
    if (taken == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (taken == QLatin1String("link")) {
        // A symbolic link to "gone", which is never created, so the link dangles but its name is
        // still taken.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    } else if (taken == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("arena.envscn")));
    } else if (taken == QLatin1String("other")) {
        QFile file(dir.filePath(QStringLiteral("arena.py")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    NewFileDialog dialog(nullptr, QStringLiteral("untitled"), QStringLiteral("New Scene"),
                         QStringLiteral("envscn"), dir.path());
    QStringList warnings;
    // Collects every warning text, so the test can count and compare them.
    dialog.setWarningHandler([&warnings](const QString &text) { warnings.append(text); });
    dialog.nameEdit()->setText(name);
    button(dialog, QStringLiteral("OK"))->click();

    // A refusal gives exactly one warning, and an acceptance none.
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    // `result()` is Rejected unless the dialog accepted.
    QCOMPARE(dialog.result(), warning.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // A refusal keeps the typed text.
    QCOMPARE(dialog.name(), name);
}

// Creates the application object and runs every private slot above in declaration order.
QTEST_MAIN(TestNewFileDialog)
#include "tst_newfiledialog.moc"
