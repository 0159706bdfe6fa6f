// The hyperparameter tables: values as typed or written in settings files, the small literals
// the files carry in strings, and the entry a scene takes from a file.
#include "training/hyperparameterfile.h"
#include "training/hyperparameters.h"
#include "training/trainingprogram.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps the value in a one-item array before serialising, because a QJsonDocument can hold only an
// array or an object at its top level, so a bare number or string cannot be written on its own.
// For example, the double 0.001 comes out as "[0.001]" and the string lin_0.001 as ["lin_0.001"],
// which is the form the expected columns use.
QString compact(const QJsonValue &value)
{
    return QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantList{value.toVariant()}).toJson(QJsonDocument::Compact));
}

} // namespace

// Exercises several parts of the training settings. hyperparameters::apply turns one typed value
// into an entry of Options::hyperparameters. The policy_kwargs text is split into its net_arch and
// activation_fn keys. hyperparameterfile finds and reads a YAML file beside a scene.
// hyperparameters::resolved fills in the values nobody chose.
class TestHyperparameters : public QObject
{
    Q_OBJECT

private slots:
    void valuesAreRead_data();
    void valuesAreRead();
    void policyArguments_data();
    void policyArguments();
    void settingsFile_data();
    void settingsFile();
    void qorvChoosesTheRollout();
};

// Each row names an algorithm, a key and the typed text, and the taken flag says whether the text
// is accepted. When it is, expected is the stored value as compact JSON. When it is not, expected
// is only a prefix of the message, so each message may go on after the part checked here.
void TestHyperparameters::valuesAreRead_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // The value taken, as the JSON of a one-item list; or, for a refusal, words of the message.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("taken");

    QTest::newRow("rate") << "ppo"
                          << "learning_rate"
                          << "1e-3"
                          << "[0.001]" << true;
    QTest::newRow("linear rate") << "ppo"
                                 << "learning_rate"
                                 << "lin_0.001"
                                 << R"(["lin_0.001"])" << true;
    // A rate of 0 is refused because, as the message says, the range is open at 0 and closed at 1.
    QTest::newRow("zero rate") << "ppo"
                               << "learning_rate"
                               << "0"
                               << "learning_rate: 0 is out of range (more than 0, at most 1)"
                               << false;
    // With the lin_ prefix, the range check is made on the number after it, so lin_2 is refused
    // because 2 is above 1.
    QTest::newRow("linear rate too large") << "sac"
                                           << "learning_rate"
                                           << "lin_2"
                                           << "learning_rate: 2 is out of range" << false;
    // A whole-number key accepts float notation as long as the value is whole, so 1e6 is stored as
    // the integer 1000000. A value such as 32.5 in the next row is refused.
    QTest::newRow("whole from a float") << "sac"
                                        << "buffer_size"
                                        << "1e6"
                                        << "[1000000]" << true;
    QTest::newRow("half a step") << "ppo"
                                 << "n_steps"
                                 << "32.5"
                                 << "n_steps: '32.5' is not a whole number" << false;
    QTest::newRow("batch of one") << "ppo"
                                  << "batch_size"
                                  << "1"
                                  << "batch_size: 1 is out of range (a whole number from 2"
                                  << false;
    QTest::newRow("gamma above one") << "ppo"
                                     << "gamma"
                                     << "1.01"
                                     << "gamma: 1.01 is out of range" << false;
    QTest::newRow("not a number") << "ppo"
                                  << "vf_coef"
                                  << "half"
                                  << "vf_coef: 'half' is not a number" << false;
    // gradient_steps accepts -1 even though the other counts here must be positive.
    QTest::newRow("every step") << "sac"
                                << "gradient_steps"
                                << "-1"
                                << "[-1]" << true;
    QTest::newRow("auto entropy") << "sac"
                                  << "ent_coef"
                                  << "auto_0.1"
                                  << R"(["auto_0.1"])" << true;
    // The number after auto_ must be positive, so auto_-1 is refused. A plain number such as 0.05
    // is stored as a number, not as a string.
    QTest::newRow("auto from nothing")
        << "sac"
        << "ent_coef"
        << "auto_-1"
        << "ent_coef: 'auto_-1': auto_ takes a positive number" << false;
    QTest::newRow("fixed entropy") << "sac"
                                   << "ent_coef"
                                   << "0.05"
                                   << "[0.05]" << true;
    // A torch class name is stored in its lower-case form, so nn.LeakyReLU becomes "leaky_relu". A
    // name outside the accepted set, such as softmax, is refused.
    QTest::newRow("torch class") << "ppo"
                                 << "activation_fn"
                                 << "nn.LeakyReLU"
                                 << R"(["leaky_relu"])" << true;
    QTest::newRow("no such activation") << "ppo"
                                        << "activation_fn"
                                        << "softmax"
                                        << "activation_fn: 'softmax' is not one of" << false;
    QTest::newRow("layers") << "ppo"
                            << "net_arch"
                            << "[64, 64]"
                            << "[[64,64]]" << true;
    // An empty list is accepted and stored as an empty array.
    QTest::newRow("no hidden layer") << "ppo"
                                     << "net_arch"
                                     << "[]"
                                     << "[[]]" << true;
    // The dict(...) form becomes a JSON object. Which network names it may hold depends on the
    // algorithm: SAC takes pi and qf, and refuses vf in the next row.
    QTest::newRow("separate networks") << "sac"
                                       << "net_arch"
                                       << "dict(pi=[32], qf=[64, 64])"
                                       << R"([{"pi":[32],"qf":[64,64]}])" << true;
    QTest::newRow("value network of SAC") << "sac"
                                          << "net_arch"
                                          << "dict(pi=[32], vf=[64])"
                                          << "net_arch: unknown network 'vf'" << false;
    // Every layer size must be positive, so one zero anywhere in the list refuses the whole value.
    QTest::newRow("layer of no units") << "ppo"
                                       << "net_arch"
                                       << "[64, 0]"
                                       << "net_arch: a list of layer sizes" << false;
    // True switches on both flags. A dict overrides only the flags it names, so norm_reward=False
    // still leaves norm_obs true. Any other key is refused.
    QTest::newRow("normalise") << "ppo"
                               << "normalize"
                               << "True"
                               << R"([{"norm_obs":true,"norm_reward":true}])" << true;
    QTest::newRow("observations only") << "sac"
                                       << "normalize"
                                       << "dict(norm_reward=False)"
                                       << R"([{"norm_obs":true,"norm_reward":false}])" << true;
    QTest::newRow("normalise what") << "ppo"
                                    << "normalize"
                                    << "dict(clip_obs=5)"
                                    << "normalize: unknown key 'clip_obs'" << false;
}

// apply returns an empty string when it takes the value and a message when it refuses it. For a
// taken value, the test also checks that textOf gives text which, applied to a fresh Options,
// rebuilds an identical map, so what the dialog shows parses back to the same value. For a refused
// value, the map must stay empty, which shows a bad value leaves nothing behind.
void TestHyperparameters::valuesAreRead()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, taken);

    trainingprogram::Options options;
    const QString problem = hyperparameters::apply(algorithm, options, key, text);
    if (taken) {
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(compact(options.hyperparameters.value(key)), expected);
        // What the dialog shows reads back as the same value.
        trainingprogram::Options again;
        QCOMPARE(
            hyperparameters::apply(algorithm, again, key,
                                   hyperparameters::textOf(options.hyperparameters.value(key))),
            QString());
        QCOMPARE(again.hyperparameters, options.hyperparameters);
    } else {
        QVERIFY2(problem.startsWith(expected), qPrintable(problem));
        QVERIFY(options.hyperparameters.isEmpty());
    }
}

// The text is Python-like policy_kwargs. An expected value starting with '[' means the text is
// taken; it then holds net_arch and activation_fn as a two-item array, with null for whichever key
// the text does not set. Any other expected value is the start of the refusal message.
void TestHyperparameters::policyArguments_data()
{
    QTest::addColumn<QString>("text");
    // net_arch and activation_fn taken, as JSON; or the start of the message.
    QTest::addColumn<QString>("expected");

    QTest::newRow("layers and activation") << "dict(net_arch=[64, 64], activation_fn=nn.Tanh)"
                                           << R"([[64,64],"tanh"])";
    // The older layout, a list holding one dict, is unwrapped to that dict. A trailing comma
    // before ')' is accepted, and torch.nn.ReLU is read the same way as nn.ReLU.
    QTest::newRow("older layout") << "dict(net_arch=[dict(pi=[32, 32], vf=[64])], "
                                     "activation_fn=torch.nn.ReLU,)"
                                  << R"([{"pi":[32,32],"vf":[64]},"relu"])";
    QTest::newRow("braces") << "{'net_arch': [16]}"
                            << R"([[16],null])";
    QTest::newRow("unknown argument")
        << "dict(net_arch=[64], ortho_init=False)"
        << "policy_kwargs: unknown key 'ortho_init' (net_arch and activation_fn are read)";
    // Any call other than dict(...) is refused without being run, and the message names the
    // callee, so text meant as code is rejected as syntax.
    QTest::newRow("code") << "__import__('os').system('true')"
                          << "policy_kwargs: only dict(...) may be called, not __import__(...)";
    QTest::newRow("call inside") << "dict(activation_fn=nn.ReLU())"
                                 << "policy_kwargs: only dict(...) may be called, not nn.ReLU(...)";
    QTest::newRow("unclosed") << "dict(net_arch=[64, 64]"
                              << "policy_kwargs: ',' or ')' expected";
    QTest::newRow("wrong activation") << "dict(activation_fn=nn.Softmax)"
                                      << "policy_kwargs: activation_fn: 'nn.Softmax' is not one of";
    QTest::newRow("not a dict") << "[64, 64]"
                                << "policy_kwargs: dict(net_arch=[...]";
    // Forty nested brackets are more than the parser accepts, so it stops with a message rather
    // than going deeper.
    QTest::newRow("nested too deeply")
        << QString(40, u'[') + QString(40, u']') << "policy_kwargs: nested too deeply";
}

// Always applies under ppo. The first character of expected tells a taken row from a refused one,
// and both keys that policy_kwargs is split into are read back.
void TestHyperparameters::policyArguments()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    trainingprogram::Options options;
    const QString problem = hyperparameters::apply(QStringLiteral("ppo"), options,
                                                   QStringLiteral("policy_kwargs"), text);
    if (expected.startsWith(u'[')) {
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QJsonArray taken{options.hyperparameters.value(QStringLiteral("net_arch")),
                               options.hyperparameters.value(QStringLiteral("activation_fn"))};
        QCOMPARE(QString::fromUtf8(QJsonDocument(taken).toJson(QJsonDocument::Compact)), expected);
    } else {
        QVERIFY2(problem.startsWith(expected), qPrintable(problem));
        QVERIFY(options.hyperparameters.isEmpty());
    }
}

// Each row's yaml is written to cart.yml. The problem column holds the start of the expected
// message, with line numbers counted from 1. steps and gamma are checked only for rows where the
// file is taken.
void TestHyperparameters::settingsFile_data()
{
    QTest::addColumn<QByteArray>("yaml");
    // The message, or empty when the file is taken.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<double>("gamma");

    // The entry named after the scene, cart, wins over default. The !!float tag makes 2e4 a float,
    // yet it still lands as 20000 in options.steps.
    QTest::newRow("entry of the scene") << QByteArray("default:\n  gamma: 0.9\n"
                                                      "cart:\n  gamma: 0.95\n"
                                                      "  n_timesteps: !!float 2e4\n")
                                        << "" << qint64(20000) << 0.95;
    // With no cart entry, the default entry is used. It has no n_timesteps, and steps comes out as
    // 100000.
    QTest::newRow("default entry") << QByteArray("pendulum:\n  gamma: 0.9\n"
                                                 "default:\n  gamma: 0.8\n  policy: 'MlpPolicy'\n")
                                   << "" << qint64(100000) << 0.8;
    QTest::newRow("no entry") << QByteArray("pendulum:\n  gamma: 0.9\n")
                              << "cart.yml: no entry named 'cart' or 'default'" << qint64(0) << 0.0;
    QTest::newRow("unknown key") << QByteArray("cart:\n  gamma: 0.9\n  n_epoch: 4\n")
                                 << "cart.yml line 3: unknown key 'n_epoch' for PPO" << qint64(0)
                                 << 0.0;
    QTest::newRow("out of range") << QByteArray("cart:\n  clip_range: -0.2\n")
                                  << "cart.yml line 2: clip_range: -0.2 is out of range (more "
                                     "than 0)"
                                  << qint64(0) << 0.0;
    QTest::newRow("image policy") << QByteArray("cart:\n  policy: CnnPolicy\n")
                                  << "cart.yml line 2: policy: 'CnnPolicy' is not trained here"
                                  << qint64(0) << 0.0;
    QTest::newRow("nested value") << QByteArray("cart:\n  gamma:\n    a: 1\n")
                                  << "cart.yml line 2: gamma takes a single value" << qint64(0)
                                  << 0.0;
    // Only the file name and line of a YAML syntax error are fixed here; the rest of the message
    // is left unchecked.
    QTest::newRow("not yaml") << QByteArray("cart: [gamma\n") << "cart.yml line 2: " << qint64(0)
                              << 0.0;
    // The top level must be a mapping; a list is refused before any entry is looked up.
    QTest::newRow("a list") << QByteArray("- gamma\n")
                            << "cart.yml: a mapping of entries named after scenes is expected"
                            << qint64(0) << 0.0;
}

// The scene path is only a name and no scene file is ever created, since besideScene goes by the
// file names next to it. Options is seeded with n_epochs=3 and copied first, so that a refused
// file can be shown to leave earlier values and hyperparameterFile untouched.
void TestHyperparameters::settingsFile()
{
    QFETCH(QByteArray, yaml);
    QFETCH(QString, problem);
    QFETCH(qint64, steps);
    QFETCH(double, gamma);

    QTemporaryDir dir;
    const QString scene = dir.filePath(QStringLiteral("cart.envscn"));
    QFile file(dir.filePath(QStringLiteral("cart.yml")));
    // Checks both that the file opens and that every byte is written. The file is closed before
    // the helpers read it by name.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(yaml) == yaml.size());
    file.close();
    QCOMPARE(hyperparameterfile::besideScene(scene, QStringLiteral("ppo")), file.fileName());
    // A training file builds its own model: no settings file is taken for it.
    QCOMPARE(hyperparameterfile::besideScene(scene, QStringLiteral("custom")), QString());

    trainingprogram::Options options;
    options.hyperparameters.insert(QStringLiteral("n_epochs"), 3);
    const trainingprogram::Options before = options;
    const QString found = hyperparameterfile::apply(file.fileName(), QStringLiteral("cart"),
                                                    QStringLiteral("ppo"), options);
    if (!problem.isEmpty()) {
        QVERIFY2(found.startsWith(problem), qPrintable(found));
        // Nothing of a file with a problem is taken.
        QCOMPARE(options.hyperparameters, before.hyperparameters);
        QCOMPARE(options.hyperparameterFile, QString());
        return;
    }
    QVERIFY2(found.isEmpty(), qPrintable(found));
    QCOMPARE(options.steps, steps);
    QCOMPARE(options.hyperparameters.value(QStringLiteral("gamma")).toDouble(), gamma);
    QCOMPARE(options.hyperparameterFile, file.fileName());

    // An algorithm's own file comes before the scene's shared one.
    QFile own(dir.filePath(QStringLiteral("cart.ppo.yml")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    QCOMPARE(hyperparameterfile::besideScene(scene, QStringLiteral("ppo")), own.fileName());
    QCOMPARE(hyperparameterfile::besideScene(scene, QStringLiteral("sac")), file.fileName());
}

// resolved yields one value for every key that keysOf lists for the algorithm. With 8
// environments, n_steps is 2048 / 8 = 256 and the batch stays at 64. With one environment and
// n_steps chosen as 16, the rollout is 16 steps, so the batch drops to 16 and stepsPerRound gives
// 16. The custom algorithm resolves to nothing.
void TestHyperparameters::qorvChoosesTheRollout()
{
    // Unchosen, PPO's rollout stays near 2,048 steps across the environments, and its batch at
    // 64 or the rollout when smaller.
    trainingprogram::Options options;
    options.environments = 8;
    QJsonObject values = hyperparameters::resolved(QStringLiteral("ppo"), options);
    QCOMPARE(values.value(QStringLiteral("n_steps")).toInteger(), 256);
    QCOMPARE(values.value(QStringLiteral("batch_size")).toInteger(), 64);
    QCOMPARE(values.value(QStringLiteral("gamma")).toDouble(), 0.99);
    QCOMPARE(values.size(), hyperparameters::keysOf(QStringLiteral("ppo")).size());

    options.environments = 1;
    options.hyperparameters.insert(QStringLiteral("n_steps"), 16);
    values = hyperparameters::resolved(QStringLiteral("ppo"), options);
    QCOMPARE(values.value(QStringLiteral("batch_size")).toInteger(), 16);
    QCOMPARE(trainingprogram::stepsPerRound(QStringLiteral("ppo"), options), qint64(16));
    QVERIFY(hyperparameters::resolved(QStringLiteral("custom"), options).isEmpty());
}

// Runs without a widget application, since nothing here creates widgets.
QTEST_GUILESS_MAIN(TestHyperparameters)
#include "tst_hyperparameters.moc"
