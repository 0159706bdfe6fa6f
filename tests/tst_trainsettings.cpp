// Hyperparameters as a researcher gives them: a settings file with every PPO key trains the
// example cart-pole briefly by the venv's Python and the run records the values used; wrong
// keys and values are refused by name on the command line and in the run settings dialog.
#include "app/hyperparameterpanel.h"
#include "app/runsettingsdialog.h"
#include "tests/commandrun.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace commandrun;

namespace {

const QString kPython = QStringLiteral(QORV_VENV_PYTHON);

// Runs the qorv executable under the environment headless() returns, then hands the process to
// finish. finish waits up to timeoutMs, five minutes by default, and yields the Result whose
// exitCode, out and err the tests check.
Result qorv(const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(QORV_EXECUTABLE), arguments);
    return finish(process, timeoutMs);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only if the file opens for writing and every byte is written. A failed open
    // short-circuits, so write is never reached.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The example cart-pole copied into dir, with its script, so that a settings file can lie
// beside it.
QString sceneIn(const QTemporaryDir &dir)
{
    // The scene and its script are copied under the same base name "cartpole". A cartpole.yml
    // written into dir then lies beside both. The results of QFile::copy are not checked.
    for (const char *suffix : {".envscn", ".py"})
        QFile::copy(QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole") + QLatin1String(suffix),
                    dir.filePath(QStringLiteral("cartpole")) + QLatin1String(suffix));
    return dir.filePath(QStringLiteral("cartpole.envscn"));
}

} // namespace

class TestTrainSettings : public QObject
{
    Q_OBJECT

private slots:
    void everyPpoKeyTrains();
    void commandLineRefuses_data();
    void commandLineRefuses();
    void dialogRefuses_data();
    void dialogRefuses();
    void dialogShowsTheSceneFile();
};

// The file sets n_epochs to 1 under default and to 3 under cartpole, and expected records 3, so
// the scene's own section wins over default. The file's gamma of 0.98 is likewise overridden by
// --set gamma=0.97.
void TestTrainSettings::everyPpoKeyTrains()
{
    QTemporaryDir dir;
    const QString scene = sceneIn(dir);
    // The file beside the scene is taken without being named; --set wins over it.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("cartpole.yml")),
                      "default:\n  n_epochs: 1\n"
                      "cartpole:\n"
                      "  n_timesteps: !!float 256\n"
                      "  n_envs: 2\n"
                      "  policy: 'MlpPolicy'\n"
                      "  learning_rate: lin_0.001\n"
                      "  n_steps: 64\n"
                      "  batch_size: 32\n"
                      "  n_epochs: 3\n"
                      "  gamma: 0.98\n"
                      "  gae_lambda: 0.9\n"
                      "  clip_range: lin_0.3\n"
                      "  ent_coef: 0.01\n"
                      "  vf_coef: 0.4\n"
                      "  max_grad_norm: 0.8\n"
                      "  normalize: \"dict(norm_obs=True, norm_reward=False)\"\n"
                      "  policy_kwargs: \"dict(net_arch=[32, 16], activation_fn=nn.ReLU)\"\n"));
    // Runs are written to a fresh "runs" folder inside the temporary directory, so the single
    // subfolder counted below can only belong to this run.
    const QString out = dir.filePath(QStringLiteral("runs"));
    const Result trained =
        qorv({QStringLiteral("train"), scene, QStringLiteral("--algo"), QStringLiteral("ppo"),
              QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--eval-every"),
              QStringLiteral("0"), QStringLiteral("--checkpoint-every"), QStringLiteral("0"),
              QStringLiteral("--set"), QStringLiteral("gamma=0.97"), QStringLiteral("--python"),
              kPython, QStringLiteral("--out"), out});
    // On failure, stdout and stderr are printed together so the cause shows in the test log.
    QVERIFY2(trained.exitCode == 0, qPrintable(trained.out + trained.err));
    QVERIFY2(trained.out.contains(QStringLiteral("for 256 steps in 2 environments")),
             qPrintable(trained.out));

    // Exactly one run folder is expected. Its name is not predicted, so it is taken from the
    // listing.
    const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    QFile file(QDir(out).filePath(folders.first() + QStringLiteral("/settings.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    // Lin_ schedules stay strings, policy_kwargs is split into net_arch and activation_fn with
    // nn.ReLU recorded as "relu", and the normalize dict becomes a JSON object. n_timesteps,
    // n_envs and policy do not appear among the hyperparameters.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "learning_rate": "lin_0.001", "n_steps": 64, "batch_size": 32, "n_epochs": 3,
        "gamma": 0.97, "gae_lambda": 0.9, "clip_range": "lin_0.3", "ent_coef": 0.01,
        "vf_coef": 0.4, "max_grad_norm": 0.8, "net_arch": [32, 16], "activation_fn": "relu",
        "normalize": {"norm_obs": true, "norm_reward": false}})")
                                     .object();
    // QJsonObject equality needs the same key set, so an extra recorded key fails this just as a
    // missing or different one does.
    QCOMPARE(settings.value(QStringLiteral("hyperparameters")).toObject(), expected);
    // The file found beside the scene is recorded by its full path, though the command line never
    // named it.
    QCOMPARE(settings.value(QStringLiteral("hyperparameterFile")).toString(),
             dir.filePath(QStringLiteral("cartpole.yml")));
    // The file's n_envs of 2 is recorded under "environments", outside the hyperparameters object.
    QCOMPARE(settings.value(QStringLiteral("environments")).toInt(), 2);
    // Two rollouts of 64 steps in each of 2 environments.
    QVERIFY2(trained.out.contains(QStringLiteral("256 steps in 2 environments")),
             qPrintable(trained.out));
}

// Each row gives a settings file body (empty for none), extra arguments, an exit code and the
// start of stderr. Rows refused on the command line expect 2, and rows refused while reading the
// file expect 1.
void TestTrainSettings::commandLineRefuses_data()
{
    QTest::addColumn<QByteArray>("file"); // written beside the scene as cartpole.yml
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // A null QByteArray, so commandLineRefuses writes no cartpole.yml for these rows.
    const QByteArray none;
    QTest::newRow("unknown key") << none << QStringList{"--set", "n_epoch=3"} << 2
                                 << "qorv train: --set unknown key 'n_epoch' for PPO";
    QTest::newRow("out of range")
        << none << QStringList{"--set", "learning_rate=5"} << 2
        << "qorv train: --set learning_rate: 5 is out of range (more than 0, at most 1)";
    QTest::newRow("no value") << none << QStringList{"--set", "gamma"} << 2
                              << "qorv train: --set takes KEY=VALUE, not 'gamma'";
    // n_epochs is accepted for PPO in the first test but refused for SAC, so keys are checked
    // against the chosen algorithm.
    QTest::newRow("key of the other algorithm")
        << none << QStringList{"--algo", "sac", "--set", "n_epochs=3"} << 2
        << "qorv train: --set unknown key 'n_epochs' for SAC";
    // With a script named by --algo in place of ppo or sac, --set itself is refused, whatever key
    // it carries.
    QTest::newRow("training file") << none << QStringList{"--algo", "mine.py", "--set", "gamma=0.9"}
                                   << 2 << "qorv train: --set is for ppo and sac";
    QTest::newRow("unknown key in the file")
        << QByteArray("cartpole:\n  gamma: 0.9\n  foo: 1\n") << QStringList() << 1
        << "qorv train: Reading hyperparameters: cartpole.yml line 3: unknown key 'foo' for PPO";
    QTest::newRow("out of range in the file")
        << QByteArray("default:\n  n_steps: 1\n") << QStringList() << 1
        << "qorv train: Reading hyperparameters: cartpole.yml line 2: n_steps: 1 is out of range";
    // --set is read on its own: a wrong value is refused before the file is looked at.
    QTest::newRow("set over a wrong file")
        << QByteArray("default:\n  foo: 1\n") << QStringList{"--set", "tau=2"} << 2
        << "qorv train: --set unknown key 'tau' for PPO";
}

void TestTrainSettings::commandLineRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString scene = sceneIn(dir);
    // With no file, only the scene and its script lie in dir, and no settings file is found.
    if (!file.isEmpty())
        QVERIFY(writeFile(dir.filePath(QStringLiteral("cartpole.yml")), file));
    // PPO is appended unless the row picks its own algorithm, which is why the rows without --algo
    // expect "for PPO".
    if (!arguments.contains(QStringLiteral("--algo")))
        arguments << QStringLiteral("--algo") << QStringLiteral("ppo");
    const QString out = dir.filePath(QStringLiteral("runs"));
    // The row's arguments sit between the scene and the fixed --python and --out options.
    const Result result =
        qorv(QStringList{QStringLiteral("train"), scene} + arguments
             + QStringList{QStringLiteral("--python"), kPython, QStringLiteral("--out"), out});
    QCOMPARE(result.exitCode, exitCode);
    // startsWith lets the message go on past the expected prefix.
    QVERIFY2(result.err.startsWith(message), qPrintable(result.err));
    // Refused before anything started: no run was made.
    QVERIFY(!QDir(out).exists());
}

// Each row types one value into one field of the run settings dialog for the given algorithm.
// problem is the expected start of the dialog's problem label.
void TestTrainSettings::dialogRefuses_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // Empty when taken.
    QTest::addColumn<QString>("problem");

    // "lin_0.1" is a schedule string, taken for clip_range in the dialog as it is in the file.
    QTest::newRow("taken") << "ppo"
                           << "clip_range"
                           << "lin_0.1"
                           << "";
    // "more than 0" excludes 0 itself, so clip_range 0 is refused. The "at least 0" bound of
    // ent_coef would let 0 pass and refuses only -0.1.
    QTest::newRow("zero clip range") << "ppo"
                                     << "clip_range"
                                     << "0"
                                     << "clip_range: 0 is out of range (more than 0)";
    QTest::newRow("negative entropy") << "ppo"
                                      << "ent_coef"
                                      << "-0.1"
                                      << "ent_coef: -0.1 is out of range (at least 0)";
    QTest::newRow("tau above one") << "sac"
                                   << "tau"
                                   << "1.5"
                                   << "tau: 1.5 is out of range (more than 0, at most 1)";
    // The list as a whole is refused because of its -1 entry.
    QTest::newRow("wrong layers") << "sac"
                                  << "net_arch"
                                  << "[64, -1]"
                                  << "net_arch: a list of layer sizes";
}

void TestTrainSettings::dialogRefuses()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, problem);

    // gamma is preset to 0.9, to check that a value already in the options shows in its field and
    // survives editing another field.
    trainingprogram::Options options = trainingprogram::defaults();
    options.hyperparameters.insert(QStringLiteral("gamma"), 0.9);
    RunSettingsDialog dialog(options, algorithm);
    dialog.show();
    // The dialog must be exposed before keys are typed into it and focus is checked afterwards.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    HyperparameterPanel *panel = dialog.hyperparameterPanel();
    QVERIFY(panel);
    QCOMPARE(panel->field(QStringLiteral("gamma"))->text(), QStringLiteral("0.9"));
    QLineEdit *field = panel->field(key);
    QVERIFY(field);
    // keyClicks adds to whatever the field holds, and the taken value is compared whole with text
    // below. The field must therefore start empty, showing only its placeholder.
    QVERIFY(!field->placeholderText().isEmpty());
    QTest::keyClicks(field, text);
    // accept is called directly. A refused value keeps the dialog open instead of closing it.
    dialog.accept();
    if (problem.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QJsonObject taken = dialog.options().hyperparameters;
        // The accepted value is stored as the typed string, not parsed into a number.
        QCOMPARE(taken.value(key).toString(), text);
        QCOMPARE(taken.value(QStringLiteral("gamma")).toDouble(), 0.9);
        return;
    }
    // On refusal the dialog stays visible, shows the problem, and gives focus back to the field at
    // fault.
    QVERIFY(dialog.isVisible());
    QVERIFY2(dialog.problemLabel()->text().startsWith(problem),
             qPrintable(dialog.problemLabel()->text()));
    QCOMPARE(QApplication::focusWidget(), field);
}

// setSettingsFile takes the file's path and the section to read, here "cartpole". Keys in that
// section become placeholders marked with the file name, while others keep their usual
// placeholder, such as n_epochs showing 10.
void TestTrainSettings::dialogShowsTheSceneFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cartpole.yml"));
    QVERIFY(writeFile(path, "cartpole:\n  gamma: 0.95\n  normalize: true\n"));
    RunSettingsDialog dialog(trainingprogram::defaults(), QStringLiteral("ppo"));
    dialog.setSettingsFile(path, QStringLiteral("cartpole"));
    HyperparameterPanel *panel = dialog.hyperparameterPanel();
    QCOMPARE(panel->field(QStringLiteral("gamma"))->placeholderText(),
             QStringLiteral("0.95 (cartpole.yml)"));
    QCOMPARE(panel->field(QStringLiteral("n_epochs"))->placeholderText(), QStringLiteral("10"));
    // normalize: true from the file appears as the first item of the normalization box, naming
    // both observations and rewards and the file.
    QCOMPARE(panel->normalizationBox()->itemText(0),
             QStringLiteral("Observations and rewards (cartpole.yml)"));
    QVERIFY(panel->fileLabel()->text().contains(QStringLiteral("cartpole.yml")));

    // A file that cannot be read says why in the same place.
    QVERIFY(writeFile(path, "cartpole:\n  gamma: 2\n"));
    dialog.setSettingsFile(path, QStringLiteral("cartpole"));
    QVERIFY2(panel->fileLabel()->text().endsWith(
                 QStringLiteral("cartpole.yml line 2: gamma: 2 is out of range (at least 0, at "
                                "most 1)")),
             qPrintable(panel->fileLabel()->text()));
}

QTEST_MAIN(TestTrainSettings)
#include "tst_trainsettings.moc"
