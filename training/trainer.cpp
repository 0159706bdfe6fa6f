/*
 * Runs one training job as a child Python process and turns what it sends back into the run's
 * state. Standard output is saved to the run file and fed to the record reader. Standard error is
 * kept as a bounded tail and scanned for markers that fill in the settings, evaluations and saved
 * model. The runner's finished and failed signals, and stop(), all lead to end(): it records the
 * outcome once, writes the summary when data came, and otherwise turns the end into a failure and
 * deletes what the empty start left on disk. The first data opens the training window, and closing
 * that window stops the run and deletes the trainer.
 */
#include "training/trainer.h"

#include "core/filewriter.h"
#include "python/pythonrunner.h"
#include "training/hyperparameters.h"
#include "training/trainingmarker.h"
#include "training/trainingprogram.h"
#include "training/trainingwindow.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Built-in algorithms get their code from the training program. "custom" reads the user's file
// whole; an empty path or an unreadable file yields an empty string.
QString trainingCode(const QString &algorithm, const QString &customTrainFile,
                     const trainingprogram::Options &options = {})
{
    if (algorithm != QLatin1String("custom"))
        return trainingprogram::builtInCode(algorithm, options);
    QFile file(customTrainFile);
    if (customTrainFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The script is first composed with default options; setOptions composes it again with the real
// ones. The record reader is sized from the layout's start, step and reward lengths.
Trainer::Trainer(const QString &interpreterPath, const QString &module, const RecordLayout &layout,
                 const QString &algorithm, const QString &customTrainFile, QObject *parent)
    : QObject(parent)
    , m_program(interpreterPath)
    , m_algorithm(algorithm)
    , m_module(module)
    , m_customTrainFile(customTrainFile)
    , m_script(
          trainingprogram::compose(module, trainingCode(algorithm, customTrainFile), {}, algorithm))
    , m_layout(layout)
    , m_records(layout.startLength(), layout.stepLength(), layout.rewardCount())
    , m_runner(new PythonRunner(this))
{
    connect(m_runner, &PythonRunner::started, this, [this] { m_pid = m_runner->processId(); });
    connect(m_runner, &PythonRunner::outputRead, this, &Trainer::acceptOutput);
    connect(m_runner, &PythonRunner::errorLineRead, this, &Trainer::readErrorLine);
    // finished always maps to Finished with exit code 0, whether or not data came. end() decides
    // whether that counts as a failure.
    connect(
        m_runner, &PythonRunner::finished, this,
        [this](const QByteArray &, const QByteArray &tail) { end(RunOutcome::Finished, 0, tail); });
    connect(m_runner, &PythonRunner::failed, this,
            [this](const QString &message, int exitCode, bool crashed, const QByteArray &tail) {
                // A crash takes precedence over the exit code, and a positive exit code means
                // Failed. Anything else means the process never ran, so no outcome is set: the
                // message is reported and the run's files are removed.
                if (crashed)
                    end(RunOutcome::Crashed, 0, tail);
                else if (exitCode > 0)
                    end(RunOutcome::Failed, exitCode, tail);
                else {
                    fail(message); // it never ran
                    discardEmptyRun();
                }
            });
}

Trainer::~Trainer()
{
    // stop() does nothing unless the child still runs; otherwise it records the Stopped outcome
    // and emits ended before teardown.
    stop();
    // A run dropped before it started (the start was cancelled) has nothing to keep either.
    discardEmptyRun();
    // The window's destroyed handler is cut before the window is deleted, because that handler
    // would stop and deleteLater this trainer, which is already being destroyed.
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        delete m_window.data();
    }
}

QString Trainer::scriptDirectory() const
{
    return m_dir ? m_dir->path() : QString();
}

bool Trainer::isRunning() const
{
    return m_runner->isRunning();
}

void Trainer::setOptions(const trainingprogram::Options &options)
{
    m_options = options;
    // A program given through setProgram is kept; only the options are stored.
    if (m_scriptGiven)
        return;
    m_script = trainingprogram::compose(
        m_module, trainingCode(m_algorithm, m_customTrainFile, options), options, m_algorithm);
}

void Trainer::setProgram(const QString &script)
{
    m_script = script;
    m_scriptGiven = true;
}

bool Trainer::saveTo(const QString &path, const QString &sceneName, QString *error)
{
    runfile::RunInfo info;
    info.layout = m_layout;
    info.algorithm = m_algorithm;
    info.sceneName = sceneName;
    info.started = QDateTime::currentDateTime();
    // The header records the resolved options with the algorithm's defaults filled in, and a
    // negative seed is written as null. Run settings given through setRunSettings replace all of
    // these.
    const trainingprogram::Options options = trainingprogram::resolved(m_algorithm, m_options);
    info.settings = {
        {QStringLiteral("seed"), options.seed < 0 ? QJsonValue() : QJsonValue(options.seed)},
        {QStringLiteral("environments"), options.environments},
        {QStringLiteral("subprocesses"), options.subprocesses},
        {QStringLiteral("threads"), options.threads},
        {QStringLiteral("steps"), options.steps},
    };
    if (!options.resumeFrom.isEmpty())
        info.settings.insert(QStringLiteral("resumedFrom"), options.resumeFrom);
    if (!m_runSettings.isEmpty())
        info.settings = m_runSettings;
    if (!m_saver.open(path, info, error))
        return false;
    m_savePath = path;
    // The run name is the file name without its last suffix: "cart.envrun" gives "cart".
    setNames(sceneName, QFileInfo(path).completeBaseName());
    return true;
}

void Trainer::setNames(const QString &sceneName, const QString &runName)
{
    m_sceneName = sceneName;
    m_runName = runName;
}

void Trainer::endReplay(const QString &text, RunOutcome outcome, const QString &savedModel,
                        const QList<Evaluation> &evaluations)
{
    // Marking data as seen makes hasData() true for a replay. The evaluations are emitted one by
    // one, as during a live run, and ended comes last.
    m_dataSeen = true;
    m_savedModel = savedModel;
    m_stoppedEarly = outcome == RunOutcome::Stopped;
    m_outcome = outcome;
    m_endText = text;
    for (const Evaluation &evaluation : evaluations) {
        m_evaluations.append(evaluation);
        emit evaluated(evaluation);
    }
    emit ended(m_endText);
}

void Trainer::start()
{
    // The flag is set before anything can fail, so even a start that failed to write the program
    // is never retried.
    if (m_started)
        return;
    m_started = true;

    // A private folder (mode 0700): Python puts the program's folder first on its import path,
    // so nothing of another user may lie beside the program.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path =
        m_dir->isValid() ? m_dir->filePath(QStringLiteral("qorv_training.py")) : QString();
    QFile file(path);
    // A missing folder, a failed open, a failed write or a failed flush all report through fail(),
    // and the child is not started.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(m_script.toUtf8()) < 0
        || !file.flush()) {
        fail(QStringLiteral("Could not write the training program to a temporary folder."));
        return;
    }
    file.close();

    PythonJob job;
    job.interpreter = m_program;
    job.arguments = {path};
    job.streamOutput = true;
    // Its own process group, so that stopping reaches everything it starts, and it dies with the
    // editor however the editor ends; standard input is the null device.
    job.ownProcessGroup = true;
    // The runner keeps the same tail size that readErrorLine trims to.
    job.standardErrorTail = kErrorTailBytes;
    m_runner->start(job);
}

void Trainer::stop(int graceMs)
{
    // Without a running child this does nothing, so a second stop is harmless. If the runner has
    // already ended the run, end() keeps the earlier outcome.
    if (!m_runner->isRunning())
        return;
    m_runner->stop(graceMs);
    end(RunOutcome::Stopped, 0, m_errTail);
}

void Trainer::acceptOutput(const QByteArray &bytes)
{
    // Nothing more is read after a failure.
    if (m_failed || bytes.isEmpty())
        return;
    // The first non-empty output starts the clock for elapsedMs(), opens the window when enabled,
    // and emits dataStarted before any record is fed.
    if (!m_dataSeen) {
        m_dataSeen = true;
        m_clock.start();
        if (m_opensWindow)
            openWindow();
        emit dataStarted();
    }
    // Saved before it is read: a crash while reading still leaves the bytes on disk.
    m_saver.append(bytes);
    // The counts are compared before and after feeding, so recordsRead fires only when a read
    // completed a step or an episode. Bytes that only extend a partial record emit nothing.
    const qsizetype steps = m_records.stepCount();
    const int episodes = m_records.episodeCount();
    m_records.feed(bytes);
    if (m_records.stepCount() != steps || m_records.episodeCount() != episodes)
        emit recordsRead();
    // A corrupt stream is reported once, however many reads follow.
    if (m_records.isCorrupt() && !m_corruptReported) {
        m_corruptReported = true;
        emit streamCorrupt(m_records.error());
    }
}

void Trainer::readErrorLine(const QByteArray &line)
{
    // Keeps a tail for the window while the child runs; the runner bounds each line.
    m_errTail.append(line).append('\n');
    // The tail is trimmed from the front so that its last kErrorTailBytes bytes are kept; the cut
    // may fall inside a line.
    if (m_errTail.size() > kErrorTailBytes)
        m_errTail.remove(0, m_errTail.size() - kErrorTailBytes);
    // The tail still grows after a failure, but markers are no longer acted on.
    if (m_failed)
        return;
    if (const std::optional<TrainingMarker> marker = TrainingMarker::read(line))
        readMarker(marker->name, marker->payload);
}

void Trainer::readMarker(const QByteArray &name, const QJsonObject &payload)
{
    if (name == "IMPORT") {
        emit importFinished();
    } else if (name == "ACTION_SPACE") {
        // This marker fails the run only while no data has come. After data it changes nothing
        // here but is still passed on through markerRead.
        if (!m_dataSeen)
            fail(QStringLiteral("Action space has 0 actions."));
    } else if (name == "SETTINGS") {
        // settings.json is rewritten each time the program reports its settings.
        m_settings = payload;
        writeSettings();
        emit settingsReported(m_settings);
    } else if (name == "EVALUATION") {
        Evaluation evaluation;
        // Missing fields read as zero; the payload's "std" is stored as the spread.
        evaluation.step = payload.value(QStringLiteral("step")).toInteger();
        evaluation.mean = payload.value(QStringLiteral("mean")).toDouble();
        evaluation.spread = payload.value(QStringLiteral("std")).toDouble();
        evaluation.episodes = payload.value(QStringLiteral("episodes")).toInt();
        m_evaluations.append(evaluation);
        // The summary is rewritten after each evaluation, so the folder holds the evaluations even
        // if the editor ends mid-run.
        writeSummary();
        emit evaluated(evaluation);
    } else if (name == "PLAYING") {
        m_playTimeStep = payload.value(QStringLiteral("time_step")).toDouble();
    } else if (name == "EPISODE") {
        m_played.append({payload.value(QStringLiteral("return")).toDouble(),
                         payload.value(QStringLiteral("length")).toInteger()});
    } else if (name == "RESUMED") {
        m_resumedStep = payload.value(QStringLiteral("step")).toInteger();
    } else if (name == "STOPPED") {
        m_stoppedEarly = true;
        emit modelReported();
    } else if (name == "SAVED") {
        m_savedModel = payload.value(QStringLiteral("path")).toString();
        emit modelReported();
    }
    // Emitted for every marker, known or not, after the state above has been updated.
    emit markerRead(name, payload);
}

void Trainer::writeSettings()
{
    // Without a run folder nothing is written.
    if (m_options.runFolder.isEmpty())
        return;
    // What the program reported, with what only the editor knows: the interpreter and the plan.
    QJsonObject settings = m_settings;
    settings.insert(QStringLiteral("interpreter"), m_program);
    settings.insert(QStringLiteral("steps"), m_options.steps);
    settings.insert(QStringLiteral("evaluationInterval"), m_options.evaluationInterval);
    // Only what ran: a run without evaluations played no evaluation episodes.
    if (m_options.evaluationInterval > 0)
        settings.insert(QStringLiteral("evaluationEpisodes"), m_options.evaluationEpisodes);
    settings.insert(QStringLiteral("checkpointInterval"), m_options.checkpointInterval);
    if (!m_options.resumeFrom.isEmpty())
        settings.insert(QStringLiteral("resumedFrom"), m_options.resumeFrom);
    if (!m_customTrainFile.isEmpty())
        settings.insert(QStringLiteral("trainingFile"), m_customTrainFile);
    // Every value the model was built with, the defaults included, so that a run can be repeated
    // from its folder alone.
    const QJsonObject hyperparameters = hyperparameters::resolved(m_algorithm, m_options);
    if (!hyperparameters.isEmpty())
        settings.insert(QStringLiteral("hyperparameters"), hyperparameters);
    if (!m_options.hyperparameterFile.isEmpty())
        settings.insert(QStringLiteral("hyperparameterFile"), m_options.hyperparameterFile);
    const QByteArray bytes = QJsonDocument(settings).toJson();
    QString error;
    // A failed write does not stop the run. The message goes into the error tail, where reports
    // show it.
    if (!QDir().mkpath(m_options.runFolder)
        || !filewriter::replace(
            QDir(m_options.runFolder).filePath(QStringLiteral("settings.json")),
            [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); }, &error))
        m_errTail.append("Could not save the run's settings: " + error.toUtf8() + '\n');
}

void Trainer::end(RunOutcome outcome, int exitCode, const QByteArray &errorTail)
{
    // Only the first end counts. Later calls from the runner or from stop() return here.
    if (m_outcome != RunOutcome::None)
        return;
    m_outcome = outcome;
    m_endText = outcomeText(outcome, exitCode);
    m_errTail = errorTail;
    // With no data, the run's files are removed. A stop before data ends quietly; any other end
    // becomes a failure. A clean finish gets its own message, and the rest use the outcome text.
    if (!m_dataSeen) {
        discardEmptyRun();
        if (outcome != RunOutcome::Stopped) {
            // Ending before any data is a failure, whatever the exit code; it is worded as a
            // stop after data is, "Training stopped: exit code 1".
            const QString reason = outcome == RunOutcome::Finished ? QStringLiteral(
                                       "Training stopped: the training program ended without "
                                       "sending any data")
                                                                   : m_endText;
            // This reads the tail the runner handed in, which has just replaced m_errTail.
            const QString tail = this->errorTail();
            fail(reason + (tail.isEmpty() ? QString() : QStringLiteral("\n\n") + tail));
        }
    } else {
        writeSummary();
    }
    // ended is emitted for every outcome, a failure included.
    emit ended(m_endText);
}

void Trainer::writeSummary()
{
    // The run folder must already exist; this never creates it.
    if (m_options.runFolder.isEmpty() || !m_dataSeen || !QFileInfo(m_options.runFolder).isDir())
        return;
    QJsonArray evaluations;
    for (const Evaluation &evaluation : std::as_const(m_evaluations))
        evaluations.append(QJsonObject{
            {QStringLiteral("step"), evaluation.step},
            {QStringLiteral("mean"), evaluation.mean},
            {QStringLiteral("std"), evaluation.spread},
            {QStringLiteral("episodes"), evaluation.episodes},
        });
    QJsonObject summary{{QStringLiteral("evaluations"), evaluations}};
    // Any outcome other than Finished is written as "stopped".
    if (m_outcome != RunOutcome::None)
        summary.insert(QStringLiteral("outcome"), m_outcome == RunOutcome::Finished
                                                      ? QStringLiteral("finished")
                                                      : QStringLiteral("stopped"));
    if (m_stoppedEarly)
        summary.insert(QStringLiteral("stoppedEarly"), true);
    if (!m_savedModel.isEmpty())
        summary.insert(QStringLiteral("model"), m_savedModel);
    const QByteArray bytes = QJsonDocument(summary).toJson();
    QString error;
    if (!filewriter::replace(
            QDir(m_options.runFolder).filePath(QStringLiteral("summary.json")),
            [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); }, &error))
        m_errTail.append("Could not save the run's summary: " + error.toUtf8() + '\n');
}

void Trainer::discardEmptyRun()
{
    // Acts only for a run that was saving to a file and never got data.
    if (m_dataSeen || m_savePath.isEmpty())
        return;
    m_saver.close();
    QFile::remove(m_savePath);
    m_savePath.clear();
    // The run's folder goes too when it holds nothing but what this start wrote before failing:
    // its settings, the spaces' names and the empty folders the program made.
    const QString folder = m_options.runFolder;
    if (folder.isEmpty())
        return;
    QFile::remove(QDir(folder).filePath(QStringLiteral("settings.json")));
    QFile::remove(QDir(folder).filePath(QStringLiteral("spaces.json")));
    QStringList folders;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Prepending reverses the walk, so subfolders are tried before the folders holding them. rmdir
    // removes only empty folders, so anything holding other files stays.
    while (it.hasNext())
        folders.prepend(it.next());
    for (const QString &inner : std::as_const(folders))
        QDir().rmdir(inner);
    QDir().rmdir(folder);
}

void Trainer::fail(const QString &message)
{
    // Only the first failure is reported.
    if (m_failed)
        return;
    m_failed = true;
    // Queued: the receiver may show a modal box, which must not run inside the child's own
    // handlers or inside start().
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

QString Trainer::errorTail(int lines) const
{
    QStringList kept;
    const QList<QByteArray> all = m_errTail.split('\n');
    // Walks from the last line backwards until `lines` lines are kept.
    for (auto it = all.crbegin(); it != all.crend() && kept.size() < lines; ++it) {
        // A progress bar rewrites its line with carriage returns: its last state counts.
        QByteArray line = *it;
        // "10%\r50%\r" loses its trailing carriage return, and the part after the last one, "50%",
        // is kept.
        while (line.endsWith('\r'))
            line.chop(1);
        const qsizetype cr = line.lastIndexOf('\r');
        if (cr >= 0)
            line = line.mid(cr + 1);
        // The program's own markers (import, settings, evaluations...) are not for the reader.
        if (line.startsWith("<<") || (kept.isEmpty() && line.trimmed().isEmpty()))
            continue;
        kept.prepend(QString::fromUtf8(line));
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

void Trainer::openWindow()
{
    m_window = new TrainingWindow(this);
    // Closing the window stops the child and deletes the trainer later; the QPointer then reads
    // null.
    connect(m_window, &QObject::destroyed, this, [this] {
        stop();
        deleteLater();
    });
    m_window->showMaximized();
}

TrainingWindow *Trainer::window() const
{
    // Null before the first data, and again once the window has been destroyed.
    return m_window;
}
