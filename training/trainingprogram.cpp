#include "training/trainingprogram.h"

#include "export/codegen.h"

#include <QFile>

#include <algorithm>

namespace trainingprogram {

namespace {

QString resourceText(const QString &name)
{
    QFile file(QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The built-in algorithms' training code; empty for an unknown key.
QString builtInTemplate(const QString &key)
{
    if (key != QLatin1String("ppo") && key != QLatin1String("sac"))
        return QString();
    return resourceText(QStringLiteral("train_%1.py").arg(key));
}

QString pythonPath(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("None") : pythonString(path);
}

QString pythonBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString seedText(qint64 seed)
{
    return seed < 0 ? QStringLiteral("None") : QString::number(seed);
}

} // namespace

QString builtInCode(const QString &key, const Options &given)
{
    QString code = builtInTemplate(key);
    if (code.isEmpty())
        return code;
    const Options options = resolved(key, given);
    // The rollout of all environments together stays near 2,048 steps, so that the updates per
    // step do not depend on how many there are; a budget below one rollout shrinks it to fit.
    const qint64 rollout = std::clamp<qint64>(options.steps, 64, 2048);
    const qint64 perEnvironment = std::max<qint64>(8, rollout / options.environments);
    const qint64 batch = std::min<qint64>(64, perEnvironment * options.environments);
    const QString folder = options.runFolder;
    const QString run =
        applyReplacements(resourceText(QStringLiteral("trainrun.py")),
                          {
                              {QStringLiteral("'<STEPS>'"), QString::number(options.steps)},
                              {QStringLiteral("'<MODEL_PATH>'"), pythonPath(options.modelPath)},
                              {QStringLiteral("'<RUN_FOLDER>'"), pythonPath(folder)},
                              {QStringLiteral("'<EVALUATION_INTERVAL>'"),
                               QString::number(std::max<qint64>(0, options.evaluationInterval))},
                              {QStringLiteral("'<EVALUATION_EPISODES>'"),
                               QString::number(std::max(1, options.evaluationEpisodes))},
                              {QStringLiteral("'<CHECKPOINT_INTERVAL>'"),
                               QString::number(std::max<qint64>(0, options.checkpointInterval))},
                              {QStringLiteral("'<RESUME>'"), pythonPath(options.resumeFrom)},
                          });
    const QString tensorboard =
        folder.isEmpty() ? QString() : folder + QStringLiteral("/tensorboard");
    return run + QLatin1Char('\n')
           + applyReplacements(code,
                               {
                                   {QStringLiteral("'<ROLLOUT>'"), QString::number(perEnvironment)},
                                   {QStringLiteral("'<BATCH>'"), QString::number(batch)},
                                   {QStringLiteral("'<SEED>'"), seedText(options.seed)},
                                   {QStringLiteral("'<TENSORBOARD>'"), pythonPath(tensorboard)},
                               });
}

QString compose(const QString &module, const QString &trainingCode, const Options &given,
                const QString &algorithm)
{
    const Options options = resolved(algorithm, given);
    const QString environments = applyReplacements(
        resourceText(QStringLiteral("trainenvs.py")),
        {
            {QStringLiteral("'<ENVIRONMENTS>'"), QString::number(options.environments)},
            {QStringLiteral("'<SUBPROCESSES>'"), pythonBool(options.subprocesses)},
            {QStringLiteral("'<THREADS>'"), QString::number(std::max(0, options.threads))},
            {QStringLiteral("'<SEED>'"), seedText(options.seed)},
            {QStringLiteral("'<ALGORITHM>'"), pythonString(algorithm)},
        });
    QString wrapper = QStringLiteral(R"(
from stable_baselines3.common.vec_env import SubprocVecEnv, DummyVecEnv
import sys

'<ENVIRONMENTS>'

'<TRAIN>'

if __name__ == "__main__":
    sys.stderr.flush()
    sys.stderr.write("<<IMPORT>>\n")
    sys.stderr.flush()
    train(_qorv_environments())
)");
    wrapper.replace(QLatin1String("'<ENVIRONMENTS>'"), environments);
    wrapper.replace(QLatin1String("'<TRAIN>'"), trainingCode);
    return module + QLatin1Char('\n') + wrapper;
}

} // namespace trainingprogram
