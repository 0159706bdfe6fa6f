/*
 * Checks the script export helpers one stage at a time. ScriptText::decode turns raw bytes into
 * text with plain newlines, and ScriptText maps UTF-8 line and byte-column positions to UTF-16
 * offsets. CallReply::read turns a JSON analysis reply into SpecialCall spans checked against that
 * text. ScriptRewriter::rewrite splices those spans into generated code under a prefix that
 * generatedPrefix chooses. The rewrite tests build their SpecialCall values by hand through
 * makeCall rather than from a reply, and failure cases compare the exact message text.
 */
#include "export/callreply.h"
#include "export/scriptrewriter.h"
#include "export/scripttext.h"

#include <QtTest>

namespace {

// A call found by its text in the script; for reward, value is the text of its value argument.
SpecialCall makeCall(const QString &script, const QString &name, const QString &text,
                     const QString &value = {}, const QString &label = {}, qsizetype from = 0)
{
    // Only the fields set below are filled. start and end are the UTF-16 offsets of the first
    // match of text at or after from, so a text that occurs more than once needs from to pick a
    // later copy.
    SpecialCall call;
    call.name = name;
    call.receiver = QStringLiteral("self");
    call.start = script.indexOf(text, from);
    call.end = call.start + text.size();
    // calleeEnd lands on the opening parenthesis itself; for "self.reward(1, 'goal')" it is start
    // + 11.
    call.calleeEnd = text.indexOf(QLatin1Char('(')) + call.start;
    // The line is one plus the number of newlines before start, so a call on the third line of the
    // script gets 3.
    call.line = int(QStringView(script).first(call.start).count(QLatin1Char('\n'))) + 1;
    if (!value.isEmpty()) {
        // The value is searched from calleeEnd so that it cannot match earlier text. A value of
        // "1", for instance, would otherwise be found inside 0.123456789 higher up in the rewrite
        // script.
        call.valueStart = script.indexOf(value, call.calleeEnd);
        call.valueEnd = call.valueStart + value.size();
    }
    // A default-constructed label is null and marks the call as unlabelled. An empty string
    // literal gives an empty but non-null label, which still counts as present.
    call.hasLabel = !label.isNull();
    call.label = label;
    return call;
}

} // namespace

// Each _data function feeds rows to the slot of the same name, and QTest runs that slot once per
// row.
class TestScriptRewrite : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void offsets_data();
    void offsets();
    void readReply_data();
    void readReply();
    void rewrite();
    void rewriteFailures();
    void generatedPrefix_data();
    void generatedPrefix();
};

void TestScriptRewrite::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // The byte-order mark is dropped and each CR LF pair becomes a single newline.
    QTest::newRow("BOM and CR LF") << QByteArray("\xEF\xBB\xBF"
                                                 "a\r\nb\r\n")
                                   << QStringLiteral("a\nb\n") << QString();
    // A CR not followed by LF also becomes a newline, so the doubled CR yields an empty line.
    QTest::newRow("lone CR") << QByteArray("a\rb\r\rc") << QStringLiteral("a\nb\n\nc") << QString();
    QTest::newRow("UTF-8") << QByteArray("s = '\xC3\xA9'") << QStringLiteral("s = 'é'")
                           << QString();
    QTest::newRow("not UTF-8") << QByteArray("a\r\nb = '\xE9'\nc\n") << QString()
                               << QStringLiteral("line 2: the script is not UTF-8 text");
}

void TestScriptRewrite::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString decoded;
    QString message;
    // decode returns success as a bool. On failure the text must come back empty with the message
    // set; on success the message must stay empty.
    QCOMPARE(ScriptText::decode(bytes, &decoded, &message), error.isEmpty());
    QCOMPARE(decoded, text);
    QCOMPARE(message, error);
}

void TestScriptRewrite::offsets_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("byteColumn");
    QTest::addColumn<int>("offset");
    // Line 2 is "é😀x": é is two bytes and one unit, the emoji four bytes and two units.
    QTest::newRow("line start") << 1 << 0 << 0;
    // Byte columns count UTF-8 bytes from the line start. "abc" has one byte per unit, so column 3
    // is offset 3, where the newline sits.
    QTest::newRow("line end") << 1 << 3 << 3;
    QTest::newRow("after é") << 2 << 2 << 5;
    // After é and the four-byte emoji (two units), byte 6 maps to 4 + 1 + 2 = 7.
    QTest::newRow("after the emoji") << 2 << 6 << 7;
    // The text ends in a newline, so an empty third line starts at 4 + 1 + 2 + 1 + 1 = 9.
    QTest::newRow("end of last line") << 3 << 0 << 9;
    // A column that splits a multi-byte character gives -1. So do columns past the line end and
    // lines outside 1 to lineCount.
    QTest::newRow("inside é") << 2 << 1 << -1;
    QTest::newRow("inside the emoji") << 2 << 4 << -1;
    QTest::newRow("past the line end") << 1 << 4 << -1;
    QTest::newRow("line 0") << 0 << 0 << -1;
    QTest::newRow("past the last line") << 4 << 0 << -1;
}

void TestScriptRewrite::offsets()
{
    QFETCH(int, line);
    QFETCH(int, byteColumn);
    QFETCH(int, offset);
    const ScriptText script(QStringLiteral("abc\né😀x\n"));
    // The trailing newline counts as starting a third, empty line.
    QCOMPARE(script.lineCount(), 3);
    QCOMPARE(script.offset(line, byteColumn), qsizetype(offset));
}

void TestScriptRewrite::readReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");

    const QByteArray call =
        R"({"name": "reward", "line": 2, "call": [2, 4, 2, 20], "callee": [2, 4, 2, 10],
        "receiver": "self", "value": [2, 11, 2, 12], "label": "gé")";
    // The call object is left unclosed so each row can close it after editing its text.
    QTest::newRow("valid") << QByteArray("{\"calls\": [" + call + "}], \"longest\": \"reward\"}")
                           << QString();
    QTest::newRow("script error") << QByteArray(
        R"({"error": {"line": 3, "message": "invalid syntax"}})")
                                  << QStringLiteral("line 3: invalid syntax");
    QTest::newRow("error without a line")
        << QByteArray(R"({"error": {"line": 0, "message": "no class"}})")
        << QStringLiteral("no class");
    // Without its closing brackets the reply does not parse as JSON at all.
    QTest::newRow("cut short") << QByteArray("{\"calls\": [" + call)
                               << QStringLiteral("the analysis reply is not a JSON object");
    // NaN is not valid JSON, so it fails like any other parse error.
    QTest::newRow("NaN") << QByteArray(R"({"calls": [], "longest": NaN})")
                         << QStringLiteral("the analysis reply is not a JSON object");
    // Valid JSON that is not an object gets the same message as unparsable text.
    QTest::newRow("array") << QByteArray("[]")
                           << QStringLiteral("the analysis reply is not a JSON object");
    // A missing longest field makes the whole reply the wrong shape, even when the call list is
    // empty.
    QTest::newRow("no longest") << QByteArray(R"({"calls": []})")
                                << QStringLiteral("the analysis reply has the wrong shape");
    const QString wrongCall = QStringLiteral("the analysis reply has a call of the wrong shape");
    // QByteArray::replace edits in place, so c is reset from call before every row.
    QByteArray c = call;
    // Only the name differs here, and print is refused as a call name.
    QTest::newRow("unknown name") << QByteArray(
        "{\"calls\": [" + c.replace("\"reward\"", "\"print\"") + "}], \"longest\": \"\"}")
                                  << wrongCall;
    c = call;
    QTest::newRow("receiver not a name")
        << QByteArray("{\"calls\": [" + c.replace("\"self\"", "\"a.b\"") + "}], \"longest\": \"\"}")
        << wrongCall;
    c = call;
    // Byte 17 falls between the two bytes of é, so that end has no text offset.
    QTest::newRow("column inside é") << QByteArray(
        "{\"calls\": [" + c.replace("[2, 4, 2, 20]", "[2, 4, 2, 17]") + "}], \"longest\": \"\"}")
                                     << wrongCall;
    c = call;
    // The value must end inside the call, which ends at byte 20.
    QTest::newRow("value outside the call") << QByteArray(
        "{\"calls\": [" + c.replace("[2, 11, 2, 12]", "[2, 11, 2, 21]") + "}], \"longest\": \"\"}")
                                            << wrongCall;
    c = call;
    // Columns must be whole numbers.
    QTest::newRow("fractional column") << QByteArray(
        "{\"calls\": [" + c.replace("[2, 4, 2, 10]", "[2, 4, 2, 10.5]") + "}], \"longest\": \"\"}")
                                       << wrongCall;
    c = call;
    QTest::newRow("span ends before it starts") << QByteArray(
        "{\"calls\": [" + c.replace("[2, 11, 2, 12]", "[2, 12, 2, 11]") + "}], \"longest\": \"\"}")
                                                << wrongCall;
    c = call;
    // The label has to be a JSON string.
    QTest::newRow("label not a string")
        << QByteArray("{\"calls\": [" + c.replace("\"gé\"", "1") + "}], \"longest\": \"\"}")
        << wrongCall;
}

// Positions are UTF-8 byte columns; "é" before the call moves it by one byte.
void TestScriptRewrite::readReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    const ScriptText script(QStringLiteral("class E(BaseEnv):\n    reward(1, 'gé'); s = 'é'\n"));
    CallReply reader;
    // read returns true only when no error is set, and a failed read leaves no calls behind.
    QCOMPARE(reader.read(reply, script), error.isEmpty());
    QCOMPARE(reader.error(), error);
    if (!error.isEmpty()) {
        QVERIFY(reader.calls().isEmpty());
        return;
    }
    QCOMPARE(reader.calls().size(), 1);
    const SpecialCall &call = reader.calls().at(0);
    // The byte spans from the reply come back as UTF-16 offsets into the text, so mid cuts out
    // exactly the call and its value.
    QCOMPARE(script.text().mid(call.start, call.end - call.start),
             QStringLiteral("reward(1, 'gé')"));
    QCOMPARE(script.text().mid(call.valueStart, call.valueEnd - call.valueStart),
             QStringLiteral("1"));
    QCOMPARE(call.label, QStringLiteral("gé"));
    QCOMPARE(reader.longest(), QStringLiteral("reward"));
}

void TestScriptRewrite::rewrite()
{
    // The script covers a call broken over two lines and a special call nested inside a reward
    // value. It also has a call through self, a terminate call after an if, a terminate method on
    // another object that is not in the call list, and keyword arguments.
    const QString script = QStringLiteral("class E(BaseEnv):\n"
                                          "    def step(self, action, n):\n"
                                          "        reward(\n            0.123456789, 'goal')\n"
                                          "        reward(2 * collided(self.a, self.b), 'time')\n"
                                          "        self.reward(1, 'goal')\n"
                                          "        reward(3, 'default')\n"
                                          "        if n > 3: terminate(\n)\n"
                                          "        proc.terminate()\n"
                                          "        add_observation_space(high=[1], low=[0])\n");
    // collided occurs only inside the second reward; searching from there ties its span to that
    // call.
    const qsizetype second = script.indexOf(QLatin1String("reward(2"));
    const QList<SpecialCall> calls = {
        makeCall(script, "reward", "reward(\n            0.123456789, 'goal')", "0.123456789",
                 "goal"),
        makeCall(script, "reward", "reward(2 * collided(self.a, self.b), 'time')",
                 "2 * collided(self.a, self.b)", "time"),
        makeCall(script, "collided", "collided(self.a, self.b)", {}, {}, second),
        makeCall(script, "reward", "self.reward(1, 'goal')", "1", "goal"),
        makeCall(script, "reward", "reward(3, 'default')", "3", "default"),
        makeCall(script, "terminate", "terminate(\n)"),
        makeCall(script, "add_observation_space", "add_observation_space(high=[1], low=[0])"),
    };
    ScriptRewriter rewriter;
    // QVERIFY2 prints the rewriter's error if the rewrite fails.
    QVERIFY2(rewriter.rewrite(script, calls, QStringLiteral("qP_")), qPrintable(rewriter.error()));
    // Rewards index self.qP_rewards by the sorted reward names: default 0, goal 1, time 2. Each
    // value is kept in parentheses, including the first call's line break, and the collided call
    // nested in the second value is rewritten as well. proc.terminate() stays as it is because it
    // is not in the call list.
    QCOMPARE(rewriter.script(),
             QStringLiteral("class E(BaseEnv):\n"
                            "    def step(self, action, n):\n"
                            "        self.qP_rewards[1] += (\n0.123456789)\n"
                            "        self.qP_rewards[2] += (2 * self.qP_collided(self.a, self.b))\n"
                            "        self.qP_rewards[1] += (1)\n"
                            "        self.qP_rewards[0] += (3)\n"
                            "        if n > 3: self.qP_terminated = (True\n)\n"
                            "        proc.terminate()\n"
                            "        self.qP_add_obs(high=[1], low=[0])\n"));
    QCOMPARE(rewriter.rewardNames(), QStringList({"default", "goal", "time"}));
    // Contact counting is on when the list holds a collided call.
    QVERIFY(rewriter.usesContacts());

    // No call: the script stays as it is, with one reward component and no contact counting.
    QVERIFY(rewriter.rewrite(script, {}, QStringLiteral("q_")));
    QCOMPARE(rewriter.script(), script);
    // default is listed even though no call names it.
    QCOMPARE(rewriter.rewardNames(), QStringList({"default"}));
    QVERIFY(!rewriter.usesContacts());
}

void TestScriptRewrite::rewriteFailures()
{
    const QString script =
        QStringLiteral("class E(BaseEnv):\n    def step(self, a, n):\n        reward(1, '')\n");
    ScriptRewriter rewriter;
    // The empty but non-null label counts as given and is refused. The message carries the call's
    // line, 3.
    QVERIFY(!rewriter.rewrite(script, {makeCall(script, "reward", "reward(1, '')", "1", "")},
                              QStringLiteral("q_")));
    QCOMPARE(rewriter.error(), QStringLiteral("line 3: the name of a reward must not be empty"));

    // A reply whose calls overlap is refused rather than turned into broken code.
    const QString nested = QStringLiteral(
        "class E(BaseEnv):\n    def step(self, a, n):\n        terminate(reward(1))\n");
    QVERIFY(!rewriter.rewrite(nested,
                              {makeCall(nested, "terminate", "terminate(reward(1))"),
                               makeCall(nested, "reward", "reward(1)", "1")},
                              QStringLiteral("q_")));
    QCOMPARE(rewriter.error(), QStringLiteral("line 3: special calls overlap"));
}

void TestScriptRewrite::generatedPrefix_data()
{
    QTest::addColumn<QString>("longest");
    QTest::addColumn<QStringList>("sceneNames");
    QTest::addColumn<QString>("prefix");
    // The prefix is q, then the longer of the script's word and the scene names, then an
    // underscore; here distance beats box.
    QTest::newRow("script word") << QStringLiteral("distance") << QStringList{"box"}
                                 << QStringLiteral("qdistance_");
    QTest::newRow("starts with __")
        << QStringLiteral("__private") << QStringList() << QStringLiteral("q__private_");
    // upper_arm, nine characters long, beats dist.
    QTest::newRow("longer scene name") << QStringLiteral("dist") << QStringList{"box", "upper_arm"}
                                       << QStringLiteral("qupper_arm_");
    // Each non-ASCII letter, here ö and ß, becomes an underscore.
    QTest::newRow("non-ASCII word")
        << QStringLiteral("größe") << QStringList() << QStringLiteral("qgr__e_");
    // With no word at all, the prefix is just q_.
    QTest::newRow("nothing") << QString() << QStringList() << QStringLiteral("q_");
}

void TestScriptRewrite::generatedPrefix()
{
    QFETCH(QString, longest);
    QFETCH(QStringList, sceneNames);
    QFETCH(QString, prefix);
    QCOMPARE(ScriptRewriter::generatedPrefix(longest, sceneNames), prefix);
}

QTEST_MAIN(TestScriptRewrite)
#include "tst_scriptrewrite.moc"
