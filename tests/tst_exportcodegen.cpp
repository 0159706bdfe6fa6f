/*
 * Checks the text the code generator produces: small helpers (line joining, JSON-to-Python
 * literals, default script replacements) against fixed expectations, and the example scene's
 * training and export modules against golden copies on disk. placeholdersIn and
 * kScriptPlaceholders decide which quoted '<NAME>' tokens a module may still hold: the training
 * module exactly the script's, the export modules none. compileError writes a module to a
 * temporary directory and byte-compiles it with the venv's Python through exportpython::run.
 * goldenMismatch either compares line by line or, with the update switch set, rewrites the golden
 * file, so every golden check passes on such a run.
 */
#include "export/codegen.h"
#include "tst_exportpython.h"
#include "tst_exportscenes.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace exportscenes;

namespace {

// Placeholders that only the script merge fills.
const QStringList kScriptPlaceholders = {
    "'<USER_FILE>'",      "'<GEN>'",          "'<COUNT_CONTACTS>'",
    "'<REWARD_NAMES>'",   "'<USER_ENVNAME>'", "'<USER_OBS_SPACE>'",
    "'<USER_ACT_SPACE>'", "'<USER_EDITED>'",  "'<USER_SOURCE>'",
};

// Each distinct token is kept once, in the order first seen, so a placeholder written in several
// places counts once; tokens with digits or lower-case letters don't match.
QStringList placeholdersIn(const QString &text)
{
    // The pattern includes the single quotes, so only a placeholder standing as a Python string
    // literal is found.
    static const QRegularExpression token(QStringLiteral("'<[A-Z_]+>'"));
    QStringList found;
    for (const QRegularExpressionMatch &m : token.globalMatch(text))
        if (!found.contains(m.captured()))
            found.append(m.captured());
    return found;
}

// py_compile in the venv; returns the error text, empty when the module compiles.
QString compileError(const QString &source)
{
    // The directory and its module are removed when the function returns, after the compile has
    // run.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("module.py"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write");
    file.write(source.toUtf8());
    file.close();
    const exportpython::Run run = exportpython::run({"-m", "py_compile", path});
    // Only a zero exit counts as compiling; otherwise the interpreter's standard error becomes the
    // message the test prints.
    return run.exitCode == 0 ? QString() : QString::fromUtf8(run.err);
}

// The generated text against the reviewed copy in tests/data/golden/; with QORV_UPDATE_GOLDEN=1
// in the environment the copy is rewritten instead (review the diff before committing it).
// Returns what differs, empty when nothing does.
QString goldenMismatch(const QString &name, const QString &text)
{
    const QString path = QStringLiteral(QORV_SOURCE_DIR "/tests/data/golden/") + name;
    QFile file(path);
    // In update mode the function returns empty after writing, so the comparison is skipped; only
    // a failed open or write is reported.
    if (qEnvironmentVariableIntValue("QORV_UPDATE_GOLDEN") == 1) {
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return QStringLiteral("cannot write ") + path;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + path;
    const QStringList want = QString::fromUtf8(file.readAll()).split(u'\n');
    const QStringList got = text.split(u'\n');
    // Stops at the first differing line and reports it counted from 1.
    for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
        const QString w = want.value(i, QStringLiteral("<end>"));
        const QString g = got.value(i, QStringLiteral("<end>"));
        if (w != g)
            return QStringLiteral("%1 line %2:\n  golden:    %3\n  generated: %4")
                .arg(name)
                .arg(i + 1)
                .arg(w, g);
    }
    return {};
}

} // namespace

class TestExportCodegen : public QObject
{
    Q_OBJECT

private slots:
    void joinLines_data();
    void joinLines();
    void trainingVariant();
    void exportVariant();
    void inlineSceneLiteral();
    void defaultReplacements();
    void compiles_data();
    void compiles();
};

void TestExportCodegen::joinLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QStringList() << 2 << QString();
    QTest::newRow("one item") << QStringList{"a,"} << 3 << QStringLiteral("a,");
    // At level 3 each line after the first is indented by 12 spaces; the first line gets no indent
    // and no trailing newline is added.
    QTest::newRow("three items") << QStringList{"a,", "b,", "c,"} << 3
                                 << QStringLiteral("a,\n            b,\n            c,");
}

void TestExportCodegen::joinLines()
{
    QFETCH(QStringList, lines);
    QFETCH(int, level);
    QFETCH(QString, expected);
    QCOMPARE(::joinLines(lines, level), expected);
}

void TestExportCodegen::trainingVariant()
{
    Scene scene;
    buildExampleScene(scene);
    const QString module = buildTrainingModule(&scene);

    const QString mismatch = goldenMismatch(QStringLiteral("training_module.py.golden"), module);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Standard output is the record stream's before any third-party module can print on import.
    const qsizetype takeover = module.indexOf(QLatin1String("_records = _open_record_stream()"));
    // indexOf must be above 0: the takeover line exists, and each import checked below must be
    // found after it.
    QVERIFY(takeover > 0);
    for (const char *import : {"import gymnasium", "import numpy", "from Box2D"})
        QVERIFY2(module.indexOf(QLatin1String(import)) > takeover, import);
    // '<CLSNAME>' stood in several places; every one is gone, and only the script's remain.
    QStringList left = placeholdersIn(module);
    QStringList expected = kScriptPlaceholders;
    // Both lists are sorted, so the comparison checks which placeholders remain, not their order.
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
}

void TestExportCodegen::exportVariant()
{
    Scene scene;
    buildExampleScene(scene);
    const PackageTexts texts =
        buildExportModules(&scene, QStringLiteral("my_env"), QStringLiteral("MyEnv"));

    // The package's JSON is exactly what describeScene gives for the same scene.
    QCOMPARE(texts.json, describeScene(&scene).json);
    for (const auto &[name, text] :
         {std::pair{"export_module.py.golden", &texts.environmentModule},
          std::pair{"export_top_module.py.golden", &texts.topLevelModule}}) {
        const QString mismatch = goldenMismatch(QLatin1String(name), *text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(placeholdersIn(*text).isEmpty());
    }
}

void TestExportCodegen::inlineSceneLiteral()
{
    SceneDescription d;
    // The words true and false inside string values must stay as they are; only bare JSON booleans
    // may become Python True and False.
    d.json = QStringLiteral(
        "{\n\t\"name\": \"trueBody\",\n\t\"other\": \"falsey\",\n\t\"doSleep\": true,\n"
        "\t\"subStep\": false\n}");
    const QString module =
        buildEnvironmentModule(d, QStringLiteral("dummy"), QStringLiteral("Dummy"), true);
    QVERIFY(module.contains(
        QLatin1String("self._scene = {\n\t\"name\": \"trueBody\",\n\t\"other\": \"falsey\",\n"
                      "\t\"doSleep\": True,\n\t\"subStep\": False\n}")));
}

void TestExportCodegen::defaultReplacements()
{
    const Replacements defaults = defaultScriptReplacements();
    QStringList placeholders;
    for (const auto &pair : defaults)
        placeholders.append(pair.first);
    // Unlike trainingVariant, this compares in order: the defaults come in the same order as
    // kScriptPlaceholders.
    QCOMPARE(placeholders, kScriptPlaceholders);
    // Since the order matches, the last pair is the one for '<USER_SOURCE>'.
    QCOMPARE(defaults.last().second, QStringLiteral("'class UserEnv(BaseEnv): pass'"));
}

void TestExportCodegen::compiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("example") << 0;
    QTest::newRow("no observations") << 1;
    QTest::newRow("empty scene") << 2;
}

void TestExportCodegen::compiles()
{
    QFETCH(int, kind);
    // Kind 2 leaves the scene with no bodies at all.
    Scene scene;
    if (kind == 0) {
        buildExampleScene(scene);
    } else if (kind == 1) {
        RectShape *box = addRect(scene, QStringLiteral("box"), 0.0, 0.0, 1.0, 1.0);
        setFlags(box, kBodyObservations, false);
        box->setProperty("actForceX", true);
    }
    const QString training =
        applyReplacements(buildTrainingModule(&scene), defaultScriptReplacements());
    QString error = compileError(training);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const PackageTexts texts =
        buildExportModules(&scene, QStringLiteral("env"), QStringLiteral("Env"));
    error = compileError(texts.environmentModule);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = compileError(texts.topLevelModule);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_MAIN(TestExportCodegen)
#include "tst_exportcodegen.moc"
