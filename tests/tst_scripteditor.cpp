/*
 * Checks the script editor from the outside: its starting script, when it reports a change, what
 * single key presses do to text and caret, word completion, scene names offered for completion,
 * and how raw file bytes are accepted or refused as script text. Tests describe text as strings
 * with a "|" at the caret. load puts such a string into the editor and places the caret, type
 * sends keys one press at a time, and withCaret turns the editor's state back into the same form
 * so it can be compared.
 */
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scripteditor/completiontables.h"
#include "scripteditor/scripteditor.h"
#include "scripteditor/scripttext.h"
#include "tests/scenebuilder.h"

#include <QDataStream>
#include <QFile>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <Qsci/qsciapis.h>

namespace {

// Puts text into the editor as a file would, with the caret where "|" stands.
void load(ScriptEditor &editor, QString text)
{
    // Only the first "|" is taken as the caret, and it is removed before reading so the editor
    // never holds it.
    const qsizetype caret = text.indexOf(u'|');
    text.remove(caret, 1);
    QTextStream in(&text, QIODevice::ReadOnly);
    editor.readFromText(in);
    const QString before = text.left(caret);
    const int line = int(before.count(u'\n'));
    // With no break before the caret, lastIndexOf gives -1 and mid(0) keeps the whole prefix as
    // the line's start.
    const QString lineStart = before.mid(before.lastIndexOf(u'\n') + 1);
    // QScintilla counts code points within a line.
    editor.setCursorPosition(line, int(lineStart.toUcs4().size()));
}

// The editor's text with "|" at the caret.
QString withCaret(const ScriptEditor &editor)
{
    int line = 0;
    int index = 0;
    // The reported index counts code points within the line, not UTF-16 units, so it cannot be
    // used directly as a QString position.
    editor.getCursorPosition(&line, &index);
    QStringList lines = editor.text().split(u'\n');
    // Going through UCS-4 lets the index cut the line at the right place. In "s = \"😀\" + f(|)"
    // the caret is at code point 13, while in UTF-16 units it would be 14.
    const QList<uint> codePoints = lines[line].toUcs4();
    const auto *units = reinterpret_cast<const char32_t *>(codePoints.constData());
    lines[line] = QString::fromUcs4(units, index) + u'|'
                  + QString::fromUcs4(units + index, codePoints.size() - index);
    return lines.join(u'\n');
}

// One key press per character: "\n" is Enter and "\b" Backspace.
void type(ScriptEditor &editor, const QString &keys)
{
    // Every other character is sent on its own, so the editor's pairing and indentation react to
    // each character separately, as they would to a user typing.
    for (QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(&editor, Qt::Key_Return);
        else if (c == u'\b')
            QTest::keyClick(&editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(&editor, QString(c));
    }
}

} // namespace

class TestScriptEditor : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheDefaultScript();
    void modifiedOnlyByTheUser();
    void keys_data();
    void keys();
    void pairs_data();
    void pairs();
    void enterTakesAnOpenCompletion();
    void longScriptsCompleteFromTheEntriesOnly();
    void completesTheSceneNames();
    void scriptText_data();
    void scriptText();
};

void TestScriptEditor::startsWithTheDefaultScript()
{
    ScriptEditor editor;
    // A fresh editor holds the default script as its text, and that text does not count as a
    // change.
    QCOMPARE(editor.text(), completiontables::defaultScript());
    QCOMPARE(editor.lines(), 17); // sixteen lines and the empty one after the last break
    QVERIFY(!editor.isModified());
    QCOMPARE(completiontables::completionEntries().size(), 164);
    QCOMPARE(editor.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

void TestScriptEditor::modifiedOnlyByTheUser()
{
    ScriptEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // The spy counts every modified signal, so each check below also shows that no extra emission
    // happened.
    QSignalSpy modified(&editor, &ScriptEditor::modified);
    load(editor, QStringLiteral("x = 1\n|"));
    QCOMPARE(modified.size(), 0);
    // Loading is no undo step: nothing brings the default script back.
    editor.undo();
    // Undo finds nothing to undo after a load, so the loaded text stays.
    QCOMPARE(editor.text(), QStringLiteral("x = 1\n"));
    QCOMPARE(modified.size(), 0);

    // One typed character is the first user change and gives exactly one emission.
    type(editor, QStringLiteral("y"));
    QCOMPARE(modified.size(), 1);
    // Saving clears the tab's mark; repainting and restyling must not bring it back, an undo must.
    QCoreApplication::processEvents();
    editor.repaint();
    QCOMPARE(modified.size(), 1);
    // Undoing the user's change is again a change and emits once more, even though the text
    // returns to what was loaded.
    editor.undo();
    QCOMPARE(modified.size(), 2);
    QCOMPARE(editor.text(), QStringLiteral("x = 1\n"));
}

void TestScriptEditor::keys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");

    // Each row gives the text before, the keys typed and the expected text after, each with "|" at
    // the caret.
    QTest::newRow("[ on an empty line") << "|"
                                        << "["
                                        << "[|]";
    QTest::newRow("double quote") << "|"
                                  << "\""
                                  << "\"|\"";
    QTest::newRow("single quote") << "x = |"
                                  << "'"
                                  << "x = '|'";
    // The emoji rows check that caret columns after a character outside the basic plane land on
    // the right code point.
    QTest::newRow("( after an emoji") << "s = \"😀\" + f|"
                                      << "("
                                      << "s = \"😀\" + f(|)";
    // A ")" that was already in the loaded text is not stepped over; a new one is inserted.
    QTest::newRow("closing is not skipped") << "f(|)"
                                            << ")"
                                            << "f()|)";
    // Enter between a bracket pair moves the closer onto its own line at the old indentation and
    // leaves the caret one level (four spaces) deeper.
    QTest::newRow("Enter between brackets") << "    f(|)"
                                            << "\n"
                                            << "    f(\n        |\n    )";
    QTest::newRow("Enter between brackets after emoji") << "    t = \"😀😀\" + f(|)"
                                                        << "\n"
                                                        << "    t = \"😀😀\" + f(\n        |\n    )";
    QTest::newRow("Enter after an open bracket") << "x = [1,|"
                                                 << "\n"
                                                 << "x = [1,\n    |";
    QTest::newRow("Enter after a closed bracket") << "    x = f(1)|"
                                                  << "\n"
                                                  << "    x = f(1)\n    |";
    QTest::newRow("Enter after def") << "    def step(self, action):|"
                                     << "\n"
                                     << "    def step(self, action):\n        |";
    QTest::newRow("Enter keeps the indentation") << "    x = 1|"
                                                 << "\n"
                                                 << "    x = 1\n    |";
    // Any line ending in a colon indents the next line, whether or not its first word is a
    // keyword.
    QTest::newRow("Enter after else-like line") << "elsewhere = 1:|"
                                                << "\n"
                                                << "elsewhere = 1:\n    |";
    // After a tab-indented line the new line gets no indentation at all.
    QTest::newRow("Enter after tab indentation") << "\tx = 1|"
                                                 << "\n"
                                                 << "\tx = 1\n|";
    QTest::newRow("Enter after block with emoji") << "if s == \"😀\":|"
                                                  << "\n"
                                                  << "if s == \"😀\":\n    |";
}

void TestScriptEditor::keys()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);

    ScriptEditor editor;
    load(editor, before);
    type(editor, keys);
    QCOMPARE(withCaret(editor), after);
    // One undo step takes the whole key press away.
    editor.undo();
    // Only the text is compared after undo; the caret's position after undo is not checked.
    QCOMPARE(withCaret(editor).remove(u'|'), QString(before).remove(u'|'));
}

void TestScriptEditor::pairs_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");

    // Rows that type a whole balanced expression end with the same text a user would write, so
    // each auto-inserted closer must be stepped over when its closing key is typed.
    QTest::newRow("reward line") << "        |"
                                 << "reward(1, 'alive')"
                                 << "        reward(1, 'alive')|";
    QTest::newRow("nested brackets") << "x = |"
                                     << "f(g([1], {'a': \"b\"}))"
                                     << "x = f(g([1], {'a': \"b\"}))|";
    // The first ")" steps over the inserted closer, and the second has nothing to step over, so it
    // is inserted.
    QTest::newRow("closer typed after the inserted one") << "|"
                                                         << "())"
                                                         << "())|";
    QTest::newRow("closer at the end of a line") << "x = (1|"
                                                 << ")"
                                                 << "x = (1)|";
    // An opener typed right before a word is inserted alone.
    QTest::newRow("no pair before a word") << "x = |y + 1"
                                           << "(y"
                                           << "x = (y|y + 1";
    QTest::newRow("apostrophe in a string") << "|"
                                            << "\"it's\""
                                            << "\"it's\"|";
    // Quotes and brackets typed inside a string or a comment are inserted alone, as the rows up to
    // the comment row show.
    QTest::newRow("quote in a loaded string") << "s = \"a|\""
                                              << "'"
                                              << "s = \"a'|\"";
    QTest::newRow("quote at the end of an open string") << "s = 'ab|"
                                                        << "'"
                                                        << "s = 'ab'|";
    QTest::newRow("bracket in a string") << "s = '|'"
                                         << "("
                                         << "s = '(|'";
    QTest::newRow("comment") << "x = 1  # |"
                             << "('"
                             << "x = 1  # ('|";
    // Pairing comes back on the line after a comment or an unclosed string.
    QTest::newRow("code after a comment line") << "# note\n|"
                                               << "("
                                               << "# note\n(|)";
    QTest::newRow("code after an open string's line") << "s = 'ab|"
                                                      << "\n("
                                                      << "s = 'ab\n(|)";
    QTest::newRow("code after a closed string") << "s = 'a' + |"
                                                << "'"
                                                << "s = 'a' + '|'";
    // Backspace right after an auto-inserted opener also removes its closer, so the text returns
    // to what it was.
    QTest::newRow("Backspace after an opener") << "x = |"
                                               << "[\b"
                                               << "x = |";
    QTest::newRow("Backspace after a quote") << "x = |"
                                             << "\"\b"
                                             << "x = |";
    // Backspace removes "b", then "a", and then, at "(|)", both halves of the pair.
    QTest::newRow("Backspace empties the pair") << "|"
                                                << "(ab\b\b\b"
                                                << "|";
    QTest::newRow("Backspace keeps a loaded closer") << "f(|)"
                                                     << "\b"
                                                     << "f|)";
    // Once its closer has been stepped over, the pair no longer counts, so Backspace removes only
    // the ")".
    QTest::newRow("Backspace keeps a stepped-over closer") << "|"
                                                           << "()\b"
                                                           << "(|";
    // Three quotes in a row get a closing triple quote after the caret.
    QTest::newRow("triple quotes") << "    |"
                                   << "\"\"\""
                                   << "    \"\"\"|\"\"\"";
    QTest::newRow("triple-quoted text") << "|"
                                        << "'''doc'''"
                                        << "'''doc'''|";
    // A bracket on a line between triple quotes is inside a string, so it is inserted alone.
    QTest::newRow("bracket in a triple-quoted string") << "\"\"\"\n|\n\"\"\""
                                                       << "("
                                                       << "\"\"\"\n(|\n\"\"\"";
}

// Typed one key at a time, as a user types them.
void TestScriptEditor::pairs()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);

    ScriptEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    load(editor, before);
    type(editor, keys);
    QCOMPARE(withCaret(editor), after);
}

void TestScriptEditor::enterTakesAnOpenCompletion()
{
    ScriptEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    load(editor, QStringLiteral("reward_total = 0\nrew|"));
    // The list is built from the document's words, and "rew" matches "reward_total" on the line
    // above.
    editor.autoCompleteFromDocument();
    QVERIFY(editor.isListActive());
    // Enter takes the chosen word in place of the typed prefix instead of breaking the line, and
    // closes the list.
    QTest::keyClick(&editor, Qt::Key_Return);
    QCOMPARE(withCaret(editor), QStringLiteral("reward_total = 0\nreward_total|"));
    QVERIFY(!editor.isListActive());
}

void TestScriptEditor::longScriptsCompleteFromTheEntriesOnly()
{
    // Collecting the document's words searches the whole text on each key.
    ScriptEditor editor;
    QCOMPARE(editor.autoCompletionSource(), QsciScintilla::AcsAll);
    // Sixty thousand lines switch completion to the fixed entries, and clearing the text switches
    // back to all sources.
    load(editor, QStringLiteral("x = 1\n").repeated(60000) + u'|');
    QCOMPARE(editor.autoCompletionSource(), QsciScintilla::AcsAPIs);
    editor.selectAll();
    editor.removeSelectedText();
    QCOMPARE(editor.autoCompletionSource(), QsciScintilla::AcsAll);
}

void TestScriptEditor::completesTheSceneNames()
{
    // Writes a two-shape scene to a temporary file so the editor can read its object names.
    QTemporaryDir dir;
    const QString scenePath = dir.filePath(QStringLiteral("arena.envscn"));
    {
        Scene scene;
        scenebuilder::add<RectShape>(scene, QPointF(0, 0), 40.0, 40.0);
        scenebuilder::add<RectShape>(scene, QPointF(100, 0), 40.0, 40.0);
        QFile file(scenePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        scene.writeToStream(out);
    }
    ScriptEditor editor;
    QsciAPIs *before = editor.apis();
    // A path that does not exist leaves the completion entries as they were: the same QsciAPIs
    // object is still set.
    editor.loadSceneNames(dir.filePath(QStringLiteral("missing.envscn")));
    QCOMPARE(editor.apis(), before);

    editor.loadSceneNames(scenePath);
    QCOMPARE(editor.sceneObjects().size(), 2);
    // Preparing the entries runs asynchronously, so the test waits up to ten seconds for it to
    // finish before asking for completions.
    QSignalSpy prepared(editor.apis(), &QsciAPIs::apiPreparationFinished);
    QVERIFY(prepared.wait(10000));
    QStringList offered;
    editor.apis()->updateAutoCompletionList({QStringLiteral("bo")}, offered);
    // Entries carry a trailing separator for the list.
    for (QString &entry : offered)
        entry = entry.trimmed();
    // The two rectangles show up as body_1 and body_2.
    QVERIFY2(offered.contains(QStringLiteral("body_1"))
                 && offered.contains(QStringLiteral("body_2")),
             qPrintable(offered.join(u' ')));
    offered.clear();
    editor.apis()->updateAutoCompletionList({QStringLiteral("pri")}, offered);
    // The fixed entries such as print are still offered next to the scene names.
    QVERIFY2(!offered.filter(QStringLiteral("print")).isEmpty(), qPrintable(offered.join(u' ')));
}

void TestScriptEditor::scriptText_data()
{
    // Each row gives the raw bytes, whether decoding must succeed, the text expected on success,
    // and a word the error message must contain on refusal.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // a word the refusal must hold

    const QString script = QStringLiteral("x = 1\n");
    const auto encoded = [&script](QStringConverter::Encoding encoding) {
        // WriteBom makes every "marked" row start with its encoding's byte-order mark.
        return QByteArray(QStringEncoder(encoding, QStringEncoder::Flag::WriteBom).encode(script));
    };
    QTest::newRow("ascii") << QByteArray("x = 1\n") << true << "x = 1\n"
                           << "";
    QTest::newRow("utf-8") << QString("# größe 😀").toUtf8() << true << "# größe 😀"
                           << "";
    // A UTF-8 byte-order mark is accepted and left out of the decoded text.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfx") << true << "x"
                                     << "";
    QTest::newRow("empty") << QByteArray() << true << ""
                           << "";
    QTest::newRow("latin-1") << QByteArray("caf\xe9") << false << ""
                             << "UTF-8";
    QTest::newRow("cut character") << QByteArray("x\xf0\x9f\x98") << false << ""
                                   << "UTF-8";
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false << ""
                              << "UTF-8";
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << ""
                               << "UTF-8";
    // A NUL byte is refused even though the bytes are valid UTF-8.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << ""
                         << "NUL";
    QTest::newRow("utf-16 LE, marked") << encoded(QStringConverter::Utf16LE) << false << ""
                                       << "UTF-16";
    QTest::newRow("utf-16 BE, marked") << encoded(QStringConverter::Utf16BE) << false << ""
                                       << "UTF-16";
    // UTF-16 without a mark is still refused with UTF-16 named in the message.
    QTest::newRow("utf-16 LE, unmarked") << QByteArray("x\0 \0=\0 \0\x31\0\n\0", 12) << false << ""
                                         << "UTF-16";
    QTest::newRow("utf-32, marked") << encoded(QStringConverter::Utf32LE) << false << ""
                                    << "UTF-32";
}

void TestScriptEditor::scriptText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, reason);

    // On failure decode must leave the output string as it was, so it starts with a value that
    // decoding never yields.
    QString decoded = QStringLiteral("untouched");
    QString error;
    QCOMPARE(scripttext::decode(bytes, &decoded, &error), ok);
    QCOMPARE(decoded, ok ? text : QStringLiteral("untouched"));
    QCOMPARE(error.isEmpty(), ok);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

QTEST_MAIN(TestScriptEditor)
#include "tst_scripteditor.moc"
