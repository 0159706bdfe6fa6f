/*
 * Turns a scene description and an optional merged user script into the Python texts of an
 * environment package by filling placeholders in template resources. buildEnvironmentModule fills
 * the scene's placeholders after randomisedModule has filled or deleted the randomisation hooks;
 * scriptReplacements then fills the script's. buildExportModules adds the packaged script path,
 * the demonstration block and the top-level module. Each stage works on the text left by the one
 * before, so the order of the passes decides which placeholders get filled.
 */
#include "export/codegen.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QStringList kPythonKeywords = {
    QStringLiteral("False"),  QStringLiteral("None"),     QStringLiteral("True"),
    QStringLiteral("and"),    QStringLiteral("as"),       QStringLiteral("assert"),
    QStringLiteral("async"),  QStringLiteral("await"),    QStringLiteral("break"),
    QStringLiteral("class"),  QStringLiteral("continue"), QStringLiteral("def"),
    QStringLiteral("del"),    QStringLiteral("elif"),     QStringLiteral("else"),
    QStringLiteral("except"), QStringLiteral("finally"),  QStringLiteral("for"),
    QStringLiteral("from"),   QStringLiteral("global"),   QStringLiteral("if"),
    QStringLiteral("import"), QStringLiteral("in"),       QStringLiteral("is"),
    QStringLiteral("lambda"), QStringLiteral("nonlocal"), QStringLiteral("not"),
    QStringLiteral("or"),     QStringLiteral("pass"),     QStringLiteral("raise"),
    QStringLiteral("return"), QStringLiteral("try"),      QStringLiteral("while"),
    QStringLiteral("with"),   QStringLiteral("yield"),
};

// The names the top-level module of a package binds or calls besides the environment class
// (toplevel*.py with makeenv.py); a class of the same name would replace them.
const QStringList kTopLevelNames = {
    QStringLiteral("TimeLimit"),  QStringLiteral("make_env"), QStringLiteral("dict"),
    QStringLiteral("isinstance"), QStringLiteral("bool"),     QStringLiteral("int"),
    QStringLiteral("ValueError"),
};

// The environment class's base classes are named after it: CartPoleEnv derives from
// CartPoleFlatEnv, CartPole from CartPoleFlatEnv as well.
QString baseClassPrefix(const QString &className)
{
    // Example: CartPoleEnv gives CartPole; a name that is exactly Env, or lacks the suffix, is
    // kept whole.
    const QLatin1String env("Env");
    return className.endsWith(env) && className.size() > env.size() ? className.chopped(env.size())
                                                                    : className;
}

QString readResource(const QString &path)
{
    // A missing or unreadable resource yields an empty string, which buildEnvironmentModule treats
    // as failure and other callers substitute as is.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// JSON's true and false become Python's True and False; quoted text (object names) is left
// alone, so a body called trueBody keeps its name.
QString toPythonLiteral(const QString &json)
{
    QString result;
    result.reserve(json.size());
    bool quoted = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json.at(i);
        // Outside quotes, true and false are rewritten and the index skips the rest of the word;
        // e.g. {"a":true} becomes {"a":True}.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && (c == QLatin1Char('t') || c == QLatin1Char('f'))) {
            const bool isTrue = json.mid(i, 4) == QLatin1String("true");
            const bool isFalse = json.mid(i, 5) == QLatin1String("false");
            if (isTrue || isFalse) {
                result += isTrue ? QStringLiteral("True") : QStringLiteral("False");
                i += isTrue ? 3 : 4;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// The body of _pack_obs: the bindings of the last reset unpacked, then every value read and
// packed into self.obs in one call.
QString packObsCode(const SceneDescription &d)
{
    // Without observed values the body is a bare pass, which keeps the generated method valid
    // Python.
    if (d.observedLocals.isEmpty())
        return QStringLiteral("pass");
    return QStringLiteral("(\n            %1\n        ) = self._observed\n"
                          "        self._obs_struct.pack_into(\n            self.obs, 0,\n         "
                          "   %2\n        )")
        .arg(joinLines(d.observedLocals, 3), joinLines(d.observedValues, 3));
}

// The body of apply_action before the world steps: the action values as Python floats, the
// bindings of the last reset unpacked, then one block per action.
QString applyActionsCode(const SceneDescription &d)
{
    if (d.actionCode.isEmpty())
        return QStringLiteral("pass");
    // A numpy array is converted with tolist(); any other sequence is converted element by element
    // to floats.
    return QStringLiteral("a = action.tolist() if isinstance(action, np.ndarray) else [float(v) "
                          "for v in action]\n"
                          "        (\n            %1\n        ) = self._actuated\n        %2")
        .arg(joinLines(d.actuatedLocals, 3), joinLines(d.actionCode, 2));
}

// The body of _pack_state: the state before a step, packed into the record after its type byte.
QString packStateCode(const SceneDescription &d)
{
    if (d.recordedLocals.isEmpty())
        return QStringLiteral("pass");
    // Each anchor line is followed by a newline and the eight-space body indent, so the pack call
    // starts on a fresh line.
    QString anchors;
    for (const QString &line : d.recordedAnchors)
        anchors += line + QStringLiteral("\n        ");
    // The record's first byte holds its type, so the state values are packed from offset 1.
    return QStringLiteral(
               "(\n            %1\n        ) = self._recorded\n        %2"
               "self._state_struct.pack_into(\n            record, 1,\n            %3\n        )")
        .arg(joinLines(d.recordedLocals, 3), anchors, joinLines(d.recordedValues, 3));
}

// The lines (from 1) that the rewrite changed, as a Python frozenset.
QString editedLines(const ScriptMerge &merge)
{
    const QStringList written = merge.original.split(QLatin1Char('\n'));
    const QStringList rewritten = merge.script.split(QLatin1Char('\n'));
    QStringList numbers;
    // Compares line by line by index, so an inserted line marks every later line as changed, and
    // lines dropped from the end are not listed. Example: original "a\nb" and rewrite "a\nc\nd"
    // give frozenset({2, 3}).
    for (qsizetype i = 0; i < rewritten.size(); ++i) {
        if (i >= written.size() || written.at(i) != rewritten.at(i))
            numbers.append(QString::number(i + 1));
    }
    // No changed lines gives frozenset({}), which in Python is an empty frozenset.
    return QStringLiteral("frozenset({%1})").arg(numbers.join(QStringLiteral(", ")));
}

// The module with the drawing of the scene's randomised quantities at every reset, or, for a
// scene without any, with its hooks taken out whole, lines and all, so that it reads as it did
// before there were ranges.
QString randomisedModule(QString text, const SceneDescription &d)
{
    const QString indent(8, QLatin1Char(' '));
    // The placeholder line is matched with its indent and newline, so removing it leaves no blank
    // line; RANDOMISER sits at column zero and is matched unindented.
    const auto line = [&indent](const char *placeholder, bool indented = true) {
        return (indented ? indent : QString()) + QLatin1String(placeholder) + QLatin1Char('\n');
    };
    if (!d.randomised) {
        // Non-randomised scenes lose the four hook lines, and the log and reset-return lines stay
        // untouched.
        return applyReplacements(text, {{line("'<RANDOMISER>'", false), QString()},
                                        {line("'<RANDOMISED_SPACE>'"), QString()},
                                        {line("'<RANDOMISED_STRUCT>'"), QString()},
                                        {line("'<RANDOMISE>'"), QString()}});
    }
    // Randomised scenes also extend the initial log record with the drawn values and return them
    // in reset's info dict, both found by the exact text of those template lines.
    return applyReplacements(
        text,
        {
            {line("'<RANDOMISER>'", false), readResource(QStringLiteral(":/randomiser.py"))},
            {line("'<RANDOMISED_SPACE>'"),
             indent
                 + QStringLiteral(
                     "_Randomiser(self._scene[\"randomised\"]).attach(self, obs_bounds)\n")},
            {line("'<RANDOMISED_STRUCT>'"),
             indent
                 + QStringLiteral(
                     "self._obs_struct = struct.Struct(\"=%df\" % self.n_scene_obs)\n")},
            // Drawn before the user's reset, which may read them and override what they set.
            {line("'<RANDOMISE>'"),
             indent
                 + QStringLiteral(
                     "self.randomised = self.ue.randomised = self._randomiser.draw(self)\n")},
            {QStringLiteral("self._log(self._init_data(), 0)"),
             QStringLiteral(
                 "self._log(self._init_data() + self._randomiser.values(self.randomised), 0)")},
            {QStringLiteral("return self._observation(observation), {}\n"),
             QStringLiteral("return self._observation(observation), {\"randomised\": "
                            "dict(self.randomised)}\n")},
        });
}

} // namespace

bool isPythonName(const QString &name)
{
    // Static so the pattern is compiled once. \A and \z anchor the whole string, so "2x" and "a-b"
    // fail, and "class" fails as a keyword.
    static const QRegularExpression identifier(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
    return identifier.match(name).hasMatch() && !kPythonKeywords.contains(name);
}

bool isPackageClassName(const QString &name)
{
    // The isLetter check excludes names starting with an underscore, which isPythonName allows.
    return isPythonName(name) && name.at(0).isLetter() && !kTopLevelNames.contains(name);
}

QStringList topLevelNames()
{
    return kTopLevelNames;
}

QString joinLines(const QStringList &lines, int level)
{
    // Example: level 2 joins with a newline and eight spaces; the first item gets no indent, since
    // the template supplies it.
    return lines.join(QLatin1Char('\n') + QString(level * 4, QLatin1Char(' ')));
}

QString applyReplacements(QString text, const Replacements &replacements)
{
    // Each pair works on the text left by the previous ones, so a replacement that contains a
    // later placeholder gets filled too.
    for (const auto &[placeholder, replacement] : replacements)
        text.replace(placeholder, replacement);
    return text;
}

QString buildEnvironmentModule(const SceneDescription &d, const QString &fileName,
                               const QString &className, bool inlineScene)
{
    const QString text = readResource(QStringLiteral(":/baseenv.py"));
    if (text.isEmpty())
        return {};

    QString pathText;
    QString sceneText;
    if (inlineScene) {
        // Inline: the scene JSON becomes a Python dict literal assigned directly, with no file
        // path.
        sceneText = QStringLiteral("self._scene = ") + toPythonLiteral(d.json);
    } else {
        pathText = QStringLiteral(", path=\"'<FILENAME>'.json\"");
        // The file name is filled here because '<PATH>' is replaced after '<FILENAME>' in the list
        // below, and its text would otherwise keep that placeholder.
        pathText.replace(QStringLiteral("'<FILENAME>'"), fileName);
        // Otherwise the scene is loaded at run time from assets/<path>, under the directory above
        // the module's own; the trailing indent lines up the template's next statement.
        sceneText = QStringLiteral(
            "root_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))\n"
            "        json_path = os.path.join(root_dir, \"assets\", path)\n"
            "        with open(json_path, 'r') as f:\n"
            "            self._scene = json.load(f)\n"
            "        ");
    }

    return applyReplacements(randomisedModule(text, d),
                             {
                                 {QStringLiteral("'<FILENAME>'"), fileName},
                                 {QStringLiteral("'<CLSNAME>'"), className},
                                 {QStringLiteral("'<RECORD_STREAM>'"),
                                  inlineScene ? QStringLiteral("True") : QStringLiteral("False")},
                                 {QStringLiteral("'<PATH>'"), pathText},
                                 {QStringLiteral("'<SCENE>'"), sceneText},
                                 {QStringLiteral("'<OBJECTS>'"), joinLines(d.declarations, 2)},
                                 {QStringLiteral("'<ACTUATED>'"), joinLines(d.actuatedBindings, 3)},
                                 {QStringLiteral("'<APPLY_ACTIONS>'"), applyActionsCode(d)},
                                 {QStringLiteral("'<RECORDED>'"), joinLines(d.recordedBindings, 3)},
                                 {QStringLiteral("'<PACK_STATE>'"), packStateCode(d)},
                                 {QStringLiteral("'<OBSERVED>'"), joinLines(d.observedBindings, 3)},
                                 {QStringLiteral("'<PACK_OBS>'"), packObsCode(d)},
                             });
}

QString pythonString(const QString &text)
{
    // Backslash and single quote are escaped. Control characters and DEL become \xNN (a newline
    // becomes \x0a), so the literal stays on one line; other characters, non-ASCII included, are
    // copied unchanged.
    QString s = QStringLiteral("'");
    s.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            s += QLatin1Char('\\');
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            s += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            s += c;
    }
    s += QLatin1Char('\'');
    return s;
}

Replacements scriptReplacements(const ScriptMerge &merge)
{
    // Each reward name is quoted for Python, so the default merge renders as ['default'].
    QStringList names;
    for (const QString &name : merge.rewardNames)
        names.append(pythonString(name));
    return {
        {QStringLiteral("'<USER_FILE>'"), pythonString(merge.sourcePath)},
        {QStringLiteral("'<GEN>'"), merge.prefix},
        {QStringLiteral("'<COUNT_CONTACTS>'"),
         merge.countContacts ? QStringLiteral("True") : QStringLiteral("False")},
        {QStringLiteral("'<REWARD_NAMES>'"),
         QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']')},
        {QStringLiteral("'<USER_ENVNAME>'"), merge.envName},
        {QStringLiteral("'<USER_OBS_SPACE>'"), merge.prefix + QStringLiteral("obs_space")},
        {QStringLiteral("'<USER_ACT_SPACE>'"), merge.prefix + QStringLiteral("act_space")},
        {QStringLiteral("'<USER_EDITED>'"), editedLines(merge)},
        {QStringLiteral("'<USER_SOURCE>'"), pythonString(merge.script)},
    };
}

QString packagedScriptName(const ScriptMerge &merge, const QString &fileName)
{
    const QString name = QFileInfo(merge.sourcePath).fileName();
    // Example: a scene file named cart with a script also called cart.json gives script_cart.json,
    // so the copy does not overwrite the scene JSON in assets.
    return name == fileName + QStringLiteral(".json") ? QStringLiteral("script_") + name : name;
}

ScriptMerge defaultScriptMerge()
{
    const QString script = QStringLiteral("class UserEnv(BaseEnv): pass");
    // Aggregate order is prefix, envName, rewardNames, countContacts, script, sourcePath,
    // original. The original equals the script, so editedLines reports no changed lines.
    return {QStringLiteral("q_"),
            QStringLiteral("UserEnv"),
            {QStringLiteral("default")},
            false,
            script,
            QStringLiteral("<no script>"),
            script};
}

Replacements defaultScriptReplacements()
{
    return scriptReplacements(defaultScriptMerge());
}

QString buildTrainingModule(Scene *scene)
{
    return buildEnvironmentModule(describeScene(scene), QStringLiteral("dummy"),
                                  QStringLiteral("Dummy"), true);
}

PackageTexts buildExportModules(const SceneDescription &d, const QString &fileName,
                                const QString &className, const ScriptMerge &merge)
{
    // Example: className CartPoleEnv fills '<CLSNAME>' with CartPole and '<ENVCLASS>' with
    // CartPoleEnv.
    const QString prefix = baseClassPrefix(className);
    const Replacements names = {{QStringLiteral("'<FILENAME>'"), fileName},
                                {QStringLiteral("'<CLSNAME>'"), prefix},
                                {QStringLiteral("'<ENVCLASS>'"), className}};
    QString module = buildEnvironmentModule(d, fileName, prefix, false);
    // With a script the environment is complete; the top level must not replace its step.
    const bool scripted = merge.script != defaultScriptMerge().script;
    // The package carries the user's script as written, and its tracebacks name that copy, which
    // travels with the package where the user's own file does not.
    const QString scriptName = scripted ? packagedScriptName(merge, fileName) : QString();
    if (scripted) {
        // The packaged-path expression replaces '<USER_FILE>' before scriptReplacements runs, so
        // that pass finds nothing left to replace there. Unscripted packages get pythonString of
        // merge.sourcePath instead.
        module.replace(QStringLiteral("'<USER_FILE>'"),
                       QStringLiteral("os.path.join(os.path.dirname(os.path.dirname(os.path."
                                      "abspath(__file__))), \"assets\", %1)")
                           .arg(pythonString(scriptName)));
    }
    module = applyReplacements(module, scriptReplacements(merge));
    module += readResource(QStringLiteral(":/envdemo.py"));
    // Only '<CLSNAME>' is filled in this pass, over the whole module, which now includes the
    // appended demonstration block.
    module = applyReplacements(module, {names.at(1)});
    QString topLevel = readResource(scripted ? QStringLiteral(":/toplevelscripted.py")
                                             : QStringLiteral(":/toplevelenv.py"));
    // The make_env helper is spliced into the top-level template before the names are filled, so
    // its own placeholders get filled too.
    topLevel.replace(QLatin1String("'<MAKE_ENV>'"), readResource(QStringLiteral(":/makeenv.py")));
    // Only a scripted package carries the original script text; otherwise both the script name and
    // the text are empty.
    return {d.json, module, applyReplacements(topLevel, names), scriptName,
            scripted ? merge.original : QString()};
}

PackageTexts buildExportModules(Scene *scene, const QString &fileName, const QString &className,
                                const ScriptMerge &merge)
{
    return buildExportModules(describeScene(scene), fileName, className, merge);
}
