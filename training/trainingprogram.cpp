/*
 * Builds the Python text a run executes from resource templates. builtInCode puts trainrun.py,
 * carrying the resolved options as a JSON settings string, before a built-in algorithm's template.
 * compose puts the environment module first, then trainenvs.py with its own settings, then the
 * training code and a main guard that emits the import marker and calls train. Both fill their
 * settings placeholder through withSettings and resolve the options first, so unset environments
 * get the algorithm's default; stepsPerRound reads the same resolved options.
 */
#include "training/trainingprogram.h"

#include "export/codegen.h"
#include "training/hyperparameters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace trainingprogram {

namespace {

QString resourceText(const QString &name)
{
    // A resource that is missing or cannot be opened gives an empty string, not an error.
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

QJsonValue pathValue(const QString &path)
{
    // An empty path is sent as JSON null rather than an empty string.
    return path.isEmpty() ? QJsonValue() : QJsonValue(path);
}

QJsonValue seedValue(qint64 seed)
{
    // A negative seed, meaning none is fixed, is sent as null.
    return seed < 0 ? QJsonValue() : QJsonValue(seed);
}

// A fragment with its settings object put in, as a Python string literal of compact JSON.
QString withSettings(const QString &fragment, const QJsonObject &settings)
{
    // The placeholder includes its quotes, so the whole literal '<SETTINGS>' is replaced by a
    // Python string literal of the JSON, such as {"steps":100000} quoted by pythonString.
    return applyReplacements(fragment,
                             {{QStringLiteral("'<SETTINGS>'"),
                               pythonString(QString::fromUtf8(
                                   QJsonDocument(settings).toJson(QJsonDocument::Compact)))}});
}

} // namespace

QString builtInCode(const QString &key, const Options &given)
{
    const QString code = builtInTemplate(key);
    // An unknown key returns the empty string before the options are looked at.
    if (code.isEmpty())
        return code;
    const Options options = resolved(key, given);
    const QString folder = options.runFolder;
    // Negative intervals go out as 0 and episodes below 1 as 1, since builtInCode does not call
    // check. TensorBoard logs go to the tensorboard subfolder of the run folder, or null without
    // one.
    const QJsonObject settings{
        {QStringLiteral("algorithm"), key},
        {QStringLiteral("steps"), options.steps},
        {QStringLiteral("seed"), seedValue(options.seed)},
        {QStringLiteral("model_path"), pathValue(options.modelPath)},
        {QStringLiteral("run_folder"), pathValue(folder)},
        {QStringLiteral("evaluation_interval"), std::max<qint64>(0, options.evaluationInterval)},
        {QStringLiteral("evaluation_episodes"), std::max(1, options.evaluationEpisodes)},
        {QStringLiteral("checkpoint_interval"), std::max<qint64>(0, options.checkpointInterval)},
        {QStringLiteral("resume"), pathValue(options.resumeFrom)},
        {QStringLiteral("hyperparameters"), hyperparameters::resolved(key, options)},
        {QStringLiteral("tensorboard"),
         folder.isEmpty() ? QJsonValue() : QJsonValue(folder + QStringLiteral("/tensorboard"))},
    };
    // trainrun.py with its settings comes first, then a newline and the algorithm's template.
    return withSettings(resourceText(QStringLiteral("trainrun.py")), settings) + QLatin1Char('\n')
           + code;
}

qint64 stepsPerRound(const QString &key, const Options &given)
{
    const Options options = resolved(key, given);
    // PPO: n_steps of the resolved hyperparameters times the environments; with n_steps 2048 and
    // the default 8 environments, a round is 16,384 steps. SAC takes one step per environment, and
    // anything else gives 0.
    if (key == QLatin1String("ppo"))
        return hyperparameters::resolved(key, options).value(QStringLiteral("n_steps")).toInteger()
               * options.environments;
    return key == QLatin1String("sac") ? options.environments : 0;
}

QString compose(const QString &module, const QString &trainingCode, const Options &given,
                const QString &algorithm)
{
    const Options options = resolved(algorithm, given);
    // trainenvs.py gets its own settings object; threads below 0 are sent as 0.
    const QString environments =
        withSettings(resourceText(QStringLiteral("trainenvs.py")),
                     {
                         {QStringLiteral("algorithm"), algorithm},
                         {QStringLiteral("environments"), options.environments},
                         {QStringLiteral("subprocesses"), options.subprocesses},
                         {QStringLiteral("threads"), std::max(0, options.threads)},
                         {QStringLiteral("seed"), seedValue(options.seed)},
                     });
    QString wrapper = QStringLiteral(R"(

'<ENVIRONMENTS>'

'<TRAIN>'

if __name__ == "__main__":
    _qorv_marker("IMPORT")
    train(_qorv_environments())
)");
    // Environments are replaced first, so a '<TRAIN>' text inside trainenvs.py would be replaced
    // as well, while the training code, inserted last, is never scanned.
    wrapper.replace(QLatin1String("'<ENVIRONMENTS>'"), environments);
    wrapper.replace(QLatin1String("'<TRAIN>'"), trainingCode);
    // The module comes first so the names it defines exist before the code below runs.
    return module + QLatin1Char('\n') + wrapper;
}

} // namespace trainingprogram
