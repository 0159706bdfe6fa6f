/*
 * Runs an environment check in two stages. start exports the scene through Exporter; exported then
 * writes the check program into a fresh temporary folder and starts it through PythonRunner. The
 * report arrives as a CHECK marker on the child's error output. Every outcome, whether that
 * report, the child's exit, its failure or an export failure, goes through finish, which emits
 * finished once per start and tears down the child and the folder.
 */
#include "training/environmentcheck.h"

#include "export/exporter.h"
#include "python/pythonrunner.h"
#include "training/trainingmarker.h"

#include <QTemporaryDir>

EnvironmentCheck::EnvironmentCheck(QObject *parent)
    : QObject(parent)
    , m_exporter(new Exporter(this))
    , m_runner(new PythonRunner(this))
{
    connect(m_exporter, &Exporter::exported, this, &EnvironmentCheck::exported);
    connect(m_exporter, &Exporter::statusChanged, this, &EnvironmentCheck::statusChanged);
    // An export failure ends the export stage, so isRunning turns false, and is reported as an
    // error row.
    connect(m_exporter, &Exporter::failed, this, [this](const QString &message) {
        m_exporting = false;
        finish(EnvCheckReport::failure(QStringLiteral("export"), message));
    });
    connect(m_runner, &PythonRunner::errorLineRead, this, [this](const QByteArray &line) {
        const std::optional<TrainingMarker> marker = TrainingMarker::read(line);
        if (marker && marker->name == "CHECK")
            finish(EnvCheckReport::fromJson(marker->payload));
    });
    // A normal exit also arrives here after a CHECK report; finish ignores it then, since the
    // report came first.
    connect(m_runner, &PythonRunner::finished, this,
            [this](const QByteArray &, const QByteArray &) {
                finish(EnvCheckReport::failure(
                    QStringLiteral("check"), QStringLiteral("The check ended without a report.")));
            });
    connect(m_runner, &PythonRunner::failed, this,
            [this](const QString &message, int, bool, const QByteArray &tail) {
                // The child's last output, if there is any, is added under the message to show why
                // it failed.
                const QString text = QString::fromUtf8(tail).trimmed();
                finish(EnvCheckReport::failure(
                    QStringLiteral("check"),
                    message + (text.isEmpty() ? QString() : QStringLiteral("\n") + text)));
            });
}

EnvironmentCheck::~EnvironmentCheck()
{
    m_runner->stop(0);
}

void EnvironmentCheck::start(Scene *scene, const QString &python,
                             const tryprogram::Settings &settings, int timeoutMs)
{
    // Any child from an earlier check is stopped and m_reported is reset, so this start reports
    // exactly once.
    m_runner->stop(0);
    m_python = python;
    m_settings = settings;
    m_timeoutMs = timeoutMs;
    m_reported = false;
    m_exporting = true;
    m_exporter->exportForTraining(scene);
}

bool EnvironmentCheck::isRunning() const
{
    return m_exporting || m_runner->isRunning();
}

void EnvironmentCheck::exported(const QString &module, const SceneMeta &)
{
    m_exporting = false;
    tryprogram::Settings settings = m_settings;
    settings.flagPrefix = m_exporter->scriptMerge().prefix;
    settings.scriptFile = m_exporter->scriptMerge().sourcePath;
    m_dir = std::make_unique<QTemporaryDir>();
    PythonJob job =
        tryprogram::job(m_python, tryprogram::compose(module, settings), *m_dir, settings.mode);
    // An empty interpreter while a Python path was given means the program could not be written
    // into the folder.
    if (job.interpreter.isEmpty() && !m_python.isEmpty()) {
        finish(EnvCheckReport::failure(
            QStringLiteral("check"),
            QStringLiteral("Could not write the check program to a temporary folder.")));
        return;
    }
    job.timeoutMs = m_timeoutMs;
    m_runner->start(job);
}

void EnvironmentCheck::finish(const EnvCheckReport &report)
{
    // Only the first outcome of a start is reported; later ones, such as the exit after a report,
    // are dropped.
    if (m_reported)
        return;
    m_reported = true;
    m_runner->stop(0);
    // Resetting the pointer deletes the temporary folder, after the child has been stopped.
    m_dir.reset();
    emit finished(report);
}
