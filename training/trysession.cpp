/*
 * Runs a scene by hand in a Python child and turns the child's two output streams into signals.
 * launch() exports the scene, exported() composes the program, and startChild() writes and starts
 * it. Standard output carries binary records: readOutput() cuts them into whole records, feeds
 * them to a TrainingRecordReader and can also save them to a run file. Standard error carries
 * marker lines that readErrorLine() parses; each one answers the single outstanding command. The
 * flags m_waiting and m_ready gate send(): a command goes out only when the child is ready and
 * idle, and an answer, a timeout or the child's end clears m_waiting.
 */
#include "training/trysession.h"

#include "export/exporter.h"
#include "python/pythonrunner.h"
#include "training/trainingmarker.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <limits>

namespace {

// Standard error kept for the report of a child that died.
constexpr qsizetype kErrorTailBytes = 16 * 1024;

// A number as the child sends it: non-finite values come as text.
double numberOf(const QJsonValue &value)
{
    // Finite numbers arrive as JSON numbers; only strings need special handling.
    if (!value.isString())
        return value.toDouble();
    const QString text = value.toString();
    if (text == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    // Any other string, and anything not "inf" or "-inf", becomes NaN.
    return std::numeric_limits<double>::quiet_NaN();
}

QList<double> numbersOf(const QJsonValue &value)
{
    // A value that is not an array gives an empty list, since toArray() then returns an empty
    // array.
    QList<double> numbers;
    const QJsonArray array = value.toArray();
    numbers.reserve(array.size());
    for (const QJsonValue &item : array)
        numbers.append(numberOf(item));
    return numbers;
}

} // namespace

// The reader starts with a zero layout, so records() has an object to return even before the first
// export.
TrySession::TrySession(QObject *parent)
    : QObject(parent)
    , m_exporter(new Exporter(this))
    , m_runner(new PythonRunner(this))
    , m_stepTimer(new QTimer(this))
    , m_records(std::make_unique<TrainingRecordReader>(0, 0, 0))
{
    // A single shot is enough: each timed command starts the timer afresh, and every answer stops
    // it.
    m_stepTimer->setSingleShot(true);
    connect(m_stepTimer, &QTimer::timeout, this, &TrySession::timedOut);
    connect(m_exporter, &Exporter::exported, this, &TrySession::exported);
    connect(m_exporter, &Exporter::failed, this, &TrySession::failed);
    connect(m_runner, &PythonRunner::outputRead, this, &TrySession::readOutput);
    connect(m_runner, &PythonRunner::errorLineRead, this, &TrySession::readErrorLine);
    // The child exited by itself. Clearing both flags refuses commands until a restart reaches
    // ready() again.
    connect(m_runner, &PythonRunner::finished, this,
            [this](const QByteArray &, const QByteArray &) {
                m_stepTimer->stop();
                m_waiting = m_ready = false;
                emit ended(QStringLiteral("The environment's process ended."),
                           QString::fromUtf8(m_errorTail).trimmed());
            });
    connect(m_runner, &PythonRunner::failed, this,
            [this](const QString &message, int exitCode, bool crashed, const QByteArray &) {
                m_stepTimer->stop();
                m_waiting = m_ready = false;
                const QString tail = QString::fromUtf8(m_errorTail).trimmed();
                // A failure with no positive exit code, no crash and an empty error tail is
                // reported through failed(), like a start that did not happen. Anything else goes
                // to ended() together with the tail.
                if (exitCode <= 0 && !crashed && tail.isEmpty())
                    emit failed(message);
                else
                    emit ended(message, tail);
            });
}

TrySession::~TrySession()
{
    // The child is stopped first. m_dir is destroyed afterwards with the other members, and
    // QTemporaryDir removes its folder then.
    m_runner->stop(0);
}

void TrySession::setAnalysisInterpreter(const QString &path)
{
    m_exporter->setAnalysisInterpreter(path);
}

void TrySession::launch(Scene *scene, const QString &python)
{
    // The old child and program are dropped at once, so restart() does nothing while the new
    // export is under way. The child starts only from exported().
    m_runner->stop(0);
    m_python = python;
    m_program.clear();
    m_exporter->exportForTraining(scene);
}

// The mode stays Try. The layout is taken from meta before startChild(), because the new reader
// and the record cutting in readOutput() are sized from it.
void TrySession::exported(const QString &module, const SceneMeta &meta)
{
    tryprogram::Settings settings;
    settings.flagPrefix = m_exporter->scriptMerge().prefix;
    settings.scriptFile = m_exporter->scriptMerge().sourcePath;
    m_layout = recordLayoutOf(meta);
    m_program = tryprogram::compose(module, settings);
    startChild();
}

void TrySession::restart()
{
    // Nothing happens until an export has produced a program.
    if (!m_program.isEmpty())
        startChild();
}

void TrySession::startChild()
{
    // Every start clears all per-child state. Otherwise an old child's timer, half-read records or
    // error tail would carry over into the new one.
    m_runner->stop(0);
    m_stepTimer->stop();
    m_waiting = m_ready = false;
    m_pending.clear();
    m_errorTail.clear();
    m_records = std::make_unique<TrainingRecordReader>(
        m_layout.startLength(), m_layout.stepLength(), m_layout.rewardCount());
    // Each start gets a fresh folder, and replacing the pointer removes the previous one.
    m_dir = std::make_unique<QTemporaryDir>();
    const PythonJob job = tryprogram::job(m_python, m_program, *m_dir, tryprogram::Mode::Try);
    // An empty interpreter with a non-empty m_python means the write failed. When m_python itself
    // is empty, the job goes to the runner as it is.
    if (job.interpreter.isEmpty() && !m_python.isEmpty()) {
        emit failed(QStringLiteral("Could not write the program to a temporary folder."));
        return;
    }
    // Waiting for the environment to be built counts as a command: the first answer is ready().
    m_waiting = true;
    m_runner->start(job);
}

void TrySession::stop()
{
    m_stepTimer->stop();
    m_runner->stop(0);
    m_waiting = m_ready = false;
    // Any recording is closed and the folder removed. m_program is kept, so restart() can start
    // the child again in a new folder.
    stopRecording();
    m_dir.reset();
}

bool TrySession::isRunning() const
{
    return m_runner->isRunning();
}

qint64 TrySession::processId() const
{
    return m_runner->processId();
}

QString TrySession::programFolder() const
{
    return m_dir ? m_dir->path() : QString();
}

bool TrySession::reset(std::optional<qint64> seed)
{
    // Without a seed, the command carries JSON null.
    return send({{QStringLiteral("op"), QStringLiteral("reset")},
                 {QStringLiteral("seed"), seed ? QJsonValue(*seed) : QJsonValue()}},
                true);
}

bool TrySession::step(const QList<double> &action)
{
    QJsonArray values;
    for (double value : action)
        values.append(value);
    return send(
        {{QStringLiteral("op"), QStringLiteral("step")}, {QStringLiteral("action"), values}}, true);
}

bool TrySession::check(int episodes, int steps)
{
    // A check may take long; it has no step timeout.
    return send({{QStringLiteral("op"), QStringLiteral("check")},
                 {QStringLiteral("episodes"), episodes},
                 {QStringLiteral("steps"), steps}},
                false);
}

// A command is refused while another one waits or before ready(). A failed write leaves both flags
// as they were, so the caller may try again.
bool TrySession::send(const QJsonObject &command, bool timed)
{
    if (m_waiting || !m_ready)
        return false;
    if (!m_runner->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n'))
        return false;
    m_waiting = true;
    if (timed)
        m_stepTimer->start(m_stepTimeoutMs);
    return true;
}

bool TrySession::startRecording(const QString &path, const QString &sceneName, QString *error)
{
    runfile::RunInfo info;
    info.layout = m_layout;
    info.algorithm = QStringLiteral("by hand");
    info.sceneName = sceneName;
    info.started = QDateTime::currentDateTime();
    // If the saver cannot open the file, it fills *error and nothing changes.
    if (!m_saver.open(path, info, error))
        return false;
    // The file begins with an episode start, so the replay can draw it from its first record.
    m_saving = false;
    return true;
}

void TrySession::stopRecording()
{
    m_saver.close();
    m_saving = false;
}

void TrySession::readOutput(const QByteArray &bytes)
{
    // Cut into whole records here, so that a recording starts exactly at an episode start.
    m_pending += bytes;
    // Each record is one type byte followed by 4 bytes per float. A start length of 3 gives a
    // 13-byte type-0 record.
    const qsizetype lengths[2] = {1 + 4 * qsizetype(m_layout.startLength()),
                                  1 + 4 * qsizetype(m_layout.stepLength())};
    qsizetype at = 0;
    bool added = false;
    while (at < m_pending.size()) {
        const auto type = static_cast<signed char>(m_pending[at]);
        // Anything else is the reader's to report as corrupt.
        const qsizetype length = (type == 0 || type == 1) ? lengths[type] : m_pending.size() - at;
        // An incomplete record stays in m_pending until more bytes arrive.
        if (m_pending.size() - at < length)
            break;
        const QByteArrayView record(m_pending.constData() + at, length);
        if (m_saver.isOpen()) {
            // Saving switches on at the first type-0 record after startRecording() and stays on.
            m_saving = m_saving || type == 0;
            if (m_saving)
                m_saver.append(record.toByteArray());
        }
        m_records->feed(record);
        added = true;
        at += length;
    }
    // Only the bytes that were consumed are dropped; the partial tail is kept for the next read.
    m_pending.remove(0, at);
    // The budget is checked after feeding, so one read may exceed it before the reader starts
    // again.
    if (m_records->storedBytes() > m_recordBudget)
        restartRecords();
    if (added)
        emit recordsRead();
}

void TrySession::restartRecords()
{
    // A single type-0 record is rebuilt from the newest episode's start values and fed to a fresh
    // reader, so drawing goes on from that episode with its steps gone. Without a start, an empty
    // record is fed.
    const int episode = m_records->episodeCount() - 1;
    const float *start = m_records->startRecord(episode);
    QByteArray record;
    if (start) {
        record.append(char(0));
        record.append(reinterpret_cast<const char *>(start),
                      qsizetype(sizeof(float)) * m_layout.startLength());
    }
    m_records = std::make_unique<TrainingRecordReader>(
        m_layout.startLength(), m_layout.stepLength(), m_layout.rewardCount());
    m_records->feed(record);
    emit recordsRestarted();
}

void TrySession::readErrorLine(const QByteArray &line)
{
    const std::optional<TrainingMarker> marker = TrainingMarker::read(line);
    // CHECK answers check(). Any other line, whether a marker or not, goes to the error tail that
    // ended() reports.
    if (!marker || !marker->name.startsWith("TRY_")) {
        if (marker && marker->name == "CHECK") {
            answered();
            emit checked(EnvCheckReport::fromJson(marker->payload));
            return;
        }
        m_errorTail.append(line).append('\n');
        // The tail is trimmed from the front, so the newest kErrorTailBytes are kept.
        if (m_errorTail.size() > kErrorTailBytes)
            m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
        return;
    }
    const QJsonObject &payload = marker->payload;
    // TRY_READY answers the wait that startChild() set. m_ready is set before answered() and
    // ready(), so a ready() handler can send reset() at once.
    if (marker->name == "TRY_READY") {
        TryInfo info;
        info.observationLow = numbersOf(payload.value(QStringLiteral("observationLow")));
        info.observationHigh = numbersOf(payload.value(QStringLiteral("observationHigh")));
        info.actionLow = numbersOf(payload.value(QStringLiteral("actionLow")));
        info.actionHigh = numbersOf(payload.value(QStringLiteral("actionHigh")));
        const QJsonArray bounds = payload.value(QStringLiteral("sceneActionBounds")).toArray();
        for (const QJsonValue &bound : bounds) {
            const QJsonArray pair = bound.toArray();
            // A pair with fewer than two entries gives undefined values, which numberOf() turns
            // into 0.
            info.sceneActionBounds.append({numberOf(pair.at(0)), numberOf(pair.at(1))});
        }
        const QJsonArray names = payload.value(QStringLiteral("rewardNames")).toArray();
        for (const QJsonValue &name : names)
            info.rewardNames.append(name.toString());
        // If stepsPerSecond is missing, 60 is used.
        info.stepsPerSecond = payload.value(QStringLiteral("stepsPerSecond")).toDouble(60);
        m_info = info;
        m_ready = true;
        answered();
        emit ready(m_info);
    } else if (marker->name == "TRY_RESET") {
        answered();
        emit resetDone(numbersOf(payload.value(QStringLiteral("observation"))),
                       payload.value(QStringLiteral("episode")).toInt());
    } else if (marker->name == "TRY_STEP") {
        TryStep step;
        step.observation = numbersOf(payload.value(QStringLiteral("observation")));
        step.rewards = numbersOf(payload.value(QStringLiteral("rewards")));
        step.terminated = payload.value(QStringLiteral("terminated")).toBool();
        step.truncated = payload.value(QStringLiteral("truncated")).toBool();
        step.step = payload.value(QStringLiteral("step")).toInt();
        step.stepSeconds = payload.value(QStringLiteral("seconds")).toDouble();
        step.endFile = payload.value(QStringLiteral("endFile")).toString();
        step.endLine = payload.value(QStringLiteral("endLine")).toInt();
        // The wait is cleared before the signal, so a stepped() handler can send the next step
        // right away.
        answered();
        emit stepped(step);
    } else if (marker->name == "TRY_ERROR") {
        TryError error;
        error.doing = payload.value(QStringLiteral("doing")).toString();
        error.message = payload.value(QStringLiteral("message")).toString();
        error.file = payload.value(QStringLiteral("file")).toString();
        error.line = payload.value(QStringLiteral("line")).toInt();
        error.traceback = payload.value(QStringLiteral("traceback")).toString();
        // A script failure answers the command but leaves m_ready set, so reset() can follow. An
        // unknown TRY_ name is neither answered nor kept in the tail.
        answered();
        emit scriptFailed(error);
    }
}

void TrySession::answered()
{
    m_stepTimer->stop();
    m_waiting = false;
}

void TrySession::timedOut()
{
    // A timeout that comes after its answer is ignored.
    if (!m_waiting)
        return;
    // A stalled child is ended, and m_ready stays false until restart() reaches ready() again.
    m_runner->stop(0);
    m_waiting = m_ready = false;
    emit stalled(m_stepTimeoutMs);
}
