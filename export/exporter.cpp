/*
 * Runs one export as a staged pipeline. exportForTraining() reads the scene at once and builds a
 * template module; a scene with a script has it decoded and handed to the first Python analysis.
 * Each runner reply goes to analysisFinished(), which uses m_status to choose the handler. At
 * ParsingScript, callsAnalysed() rewrites the script and starts the second analysis;
 * functionsAnalysed() then takes the class name, applies the replacements and emits exported().
 * m_script is filled only while a script export is in flight, and fail(), cancel() and success
 * clear it, so a reply arriving with it empty is dropped.
 */
#include "export/exporter.h"

#include "export/callreply.h"
#include "export/functionreply.h"
#include "export/scenedescription.h"
#include "export/scriptrewriter.h"
#include "python/analysisinterpreter.h"
#include "python/pythonrunner.h"
#include "scene/joint.h"
#include "scene/scene.h"
#include "scene/shape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The stage as the loading window names it, without its trailing dots.
QString stageName(Status status)
{
    // Dots are chopped one at a time, so a text ending in "..." loses all three.
    QString name = statusText(status);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

} // namespace

Exporter::Exporter(QObject *parent)
    : QObject(parent)
    , m_runner(new PythonRunner(this))
{
    // Registration lets SceneMeta and Status travel through queued signal connections.
    qRegisterMetaType<SceneMeta>();
    qRegisterMetaType<Status>();
    connect(m_runner, &PythonRunner::finished, this,
            [this](const QByteArray &out, const QByteArray &) { analysisFinished(out); });
    connect(m_runner, &PythonRunner::failed, this, &Exporter::analysisFailed);
}

Exporter::~Exporter() = default;

void Exporter::setStatus(Status status)
{
    m_status = status;
    emit statusChanged(status);
}

void Exporter::fail(const QString &message)
{
    // Clearing the script first makes any later reply from the runner be ignored.
    m_script.reset();
    // m_status still holds the stage at which the failure happened, so the message begins with
    // that stage's name.
    emit failed(stageName(m_status) + QStringLiteral(": ") + message);
}

void Exporter::failInScript(const QString &message)
{
    // "line N: what" becomes "FILE, line N: what" with the user's line beneath, as Python names
    // a place; a message about the whole script names the file alone.
    static const QRegularExpression linePrefix(QStringLiteral("\\Aline (\\d+): "));
    const QString file = QDir::toNativeSeparators(m_scriptPath);
    const QRegularExpressionMatch match = linePrefix.match(message);
    if (!match.hasMatch()) {
        fail(file + QStringLiteral(": ") + message);
        return;
    }
    const int line = match.captured(1).toInt();
    QString text = QStringLiteral("%1, line %2: %3")
                       .arg(file)
                       .arg(line)
                       .arg(message.mid(match.capturedLength()));
    const QStringList lines = m_merge.original.split(QLatin1Char('\n'));
    // A line number outside the script, or a blank line, adds no quoted line.
    if (line >= 1 && line <= lines.size() && !lines.at(line - 1).trimmed().isEmpty())
        text += QStringLiteral("\n    ") + lines.at(line - 1).trimmed();
    fail(text);
}

void Exporter::cancel()
{
    m_runner->stop(0);
    // Together with stopping the runner, clearing m_script drops a reply that is already queued.
    m_script.reset();
}

void Exporter::exportForTraining(Scene *scene)
{
    // An earlier export still analysing its script ends here, unreported.
    cancel();

    setStatus(ProcessingScene);
    const SceneDescription description = describeScene(scene);
    // The template is built before the script is read, so an unreadable template fails at the
    // scene stage.
    m_code =
        buildEnvironmentModule(description, QStringLiteral("dummy"), QStringLiteral("Dummy"), true);
    m_meta = collectSceneMeta(scene);
    // Body names are collected first, then joint names; generatedPrefix() receives them.
    m_sceneNames.clear();
    const DescribedObjects objects = describedObjects(scene);
    for (const Shape *body : objects.bodies)
        m_sceneNames.append(body->name());
    for (const Joint *joint : objects.joints)
        m_sceneNames.append(joint->name());
    if (m_code.isEmpty()) {
        fail(QStringLiteral("the environment template cannot be read"));
        return;
    }

    const QString path = scene->scriptPath();
    // Stored absolute, so failure messages name the file whatever the working directory.
    m_scriptPath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_merge = defaultScriptMerge();
    // Without a script, the default merge is applied and exported() is emitted within this call.
    if (path.isEmpty()) {
        setStatus(GeneratingEnvironment);
        m_code = applyReplacements(m_code, scriptReplacements(m_merge));
        emit exported(m_code, m_meta);
        return;
    }

    setStatus(ParsingScript);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read the script ") + path + QStringLiteral(": ")
             + file.errorString());
        return;
    }
    QString text;
    QString error;
    if (!ScriptText::decode(file.readAll(), &text, &error)) {
        failInScript(error);
        return;
    }
    // Set only after a successful decode, since it marks the export as in flight for the reply
    // handlers.
    m_script.emplace(text);
    m_merge.original = text;
    startAnalysis(QStringLiteral(":/parser_call.py"), text);
}

bool Exporter::startAnalysis(const QString &program, const QString &text)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("the analysis program cannot be read"));
        return false;
    }
    // The job runs isolated (-I): a json.py or ast.py in the working folder must not replace
    // the standard module. The script goes on stdin, whatever its size.
    PythonJob job = analysisinterpreter::job(
        {QStringLiteral("-c"), QString::fromUtf8(file.readAll())}, text.toUtf8());
    // A set interpreter overrides the job's default; if both are empty, the export fails.
    if (!m_interpreter.isEmpty())
        job.interpreter = m_interpreter;
    // The timeout applies to each run, so each of the two analyses gets the full time.
    job.timeoutMs = m_timeoutMs;
    if (job.interpreter.isEmpty()) {
        fail(QStringLiteral("no Python interpreter for the script analysis was found"));
        return false;
    }
    m_runner->start(job);
    return true;
}

void Exporter::analysisFinished(const QByteArray &reply)
{
    if (!m_script)
        return;
    // ParsingScript is set before the first analysis starts and GeneratingEnvironment before the
    // second, so the status tells which program replied.
    if (m_status == ParsingScript)
        callsAnalysed(reply);
    else
        functionsAnalysed(reply);
}

void Exporter::analysisFailed(const QString &message, int, bool, const QByteArray &errorTail)
{
    if (!m_script)
        return;
    QString text = QStringLiteral("the script analysis failed: ") + message;
    // The last line of a traceback says what went wrong.
    const QList<QByteArray> lines = errorTail.trimmed().split('\n');
    // A tail ending "SyntaxError: invalid syntax" adds " (SyntaxError: invalid syntax)" to the
    // message.
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
        text += QStringLiteral(" (") + QString::fromUtf8(lines.last().trimmed()) + QLatin1Char(')');
    fail(text);
}

void Exporter::callsAnalysed(const QByteArray &replyText)
{
    CallReply reply;
    // The reply is read against the decoded script, so its call positions refer to that text.
    if (!reply.read(replyText, *m_script)) {
        failInScript(reply.error());
        return;
    }
    ScriptRewriter rewriter;
    const QString prefix = ScriptRewriter::generatedPrefix(reply.longest(), m_sceneNames);
    if (!rewriter.rewrite(m_script->text(), reply.calls(), prefix)) {
        failInScript(rewriter.error());
        return;
    }
    // The status changes before the second analysis starts, so its reply reaches
    // functionsAnalysed().
    setStatus(GeneratingEnvironment);
    // Initialised by position, so the order follows the declaration of ScriptMerge.
    m_merge = {prefix,
               QString(),
               rewriter.rewardNames(),
               rewriter.usesContacts(),
               rewriter.script(),
               m_scriptPath,
               m_script->text()};
    // The second program analyses the rewritten script, not the user's original.
    startAnalysis(QStringLiteral(":/parser_funcdef.py"), m_merge.script);
}

void Exporter::functionsAnalysed(const QByteArray &replyText)
{
    FunctionReply reply;
    if (!reply.read(replyText)) {
        failInScript(reply.error());
        return;
    }
    // Cleared before emitting, so a late signal from the runner is ignored.
    m_script.reset();
    m_merge.envName = reply.envName();
    // The reward names are copied into the metadata so exported() carries them.
    m_meta.rewardNames = m_merge.rewardNames;
    m_code = applyReplacements(m_code, scriptReplacements(m_merge));
    emit exported(m_code, m_meta);
}
