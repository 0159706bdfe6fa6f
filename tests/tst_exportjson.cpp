/*
 * Pins down the exact text that JsonTextWriter produces. Each data row pairs a script of writer
 * calls with the expected string. layout runs that script on a fresh writer and compares
 * writer.text() with it. Together the rows fix the layout: tab indentation, one member per line,
 * empty containers closed where they open, inline arrays kept on one line, and the number forms of
 * floats, doubles and pairs.
 */
#include "export/jsontextwriter.h"

#include <QtTest>

#include <functional>

using WriterScript = std::function<void(JsonTextWriter &)>;
// Registering the std::function type lets QTest keep it in a data column; addColumn and QFETCH
// both need this.
Q_DECLARE_METATYPE(WriterScript)

class TestExportJson : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
};

void TestExportJson::layout_data()
{
    QTest::addColumn<WriterScript>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty root") << WriterScript([](JsonTextWriter &w) {
        w.beginObject();
        w.end();
    }) << QStringLiteral("{}");

    // An empty array or object opens and closes on its key's line, and a comma still follows it
    // when a sibling comes next, as after envmeta.
    QTest::newRow("empty containers close on their key's line")
        << WriterScript([](JsonTextWriter &w) {
               w.beginObject();
               w.beginArray(QStringLiteral("obs"));
               w.end();
               w.beginObject(QStringLiteral("envmeta"));
               w.beginArray(QStringLiteral("act_bounds"));
               w.end();
               w.end();
               w.writeValue(QStringLiteral("num_actions"), QVariant::fromValue<quint64>(0));
               w.beginArray(QStringLiteral("joints"));
               w.end();
               w.end();
           })
        << QStringLiteral("{\n\t\"obs\": [],\n\t\"envmeta\": {\n\t\t\"act_bounds\": []\n\t},\n"
                          "\t\"num_actions\": 0,\n\t\"joints\": []\n}");

    // Each level adds one tab. A keyless writePair inside the array gets its own line "[0, -0.5]",
    // and a keyless beginArray inside an array starts a nested multi-line array.
    QTest::newRow("nesting")
        << WriterScript([](JsonTextWriter &w) {
               w.beginObject();
               w.beginArray(QStringLiteral("bodies"));
               w.beginObject();
               w.beginObject(QStringLiteral("meta"));
               w.writeValue(QStringLiteral("shape"), 0);
               w.writeString(QStringLiteral("name"), QStringLiteral("body_1"));
               w.end();
               w.end();
               w.beginArray();
               w.writePair(0.0, -0.5);
               w.end();
               w.end();
               w.end();
           })
        << QStringLiteral("{\n\t\"bodies\": [\n\t\t{\n\t\t\t\"meta\": {\n\t\t\t\t\"shape\": 0,\n"
                          "\t\t\t\t\"name\": \"body_1\"\n\t\t\t}\n\t\t},\n\t\t[\n\t\t\t[0, -0.5]\n"
                          "\t\t]\n\t]\n}");

    // beginInlineArray keeps everything up to its end on one line, joined by ", ", even inside a
    // multi-line array. The floats 0.0f and -10.0f are expected as 0 and -10.
    QTest::newRow("inline arrays")
        << WriterScript([](JsonTextWriter &w) {
               w.beginObject();
               w.beginArray(QStringLiteral("obs"));
               w.beginInlineArray();
               w.writePair(-62.5, -62.5);
               w.writePair(62.5, 62.5);
               w.end();
               w.beginInlineArray();
               w.end();
               w.end();
               w.beginInlineArray(QStringLiteral("gravity"));
               w.writeValue(0.0f);
               w.writeValue(-10.0f);
               w.end();
               w.end();
           })
        << QStringLiteral("{\n\t\"obs\": [\n\t\t[[-62.5, -62.5], [62.5, 62.5]],\n\t\t[]\n\t],\n"
                          "\t\"gravity\": [0, -10]\n}");

    // Floats are expected at float precision (0.33333334 for 1/3) and doubles at full double
    // precision. writePair is expected to give six significant digits instead (0.333333,
    // 1.23457e+06).
    QTest::newRow("value texts")
        << WriterScript([](JsonTextWriter &w) {
               w.beginInlineArray();
               w.writeValue(1.0f / 3.0f);
               w.writeValue(1.0 / 3.0);
               w.writeValue(0.3f);
               w.writeValue(1e-5f);
               w.writeValue(-3.141592653589793);
               w.writeValue(true);
               w.writeValue(false);
               w.writeValue(30);
               w.writeValue(QVariant::fromValue<quint64>(3));
               w.writePair(1.0 / 3.0, 1e-5);
               w.writePair(QStringLiteral("big"), 1234567.0, -0.1);
               w.end();
           })
        << QStringLiteral("[0.33333334, 0.3333333333333333, 0.3, 1e-05, -3.141592653589793, true, "
                          "false, 30, 3, [0.333333, 1e-05], \"big\": [1.23457e+06, -0.1]]");
}

void TestExportJson::layout()
{
    QFETCH(WriterScript, script);
    QFETCH(QString, expected);
    // A new writer for each row keeps state from leaking between rows.
    JsonTextWriter writer;
    script(writer);
    QCOMPARE(writer.text(), expected);
}

QTEST_MAIN(TestExportJson)
#include "tst_exportjson.moc"
