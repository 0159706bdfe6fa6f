#pragma once

#include "export/scenedescription.h"

#include <QList>
#include <QString>

#include <utility>

class Scene;

using Replacements = QList<std::pair<QString, QString>>;

// The texts of an exported package; with a script, the copy of the user's script too (empty
// name without one).
struct PackageTexts
{
    QString json;
    QString environmentModule;
    QString topLevelModule;
    QString scriptName;
    QString scriptText;
};

// A Python identifier that is no keyword, as module names must be.
bool isPythonName(const QString &name);
// A name the environment class of a package can have: a Python name starting with a letter that
// the top-level module does not use for anything else (topLevelNames()).
bool isPackageClassName(const QString &name);
QStringList topLevelNames();

// The items joined by a line break followed by `level` times four spaces.
QString joinLines(const QStringList &lines, int level);

// Replaces every occurrence of each placeholder, in list order.
QString applyReplacements(QString text, const Replacements &replacements);

// The environment template with the scene's placeholders filled; the script placeholders stay.
// An inline scene is embedded as a Python literal and its records go to standard output (the
// training variant); otherwise the module loads assets/<fileName>.json from the package root.
QString buildEnvironmentModule(const SceneDescription &d, const QString &fileName,
                               const QString &className, bool inlineScene);

// What a merged script gives the template: the prefix of the attribute names generated on the
// user's environment object, the user's class, the reward component names, whether collided()
// is used, the rewritten script, and the user's script file with its text as written, under
// whose name and lines the rewritten script is compiled.
struct ScriptMerge
{
    QString prefix;
    QString envName;
    QStringList rewardNames;
    bool countContacts = false;
    QString script;
    QString sourcePath;
    QString original;
};

// The script placeholders' texts; the script comes last, so that nothing in it is replaced. The
// script is compiled under merge.sourcePath (the training module's form).
Replacements scriptReplacements(const ScriptMerge &merge);

// The name of the copy of the user's script in an exported package's assets folder: the
// script's own file name, unless that is the scene's JSON file's name.
QString packagedScriptName(const ScriptMerge &merge, const QString &fileName);

// The merge of a scene without a script: a user environment that does nothing, with empty user
// spaces and one reward component.
ScriptMerge defaultScriptMerge();

// The script placeholders' texts of defaultScriptMerge().
Replacements defaultScriptReplacements();

// A Python string literal of the text.
QString pythonString(const QString &text);

// The training variant (classes DummyBaseEnv and DummyFlatEnv), script placeholders unfilled.
QString buildTrainingModule(Scene *scene);

// The scene JSON, the environment module with its demonstration block, the top-level module;
// the environment merges the given script (by default none). className is the top-level
// environment class's name; its base classes are <prefix>BaseEnv and <prefix>FlatEnv, the prefix
// being className without a trailing "Env".
PackageTexts buildExportModules(Scene *scene, const QString &fileName, const QString &className,
                                const ScriptMerge &merge = defaultScriptMerge());
PackageTexts buildExportModules(const SceneDescription &d, const QString &fileName,
                                const QString &className,
                                const ScriptMerge &merge = defaultScriptMerge());
