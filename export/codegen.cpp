#include "export/codegen.h"

#include <QFile>

namespace {

const QString kUserSpace =
    QStringLiteral("gym.spaces.Box(low=np.array([]), high=np.array([]), shape=(0,), dtype=np.float32)");

// Lets the exported environment module run on its own.
const char *const kDemonstration = R"(

if __name__ == "__main__":
    env = '<CLSNAME>'BaseEnv(render_mode="human")
    env.reset()
    running = True
    while running:
        action = env.action_space.sample()
        obs, reward, terminated, truncated, info = env.step(action)
        env.render()
        if terminated:
            running = False
)";

// The package's entry point: a flat environment the user extends with rewards and spaces.
const char *const kTopLevelModule = R"("""'<CLSNAME>'Env, exported from Qorv: add rewards, termination and spaces here."""

from .base.'<FILENAME>' import '<CLSNAME>'BaseEnv, '<CLSNAME>'FlatEnv


class '<CLSNAME>'Env('<CLSNAME>'FlatEnv):
    def __init__(self, render_mode=None):
        super().__init__(render_mode=render_mode)
        self.add_observation_space(low=[], high=[])
        self.add_action_space(low=[], high=[])

    def get_obs(self):
        obs = self.default_obs()
        return obs

    def reset(self, *, seed = None, options = None):
        super().reset(seed=seed, options=options)
        return self.get_obs(), {}

    def step(self, action):
        self.apply_action(action)
        obs = self.get_obs()
        reward = 0.0
        terminated = False
        truncated = False
        info = {}
        return obs, reward, terminated, truncated, info


if __name__ == "__main__":
    env = '<CLSNAME>'Env(render_mode="human")
    obs, info = env.reset()
    running = True
    while running:
        action = env.action_space.sample()
        obs, reward, terminated, truncated, info = env.step(action)
        env.render()
        if terminated:
            running = False
)";

QString readTemplate()
{
    QFile file(QStringLiteral(":/baseenv.py"));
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

} // namespace

QString joinLines(const QStringList &lines, int level)
{
    return lines.join(QLatin1Char('\n') + QString(level * 4, QLatin1Char(' ')));
}

QString applyReplacements(QString text, const Replacements &replacements)
{
    for (const auto &[placeholder, replacement] : replacements)
        text.replace(placeholder, replacement);
    return text;
}

QString buildEnvironmentModule(const SceneDescription &d, const QString &fileName,
                               const QString &className, bool inlineScene)
{
    const QString text = readTemplate();
    if (text.isEmpty())
        return {};

    QString pathText;
    QString sceneText;
    if (inlineScene) {
        sceneText = QStringLiteral("self._scene = ") + toPythonLiteral(d.json);
    } else {
        pathText = QStringLiteral(", path=\"'<FILENAME>'.json\"");
        pathText.replace(QStringLiteral("'<FILENAME>'"), fileName);
        sceneText = QStringLiteral(
            "root_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))\n"
            "        json_path = os.path.join(root_dir, \"assets\", path)\n"
            "        with open(json_path, 'r') as f:\n"
            "            self._scene = json.load(f)\n"
            "        ");
    }

    return applyReplacements(text, {
        {QStringLiteral("'<FILENAME>'"), fileName},
        {QStringLiteral("'<CLSNAME>'"), className},
        {QStringLiteral("'<RECORD_STREAM>'"), inlineScene ? QStringLiteral("True") : QStringLiteral("False")},
        {QStringLiteral("'<PATH>'"), pathText},
        {QStringLiteral("'<SCENE>'"), sceneText},
        {QStringLiteral("'<OBJECTS>'"), joinLines(d.declarations, 2)},
        {QStringLiteral("'<ACT_OBJS>'"), joinLines(d.actionObjects, 3)},
        {QStringLiteral("'<ACT_FUNCS>'"), joinLines(d.actionFunctions, 3)},
        {QStringLiteral("'<OBS>'"), joinLines(d.tupleObsLines, 2)},
        {QStringLiteral("'<OBS_FLAT>'"), joinLines(d.flatObsLines, 2)},
    });
}

Replacements defaultScriptReplacements()
{
    return {
        {QStringLiteral("'<CONTACT>'"), QString()},
        {QStringLiteral("'<ATTACH_CONTACT>'"), QString()},
        {QStringLiteral("'<INIT_UE>'"),
         QStringLiteral("self.ue.user_obs_space = %1\n        self.ue.user_act_space = %1").arg(kUserSpace)},
        {QStringLiteral("'<RESET>'"), QString()},
        {QStringLiteral("'<STEP>'"), QString()},
        {QStringLiteral("'<USER_ENVNAME>'"), QStringLiteral("UserEnv")},
        {QStringLiteral("'<USER_OBS_SPACE>'"), QStringLiteral("user_obs_space")},
        {QStringLiteral("'<USER_ACT_SPACE>'"), QStringLiteral("user_act_space")},
        {QStringLiteral("'<USER_SCRIPT>'"), QStringLiteral("class UserEnv(BaseEnv): pass")},
    };
}

QString buildTrainingModule(Scene *scene)
{
    return buildEnvironmentModule(describeScene(scene), QStringLiteral("dummy"),
                                  QStringLiteral("Dummy"), true);
}

PackageTexts buildExportModules(const SceneDescription &d, const QString &fileName,
                                const QString &className)
{
    const Replacements names = {{QStringLiteral("'<FILENAME>'"), fileName},
                                {QStringLiteral("'<CLSNAME>'"), className}};
    QString module = buildEnvironmentModule(d, fileName, className, false);
    module = applyReplacements(module, defaultScriptReplacements());
    module += QString::fromUtf8(kDemonstration);
    module = applyReplacements(module, {names.last()});
    return {d.json, module, applyReplacements(QString::fromUtf8(kTopLevelModule), names)};
}

PackageTexts buildExportModules(Scene *scene, const QString &fileName, const QString &className)
{
    return buildExportModules(describeScene(scene), fileName, className);
}
