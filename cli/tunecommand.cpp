/*
 * Runs the tune command, which checks the options into TuneSettings, then validates the scene and
 * picks an interpreter. It writes the tune.py resource into a temporary folder and starts it with
 * all its settings passed as one compact JSON argument. The driver's output is passed on as it
 * comes. Every ending goes through driverEnded: normal exit, failure, grace timeout or stop
 * signal. driverEnded turns that ending into the session's exit code, and m_running makes only the
 * first ending count.
 */
#include "cli/tunecommand.h"

#include "cli/commandinput.h"
#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "cli/pythonchoice.h"
#include "core/filewriter.h"
#include "python/pythonrunner.h"
#include "scene/scene.h"
#include "training/hyperparameterfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

const QString kCommand = QStringLiteral("tune");
// The largest --seed value accepted, 2^32 - 1.
constexpr qint64 kMostSeed = 4294967295LL;
constexpr int kMostJobs = 64;
constexpr int kMostTrials = 100000;
// The tuning program's exit code when every trial it ran failed.
constexpr int kEveryTrialFailed = 3;

bool isUrl(const QString &study)
{
    return study.contains(QLatin1String("://"));
}

// completeBaseName drops only the last suffix, so "maze.v2.envscn" gives "maze.v2".
QString sceneName(const TuneSettings &settings)
{
    return QFileInfo(settings.scenePath).completeBaseName();
}

// An empty --study gives the default beside the scene: for /work/maze.envscn with sac,
// /work/tuning/maze-sac.db.
QString studyFile(const TuneSettings &settings)
{
    if (!settings.study.isEmpty())
        return QFileInfo(settings.study).absoluteFilePath();
    return QFileInfo(settings.scenePath)
        .absoluteDir()
        .filePath(QStringLiteral("tuning/%1-%2.db").arg(sceneName(settings), settings.algorithm));
}

} // namespace

TuneCommand::TuneCommand(const TuneSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{}

QString TuneCommand::description()
{
    return QStringLiteral("Search for good training settings of a scene with Optuna.");
}

// --jobs and --seed carry default values, so parse reads "1" and "0" when they are unset; --trials
// and --steps have none and parse requires them.
void TuneCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("SCENE"),
                                 QStringLiteral("The scene file (.envscn)."));
    parser.addOption(
        {QStringLiteral("algo"), QStringLiteral("ppo or sac."), QStringLiteral("ALGO")});
    parser.addOption({QStringLiteral("trials"),
                      QStringLiteral("Trials to run now; each is a training run of its own."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("steps"),
                      QStringLiteral("Environment steps of each trial (evaluated 5 times)."),
                      QStringLiteral("S")});
    parser.addOption({QStringLiteral("jobs"),
                      QStringLiteral("Trials run side by side (default 1)."), QStringLiteral("J"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("study"),
                      QStringLiteral("The study's database file, or an Optuna storage URL "
                                     "(default: tuning/SCENE-ALGO.db beside the scene); an "
                                     "existing study is continued."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("python"),
                      QStringLiteral("The Python interpreter, with Optuna (default: the first one "
                                     "found, as the editor finds them)."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("seed"),
                      QStringLiteral("Seed of the search; trial N trains with seed S + N "
                                     "(default 0)."),
                      QStringLiteral("S"), QStringLiteral("0")});
}

// Checks run in order and stop at the first problem, so the user sees one message; settings may be
// partly filled when a problem is returned.
QString TuneCommand::parse(const QCommandLineParser &parser, TuneSettings *settings)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return positional.isEmpty() ? QStringLiteral("a scene file is needed")
                                    : QStringLiteral("only one scene file is taken");
    settings->scenePath = positional.first();
    settings->algorithm = parser.value(QStringLiteral("algo"));
    if (settings->algorithm.isEmpty())
        return QStringLiteral("--algo ppo|sac is needed");
    if (settings->algorithm != QLatin1String("ppo") && settings->algorithm != QLatin1String("sac"))
        return QStringLiteral("--algo takes ppo or sac, not '%1'").arg(settings->algorithm);
    // Tested with isSet so that the message names the missing option instead of reporting a bad
    // number.
    for (const char *name : {"trials", "steps"}) {
        if (!parser.isSet(QString::fromLatin1(name)))
            return QStringLiteral("--%1 is needed").arg(QString::fromLatin1(name));
    }
    bool ok = false;
    // toInt clears ok for text such as "abc" or "1e3" and for values beyond int, so those fall
    // into the range message.
    settings->trials = parser.value(QStringLiteral("trials")).toInt(&ok);
    if (!ok || settings->trials < 1 || settings->trials > kMostTrials)
        return QStringLiteral("--trials takes a whole number from 1 to %1").arg(kMostTrials);
    settings->steps = parser.value(QStringLiteral("steps")).toLongLong(&ok);
    if (!ok || settings->steps < 1)
        return QStringLiteral("--steps takes a positive whole number");
    settings->jobs = parser.value(QStringLiteral("jobs")).toInt(&ok);
    if (!ok || settings->jobs < 1 || settings->jobs > kMostJobs)
        return QStringLiteral("--jobs takes a whole number from 1 to %1").arg(kMostJobs);
    settings->seed = parser.value(QStringLiteral("seed")).toLongLong(&ok);
    if (!ok || settings->seed < 0 || settings->seed > kMostSeed)
        return QStringLiteral("--seed takes a whole number from 0 to %1").arg(kMostSeed);
    settings->study = parser.value(QStringLiteral("study"));
    // Only a given but blank --study is refused; an unset one stays empty and selects the default
    // database.
    if (parser.isSet(QStringLiteral("study")) && settings->study.trimmed().isEmpty())
        return QStringLiteral("--study takes a file or a storage URL");
    settings->python = parser.value(QStringLiteral("python"));
    return QString();
}

QString TuneCommand::storageUrl(const TuneSettings &settings)
{
    if (isUrl(settings.study))
        return settings.study;
    return QStringLiteral("sqlite:///") + studyFile(settings);
}

// A URL has no folder of its own, so runs go into tuning beside the scene; otherwise they go
// beside the database file, keeping study and runs together.
QString TuneCommand::tuningFolder(const TuneSettings &settings)
{
    if (isUrl(settings.study))
        return QFileInfo(settings.scenePath).absoluteDir().filePath(QStringLiteral("tuning"));
    return QFileInfo(studyFile(settings)).absolutePath();
}

int TuneCommand::run(const QCommandLineParser &parser)
{
    TuneSettings settings;
    // Wrong usage exits with kWrongUsage and a pointer to --help, apart from kFailed, which covers
    // problems found while running.
    if (const QString usage = parse(parser, &settings); !usage.isEmpty()) {
        QTextStream(stderr) << "qorv tune: " << usage << "\nTry 'qorv tune --help'.\n";
        return CommandSession::kWrongUsage;
    }
    TuneCommand command(settings);
    return command.exec();
}

int TuneCommand::exec()
{
    QTextStream out(stdout);
    QString error;
    // Refused here, once, rather than by every trial.
    if (!readExportableScene(m_settings.scenePath, &error)) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    pythonchoice::Choice chosen;
    if (!pythonchoice::choose(m_settings.python, &chosen, &error)) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    const QString python = chosen.path;
    // The version line is printed only when choose reported a version.
    if (!chosen.foundVersion.isEmpty())
        out << "Python: " << python << " (" << chosen.foundVersion << ")\n";

    const QString folder = tuningFolder(m_settings);
    // The temporary folder holding tune.py is removed when exec returns, which is after
    // session.exec has run the whole search.
    QTemporaryDir work;
    const QString driver = work.filePath(QStringLiteral("tune.py"));
    QFile resource(QStringLiteral(":/tune.py"));
    if (!work.isValid() || !resource.open(QIODevice::ReadOnly)
        || !filewriter::replaceText(driver, QString::fromUtf8(resource.readAll()))) {
        CommandLine::fail(kCommand,
                          QStringLiteral("Writing the tuning program: ") + work.errorString());
        return CommandSession::kFailed;
    }
    // mkpath also succeeds for an existing folder, so continuing a study passes here.
    if (!QDir().mkpath(folder)) {
        CommandLine::fail(kCommand, QStringLiteral("Saving: cannot create the folder %1")
                                        .arg(QDir::toNativeSeparators(folder)));
        return CommandSession::kFailed;
    }

    // "qorv" lets the driver start each trial with this same executable. The study name repeats
    // the default file's stem, SCENE-ALGO, so rerunning with the same scene and algorithm
    // continues the same study.
    const QJsonObject driverSettings{
        {QStringLiteral("qorv"), QCoreApplication::applicationFilePath()},
        {QStringLiteral("scene"), QFileInfo(m_settings.scenePath).absoluteFilePath()},
        {QStringLiteral("scene_name"), sceneName(m_settings)},
        {QStringLiteral("algo"), m_settings.algorithm},
        {QStringLiteral("trials"), m_settings.trials},
        {QStringLiteral("steps"), m_settings.steps},
        {QStringLiteral("jobs"), m_settings.jobs},
        {QStringLiteral("storage"), storageUrl(m_settings)},
        {QStringLiteral("study"),
         QStringLiteral("%1-%2").arg(sceneName(m_settings), m_settings.algorithm)},
        {QStringLiteral("folder"), folder},
        {QStringLiteral("python"), QFileInfo(python).absoluteFilePath()},
        {QStringLiteral("seed"), m_settings.seed},
        {QStringLiteral("base_file"),
         hyperparameterfile::besideScene(m_settings.scenePath, m_settings.algorithm)},
    };
    PythonJob job;
    job.interpreter = python;
    // Python's -I runs the driver isolated from user site-packages and PYTHON* environment
    // variables.
    job.arguments = {
        QStringLiteral("-I"), driver,
        QString::fromUtf8(QJsonDocument(driverSettings).toJson(QJsonDocument::Compact))};
    job.streamOutput = true;
    job.ownProcessGroup = true;

    // m_session points at this stack object, so it is valid only while exec runs; every lambda
    // below that uses it runs inside session.exec.
    CommandSession session(kCommand);
    m_session = &session;
    m_runner = new PythonRunner(this);
    // On SIGINT or SIGTERM, while the driver runs, only the driver is interrupted and a grace
    // period of kStopGraceMs (60 s) starts. If the driver is still running when it expires, it is
    // stopped outright and the run ends as a failure.
    session.watchSignals(
        QStringLiteral("stopping the running trials; the study is kept..."),
        [this] { return m_runner->isRunning(); },
        [this] {
            // The driver alone: it stops its trials in order and still prints the table.
            m_runner->interrupt();
            m_session->startGrace(kStopGraceMs, [this] {
                // The timer can fire after driverEnded has already run, or once the driver is
                // gone; both cases leave it a no-op.
                if (!m_running || !m_runner->isRunning())
                    return;
                m_runner->stop();
                driverEnded(false, QStringLiteral("the trials did not stop within %1 s and "
                                                  "were ended")
                                       .arg(kStopGraceMs / 1000));
            });
        });
    // Flushed per chunk so progress shows promptly even when stdout is a pipe.
    connect(m_runner, &PythonRunner::outputRead, this, [](const QByteArray &chunk) {
        QTextStream(stdout) << QString::fromUtf8(chunk) << Qt::flush;
    });
    connect(m_runner, &PythonRunner::errorLineRead, this, [](const QByteArray &line) {
        QTextStream(stderr) << QString::fromUtf8(line) << Qt::endl;
    });
    connect(m_runner, &PythonRunner::finished, this, [this] { driverEnded(true, QString()); });
    connect(m_runner, &PythonRunner::failed, this, [this](const QString &message, int exitCode) {
        // The driver's code 3 means every trial failed; the trials' own errors have already gone
        // to stderr, so a short message is enough.
        driverEnded(false, exitCode == kEveryTrialFailed
                               ? QStringLiteral("every trial failed (see above)")
                               : message);
    });
    // Prints e.g. "Tuning PPO on maze.envscn: 20 trials of 50000 steps, 2 at a time; runs in
    // /work/tuning".
    out << "Tuning " << m_settings.algorithm.toUpper() << " on "
        << QFileInfo(m_settings.scenePath).fileName() << ": " << m_settings.trials
        << (m_settings.trials == 1 ? " trial of " : " trials of ") << m_settings.steps << " steps, "
        << m_settings.jobs << " at a time; runs in " << QDir::toNativeSeparators(folder) << "\n";
    // Flushed before the driver starts so this line comes before its output.
    out.flush();
    m_runner->start(job);
    const int code = session.exec();
    // Cleared before stop(0) so that any finished or failed signal raised while stopping finds
    // driverEnded a no-op; no driver outlives exec.
    m_running = false;
    m_runner->stop(0);
    return code;
}

// Reached from the runner's finished and failed signals and from the grace timeout; only the first
// call acts.
void TuneCommand::driverEnded(bool succeeded, const QString &message)
{
    if (!m_running)
        return;
    m_running = false;
    // The stop grace is cancelled so its timer cannot stop the runner after the session has been
    // given its result.
    m_session->stopGrace();
    // A stop signal outranks success and failure, giving 128 + signal as the exit code, e.g. 130
    // for SIGINT. The message suggests rerunning because the study is kept.
    if (const int signal = m_session->stopSignal()) {
        QTextStream(stdout) << m_session->stoppedText() << "; continue with the same command\n"
                            << Qt::flush;
        m_session->finish(128 + signal);
    } else if (!succeeded) {
        m_session->fail(QStringLiteral("Tuning: ") + message);
    } else {
        m_session->finish(CommandSession::kDone);
    }
}
