/*
 * Runs a Python child that turns a saved model into an ONNX graph. start() joins two embedded
 * scripts into one -c program, sends the job's settings as compact JSON on standard input and
 * hands the child to a PythonRunner. Standard output arrives in chunks that outputRead() cuts into
 * trimmed, non-empty lines for lineRead(). A standard-error line that begins with the misfit
 * marker is kept as readable text. When the child ends, finished() carries the out path; otherwise
 * failed() carries the misfit text, the last line the child left, or the runner's own message.
 */
#include "training/policyexport.h"

#include "export/packageexport.h"
#include "export/sceneexport.h"
#include "python/pythonrunner.h"
#include "training/playlauncher.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The child's exit code for a model whose spaces do not fit the scene.
constexpr int kMisfitExitCode = 3;
const QString kModuleName = QStringLiteral("scene");

} // namespace

PolicyExport::PolicyExport(QObject *parent)
    : QObject(parent)
    , m_runner(new PythonRunner(this))
{
    connect(m_runner, &PythonRunner::outputRead, this, &PolicyExport::outputRead);
    connect(m_runner, &PythonRunner::errorLineRead, this, &PolicyExport::errorLineRead);
    // Feeding a newline first flushes a last line the child wrote without a trailing newline, so
    // it is emitted before finished().
    connect(m_runner, &PythonRunner::finished, this, [this] {
        outputRead("\n");
        emit finished(m_out);
    });
    connect(m_runner, &PythonRunner::failed, this, &PolicyExport::childFailed);
}

PolicyExport::~PolicyExport() = default;

QString PolicyExport::writePackage(Scene *scene, const QString &folder, QString *error)
{
    SceneExport result;
    if (!exportSceneNow(scene, &result, error))
        return {};
    if (exportScenePackage(scene, folder, kModuleName, QStringLiteral("SceneEnv"), result.merge,
                           error)
            .isEmpty())
        return {};
    return kModuleName;
}

void PolicyExport::start(const Job &job)
{
    QFile loader(QStringLiteral(":/rllibpolicy.py"));
    QFile file(QStringLiteral(":/exportpolicy.py"));
    // Both scripts are embedded resources; if either cannot be opened, failed() is emitted and no
    // child is started.
    if (!loader.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadOnly)) {
        emit failed(QStringLiteral("the policy exporter is missing from this build"));
        return;
    }
    // A partial line or misfit text left by an earlier job is cleared here, so it cannot leak into
    // this job's lines or outcome.
    m_out = job.out;
    m_pending.clear();
    m_misfit.clear();
    // An empty requirements path is sent as JSON null rather than an empty string, and the seed is
    // fixed at 0.
    const QJsonObject settings{
        {QStringLiteral("model"), job.model},
        {QStringLiteral("package"), job.packageRoot},
        {QStringLiteral("module"), job.moduleName},
        {QStringLiteral("out"), job.out},
        {QStringLiteral("requirements"),
         job.requirements.isEmpty() ? QJsonValue() : QJsonValue(job.requirements)},
        {QStringLiteral("scene"), job.sceneName},
        {QStringLiteral("observations"), QJsonArray::fromStringList(job.observationNames)},
        {QStringLiteral("actions"), QJsonArray::fromStringList(job.actionNames)},
        {QStringLiteral("qorv"), QStringLiteral(QORV_VERSION)},
        {QStringLiteral("samples"), job.samples},
        {QStringLiteral("episodes"), job.episodes},
        {QStringLiteral("max_steps"), job.maxSteps},
        {QStringLiteral("seed"), 0},
    };
    PythonJob python;
    python.interpreter = job.python;
    // -I runs Python in isolated mode, ignoring user site-packages and PYTHON* environment
    // variables. The loader's text comes first, separated by a newline, so both scripts run as one
    // program.
    python.arguments = {QStringLiteral("-I"), QStringLiteral("-c"),
                        QString::fromUtf8(loader.readAll() + '\n' + file.readAll())};
    python.standardInput = QJsonDocument(settings).toJson(QJsonDocument::Compact);
    python.streamOutput = true;
    python.ownProcessGroup = true;
    m_runner->start(python);
}

void PolicyExport::stop(int graceMs)
{
    m_runner->stop(graceMs);
}

bool PolicyExport::isRunning() const
{
    return m_runner->isRunning();
}

void PolicyExport::outputRead(const QByteArray &chunk)
{
    m_pending += chunk;
    // For a pending "ab\ncd" the loop emits "ab" and keeps "cd" until a later chunk brings its
    // newline; lines that are blank after trimming are dropped.
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            emit lineRead(line);
    }
}

void PolicyExport::errorLineRead(const QByteArray &line)
{
    // The text after the marker is parsed as JSON; text that does not parse gives an empty object
    // to misfitText.
    static const QByteArray marker = "<<MISFIT>>";
    if (line.startsWith(marker))
        m_misfit =
            PlayLauncher::misfitText(QJsonDocument::fromJson(line.mid(marker.size())).object());
}

void PolicyExport::childFailed(const QString &message, int exitCode, bool crashed,
                               const QByteArray &tail)
{
    outputRead("\n");
    // The misfit text is used only for a normal exit with code 3 that followed a marker line. A
    // crash or any other code falls through to the tail.
    if (!crashed && exitCode == kMisfitExitCode && !m_misfit.isEmpty()) {
        emit failed(m_misfit);
        return;
    }
    // The exporter says why on its last line; an unforeseen error leaves its traceback there.
    const QString said = QString::fromUtf8(tail).trimmed();
    if (said.isEmpty()) {
        emit failed(message);
        return;
    }
    // For a tail "Traceback ...\n  ...\nValueError: bad", the message is "ValueError: bad".
    const QStringList lines = said.split(QLatin1Char('\n'));
    emit failed(lines.constLast().trimmed());
}
