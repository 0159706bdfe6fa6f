/*
 * Holds tables of the known hyperparameters for ppo and sac and turns user text into checked JSON
 * values for them. apply is the entry point. It handles the counts n_timesteps and n_envs, the
 * policy name and policy_kwargs itself. For any other name it finds the key with keyOf and parses
 * the text through read, which dispatches on the key's Kind to number, layers, switches or its own
 * inline rules. textOf, defaultText and rangeText build display text, and resolved gives every key
 * of a table its chosen value or fallback, deriving PPO's n_steps and batch_size when they are
 * unset.
 */
#include "training/hyperparameters.h"

#include "training/literalreader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hyperparameters {

namespace {

// An infinite most means there is no upper bound; rangeText then leaves out the upper part.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
// Limits for net_arch: each layer has 1 to kMostLayer units, and a list has at most kMostLayers
// layers.
constexpr double kMostLayer = 65536;
constexpr int kMostLayers = 64;

// The lower-case names read accepts for activation_fn, after any module prefix is cut off and the
// case is folded.
const QStringList kActivations = {
    QStringLiteral("tanh"),       QStringLiteral("relu"), QStringLiteral("elu"),
    QStringLiteral("leaky_relu"), QStringLiteral("gelu"), QStringLiteral("silu"),
    QStringLiteral("sigmoid"),
};

// leastOpen and mostOpen make a bound exclusive; both default to inclusive.
Key key(const char *name, Kind kind, QJsonValue fallback, double least, double most,
        const char *help, bool leastOpen = false, bool mostOpen = false)
{
    return Key{QString::fromLatin1(name), kind, fallback, least, most, leastOpen, mostOpen,
               QString::fromUtf8(help)};
}

// Shared by both tables. Its least and most are never checked, because switches validates the
// value itself.
Key normalization()
{
    return key(
        "normalize", Kind::Normalization,
        QJsonObject{{QStringLiteral("norm_obs"), false}, {QStringLiteral("norm_reward"), false}}, 0,
        0, "Normalise observations and rewards with running statistics.");
}

const QList<Key> &ppoKeys()
{
    // A null fallback, as for n_steps and batch_size, marks a value that resolved derives from the
    // run's steps and environments.
    static const QList<Key> keys = {
        key("learning_rate", Kind::Schedule, 0.0003, 0, 1, "Step size of the optimiser.", true),
        key("n_steps", Kind::Whole, QJsonValue(), 2, 1 << 24,
            "Steps each environment collects per update."),
        key("batch_size", Kind::Whole, QJsonValue(), 2, 1 << 24, "Minibatch size."),
        key("n_epochs", Kind::Whole, 10, 1, 1000, "Passes over each rollout."),
        key("gamma", Kind::Real, 0.99, 0, 1, "Discount factor."),
        key("gae_lambda", Kind::Real, 0.95, 0, 1, "Bias against variance of the advantage."),
        key("clip_range", Kind::Schedule, 0.2, 0, kNoLimit, "How far an update moves the policy.",
            true),
        key("ent_coef", Kind::Real, 0.0, 0, kNoLimit, "Weight of the entropy bonus."),
        key("vf_coef", Kind::Real, 0.5, 0, kNoLimit, "Weight of the value loss."),
        key("max_grad_norm", Kind::Real, 0.5, 0, kNoLimit, "Largest gradient norm.", true),
        key("net_arch", Kind::Layers, QJsonArray{64, 64}, 0, 0, "Hidden layer sizes."),
        key("activation_fn", Kind::Activation, QStringLiteral("tanh"), 0, 0,
            "Activation of the hidden layers."),
        normalization(),
    };
    return keys;
}

const QList<Key> &sacKeys()
{
    // gradient_steps is the one key here whose least bound is -1, letting that special value
    // through the range check.
    static const QList<Key> keys = {
        key("learning_rate", Kind::Schedule, 0.0003, 0, 1, "Step size of the optimisers.", true),
        key("buffer_size", Kind::Whole, 1000000, 1, 1e9, "Transitions the replay buffer holds."),
        key("learning_starts", Kind::Whole, 100, 0, 1e12, "Steps before learning begins."),
        key("batch_size", Kind::Whole, 256, 1, 1 << 24, "Minibatch size."),
        key("tau", Kind::Real, 0.005, 0, 1, "Soft update rate of the target networks.", true),
        key("gamma", Kind::Real, 0.99, 0, 1, "Discount factor."),
        key("train_freq", Kind::Whole, 1, 1, 1e9, "Steps between two updates."),
        key("gradient_steps", Kind::Whole, 1, -1, 1e9,
            "Gradient steps per update (-1: as many as steps taken)."),
        key("ent_coef", Kind::EntropyCoefficient, QStringLiteral("auto"), 0, kNoLimit,
            "Entropy weight: auto, auto_<start> or a fixed number."),
        key("net_arch", Kind::Layers, QJsonArray{256, 256}, 0, 0, "Hidden layer sizes."),
        key("activation_fn", Kind::Activation, QStringLiteral("relu"), 0, 0,
            "Activation of the hidden layers."),
        normalization(),
    };
    return keys;
}

bool inRange(const Key &key, double value)
{
    if (!std::isfinite(value))
        return false;
    // For learning_rate the open least bound makes 0 out of range while 1 is still allowed.
    const bool aboveLeast = key.leastOpen ? value > key.least : value >= key.least;
    const bool belowMost = key.mostOpen ? value < key.most : value <= key.most;
    return aboveLeast && belowMost;
}

QString boundText(double value)
{
    // With 12 significant digits, 1e9 prints as 1000000000 and 0.99 as 0.99.
    return QString::number(value, 'g', 12);
}

std::optional<double> realOf(const QString &text)
{
    // Underscores are dropped as digit separators, so 1_000_000 reads as a million; surrounding
    // spaces are trimmed first.
    QString plain = text.trimmed();
    plain.remove(u'_');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QJsonValue> fail(const Key &key, const QString &why, QString *error)
{
    // The message is prefixed with the key's name. error may be null when the caller only needs
    // success or failure.
    if (error)
        *error = QStringLiteral("%1: %2").arg(key.name, why);
    return std::nullopt;
}

std::optional<QJsonValue> number(const Key &key, const QString &text, QString *error)
{
    const std::optional<double> value = realOf(text);
    if (!value)
        return fail(key, QStringLiteral("'%1' is not a number").arg(text.trimmed()), error);
    // A Whole value must have no fraction: 64.0 passes and 64.5 fails, both before the range
    // check.
    if (key.kind == Kind::Whole && *value != std::floor(*value))
        return fail(key, QStringLiteral("'%1' is not a whole number").arg(text.trimmed()), error);
    if (!inRange(key, *value))
        return fail(key,
                    QStringLiteral("%1 is out of range (%2)").arg(text.trimmed(), rangeText(key)),
                    error);
    if (key.kind == Kind::Whole)
        return QJsonValue(qint64(*value));
    return QJsonValue(*value);
}

std::optional<QJsonArray> layerList(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().size() > kMostLayers)
        return std::nullopt;
    for (const QJsonValue &size : value.toArray()) {
        const double n = size.toDouble(-1);
        if (!size.isDouble() || n != std::floor(n) || n < 1 || n > kMostLayer)
            return std::nullopt;
    }
    return value.toArray();
}

std::optional<QJsonValue> layers(const QString &algorithm, const Key &key, const QString &text,
                                 QString *error)
{
    QString why;
    std::optional<QJsonValue> value = LiteralReader::read(text, &why);
    if (!value)
        return fail(key, why, error);
    // The older layout puts the separate networks in a list of one dict.
    if (value->isArray() && value->toArray().size() == 1 && value->toArray().first().isObject())
        value = value->toArray().first();
    // The second network is named qf for sac and vf otherwise, so dict(pi=[64], qf=[64]) is valid
    // only for sac.
    const QString second =
        algorithm == QLatin1String("sac") ? QStringLiteral("qf") : QStringLiteral("vf");
    const QString wanted =
        QStringLiteral("a list of layer sizes from 1 to %1, such as [64, 64], or "
                       "dict(pi=[...], %2=[...])")
            .arg(kMostLayer)
            .arg(second);
    if (value->isObject()) {
        const QJsonObject object = value->toObject();
        QJsonObject networks;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() != QLatin1String("pi") && it.key() != second)
                return fail(key, QStringLiteral("unknown network '%1': %2").arg(it.key(), wanted),
                            error);
            const std::optional<QJsonArray> sizes = layerList(it.value());
            if (!sizes)
                return fail(key, wanted, error);
            networks.insert(it.key(), *sizes);
        }
        // Keys are unique and limited to pi and the second name, so a size of two means both
        // networks were given; a dict with only one of them fails.
        if (networks.size() != 2)
            return fail(key, wanted, error);
        return QJsonValue(networks);
    }
    // A plain list such as [64, 64] is accepted and returned as it is.
    const std::optional<QJsonArray> sizes = layerList(*value);
    if (!sizes)
        return fail(key, wanted, error);
    return QJsonValue(*sizes);
}

std::optional<QJsonValue> switches(const Key &key, const QString &text, QString *error)
{
    const QString plain = text.trimmed().toLower();
    // true or false, in any letter case, sets both flags together.
    if (plain == QLatin1String("true") || plain == QLatin1String("false"))
        return QJsonValue(
            QJsonObject{{QStringLiteral("norm_obs"), plain == QLatin1String("true")},
                        {QStringLiteral("norm_reward"), plain == QLatin1String("true")}});
    QString why;
    const std::optional<QJsonValue> value = LiteralReader::read(text, &why);
    const QString wanted =
        QStringLiteral("true, false or dict(norm_obs=True|False, norm_reward=True|False)");
    if (!value || !value->isObject())
        return fail(key, why.isEmpty() ? wanted : why, error);
    // What is not given is on, as in a VecNormalize made without it.
    QJsonObject flags{{QStringLiteral("norm_obs"), true}, {QStringLiteral("norm_reward"), true}};
    const QJsonObject given = value->toObject();
    // Each given key must be norm_obs or norm_reward with a boolean value; dict(norm_reward=False)
    // yields norm_obs true and norm_reward false.
    for (auto it = given.begin(); it != given.end(); ++it) {
        if (!flags.contains(it.key()))
            return fail(key, QStringLiteral("unknown key '%1': %2").arg(it.key(), wanted), error);
        if (!it.value().isBool())
            return fail(key, wanted, error);
        flags.insert(it.key(), it.value());
    }
    return QJsonValue(flags);
}

// The table is found by address, so a Key copied out of the tables matches neither table and gives
// an empty name, which layers treats as not sac.
QString algorithmOf(const Key &key)
{
    for (const QString &algorithm : {QStringLiteral("ppo"), QStringLiteral("sac")}) {
        for (const Key &each : keysOf(algorithm)) {
            if (&each == &key)
                return algorithm;
        }
    }
    return QString();
}

// PPO's rollout per environment when not chosen. The rollout of all environments together stays
// near 2,048 steps, so that the updates per step do not depend on how many there are; a budget
// below one rollout shrinks it to fit.
qint64 rolloutPerEnvironment(const trainingprogram::Options &options)
{
    // For example, 100000 steps and 4 environments give 2048 / 4 = 512; 100 steps and 4
    // environments give 25; 64 steps and 32 environments give 2, which is raised to 8.
    const qint64 rollout = std::clamp<qint64>(options.steps, 64, 2048);
    return std::max<qint64>(8, rollout / options.environments);
}

QString applyPolicyArguments(const QString &algorithm, trainingprogram::Options &options,
                             const QString &text)
{
    QString why;
    const std::optional<QJsonValue> value = LiteralReader::read(text, &why);
    if (!value || !value->isObject())
        return QStringLiteral("policy_kwargs: %1")
            .arg(why.isEmpty() ? QStringLiteral("dict(net_arch=[...], activation_fn=nn.Tanh) "
                                                "expected")
                               : why);
    const QJsonObject arguments = value->toObject();
    // Taken whole or not at all.
    trainingprogram::Options taken = options;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (it.key() != QLatin1String("net_arch") && it.key() != QLatin1String("activation_fn"))
            return QStringLiteral("policy_kwargs: unknown key '%1' (net_arch and activation_fn "
                                  "are read)")
                .arg(it.key());
        // String values are passed on as written. Lists, dicts and numbers are rewritten as
        // compact JSON, so net_arch=[64, 64] reaches apply as "[64,64]".
        const QString itemText =
            it.value().isString()
                ? it.value().toString()
                : QString::fromUtf8(QJsonDocument::fromVariant(it.value().toVariant())
                                        .toJson(QJsonDocument::Compact));
        // Each item goes back through apply, so net_arch and activation_fn face the same checks as
        // when they are given directly.
        const QString problem = apply(algorithm, taken, it.key(), itemText);
        if (!problem.isEmpty())
            return QStringLiteral("policy_kwargs: ") + problem;
    }
    options = taken;
    return QString();
}

QString applyCount(trainingprogram::Setting setting, const QString &name, const QString &text,
                   qint64 *target)
{
    const std::optional<double> value = realOf(text);
    const trainingprogram::Range range = trainingprogram::rangeOf(setting);
    // Counts are checked against trainingprogram's ranges, not the key tables. A fraction or an
    // out-of-range value leaves target unchanged.
    if (!value || *value != std::floor(*value) || *value < double(range.least)
        || *value > double(range.most))
        return QStringLiteral("%1: '%2' is not a whole number from %3 to %4")
            .arg(name, text.trimmed())
            .arg(range.least)
            .arg(range.most);
    *target = qint64(*value);
    return QString();
}

} // namespace

const QList<Key> &keysOf(const QString &algorithm)
{
    // An unknown algorithm gets an empty list, which callers treat as having no table.
    static const QList<Key> none;
    if (algorithm == QLatin1String("ppo"))
        return ppoKeys();
    return algorithm == QLatin1String("sac") ? sacKeys() : none;
}

const Key *keyOf(const QString &algorithm, const QString &name)
{
    for (const Key &key : keysOf(algorithm)) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

std::optional<QJsonValue> read(const Key &key, const QString &text, QString *error)
{
    const QString plain = text.trimmed();
    switch (key.kind) {
    case Kind::Real:
    case Kind::Whole:
        return number(key, plain, error);
    case Kind::Schedule:
        // With the lin_ prefix, the rest is checked as a number in the key's range, but the whole
        // text is stored, so lin_0.0003 stays a string.
        if (plain.startsWith(QLatin1String("lin_"))) {
            if (!number(key, plain.mid(4), error))
                return std::nullopt;
            return QJsonValue(QStringLiteral("lin_") + plain.mid(4));
        }
        return number(key, plain, error);
    case Kind::EntropyCoefficient:
        if (plain == QLatin1String("auto"))
            return QJsonValue(plain);
        if (plain.startsWith(QLatin1String("auto_"))) {
            const std::optional<double> start = realOf(plain.mid(5));
            // auto_ needs a finite start above zero. auto_0.1 passes while auto_0, auto_-1 and
            // auto_x fail, and a NaN fails the > 0 test. The text is then kept as given.
            if (!start || !(*start > 0) || !std::isfinite(*start))
                return fail(key, QStringLiteral("'%1': auto_ takes a positive number").arg(plain),
                            error);
            return QJsonValue(plain);
        }
        return number(key, plain, error);
    case Kind::Activation: {
        // Written as a torch class in settings files: nn.Tanh, torch.nn.ReLU.
        QString name = plain.section(u'.', -1);
        // LeakyReLU is mapped before lowering, because lowering it alone would give leakyrelu,
        // which is not in the list.
        if (name == QLatin1String("LeakyReLU"))
            name = QStringLiteral("leaky_relu");
        name = name.toLower();
        if (!kActivations.contains(name))
            return fail(key,
                        QStringLiteral("'%1' is not one of %2")
                            .arg(plain, kActivations.join(QStringLiteral(", "))),
                        error);
        return QJsonValue(name);
    }
    case Kind::Layers:
        return layers(algorithmOf(key), key, plain, error);
    case Kind::Normalization:
        return switches(key, plain, error);
    }
    // Reached only if kind holds a value outside the enumerators.
    return std::nullopt;
}

QString textOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below 1e15 print without a fraction or exponent, so 2048.0 gives 2048 and
        // 0.0003 stays 0.0003.
        if (number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 12);
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items.append(textOf(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList items;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Inside dict(...) booleans are written True and False, the form switches reads back;
            // elsewhere they print in lower case.
            const QString item =
                it.value().isBool()
                    ? (it.value().toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                    : textOf(it.value());
            items.append(it.key() + QLatin1Char('=') + item);
        }
        return QStringLiteral("dict(%1)").arg(items.join(QStringLiteral(", ")));
    }
    return QString();
}

QString defaultText(const Key &key)
{
    // Normalization shows false, matching its fallback with both flags off. A null fallback is a
    // derived value, described per key.
    if (!key.fallback.isNull())
        return key.kind == Kind::Normalization ? QStringLiteral("false") : textOf(key.fallback);
    return key.name == QLatin1String("n_steps") ? QStringLiteral("auto: 2048 in all")
                                                : QStringLiteral("auto: 64 at most");
}

QString rangeText(const Key &key)
{
    if (key.kind == Kind::Whole)
        return QStringLiteral("a whole number from %1 to %2")
            .arg(boundText(key.least), boundText(key.most));
    // Real bounds read, for example, as "more than 0" for clip_range and as "at least 0, at most
    // 1" for gamma.
    QString least = QStringLiteral("%1 %2").arg(key.leastOpen ? QStringLiteral("more than")
                                                              : QStringLiteral("at least"),
                                                boundText(key.least));
    if (std::isinf(key.most))
        return least;
    return QStringLiteral("%1, %2 %3")
        .arg(least, key.mostOpen ? QStringLiteral("less than") : QStringLiteral("at most"),
             boundText(key.most));
}

QString apply(const QString &algorithm, trainingprogram::Options &options, const QString &name,
              const QString &text)
{
    using trainingprogram::Setting;
    // These four names are handled before the key table is consulted, so they never reach keyOf.
    if (name == QLatin1String("n_timesteps"))
        return applyCount(Setting::Steps, name, text, &options.steps);
    if (name == QLatin1String("n_envs")) {
        qint64 environments = 0;
        const QString problem = applyCount(Setting::Environments, name, text, &environments);
        if (problem.isEmpty())
            options.environments = int(environments);
        return problem;
    }
    // policy sets nothing; only MlpPolicy is accepted.
    if (name == QLatin1String("policy"))
        return text.trimmed() == QLatin1String("MlpPolicy")
                   ? QString()
                   : QStringLiteral("policy: '%1' is not trained here (MlpPolicy is)")
                         .arg(text.trimmed());
    if (name == QLatin1String("policy_kwargs"))
        return applyPolicyArguments(algorithm, options, text);
    const Key *key = keyOf(algorithm, name);
    if (!key)
        return keysOf(algorithm).isEmpty()
                   ? QStringLiteral("%1: a training file takes no hyperparameters").arg(name)
                   : QStringLiteral("unknown key '%1' for %2").arg(name, algorithm.toUpper());
    QString error;
    const std::optional<QJsonValue> value = read(*key, text, &error);
    if (!value)
        return error;
    // insert replaces any earlier value of the same key, so a later setting wins.
    options.hyperparameters.insert(name, *value);
    return QString();
}

QJsonObject resolved(const QString &algorithm, const trainingprogram::Options &given)
{
    // trainingprogram::resolved runs first. Each key then takes the value in options or, when
    // absent, the table's fallback, which may be null.
    const trainingprogram::Options options = trainingprogram::resolved(algorithm, given);
    QJsonObject values;
    for (const Key &key : keysOf(algorithm))
        values.insert(key.name, options.hyperparameters.value(key.name).isUndefined()
                                    ? key.fallback
                                    : options.hyperparameters.value(key.name));
    if (algorithm == QLatin1String("ppo")) {
        // For example, ppo with 4 environments, 100000 steps and neither key chosen gets n_steps
        // 512 and batch_size min(64, 512 × 4) = 64; a chosen n_steps of 8 gives batch_size 32.
        if (values.value(QStringLiteral("n_steps")).isNull())
            values.insert(QStringLiteral("n_steps"), rolloutPerEnvironment(options));
        if (values.value(QStringLiteral("batch_size")).isNull())
            values.insert(QStringLiteral("batch_size"),
                          std::min<qint64>(64, values.value(QStringLiteral("n_steps")).toInteger()
                                                   * options.environments));
    }
    return values;
}

} // namespace hyperparameters
