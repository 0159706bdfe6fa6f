/*
 * Does the work shared by the policy export commands. prepare checks the model path and the
 * interpreter and fills a PolicyExport::Job with them and the scene's observation and action
 * names; job->out is left to the caller. runBlocking then drives a PolicyExport inside a
 * CommandSession. It echoes each output line, and turns finishing, failing or a stop signal into
 * the session's exit code.
 */
#include "cli/policyjobinput.h"

#include "cli/commandsession.h"
#include "cli/pythonchoice.h"
#include "training/playprogram.h"
#include "training/spacenames.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace policyjobinput {

namespace {

// Time the exporter gets to end once asked to stop.
constexpr int kStopGraceMs = 2000;

} // namespace

bool prepare(const QString &model, const QString &python, const QString &scenePath, Scene *scene,
             PolicyExport::Job *job, QString *error)
{
    const QFileInfo modelFile(model);
    // The folder test comes first because a folder passes exists(); only an RLlib checkpoint
    // folder is accepted.
    if (modelFile.isDir() && !playprogram::isCheckpointFolder(model)) {
        *error = QStringLiteral("Reading the model: %1 is a folder but not an RLlib checkpoint")
                     .arg(model);
        return false;
    }
    if (!modelFile.exists()) {
        *error = QStringLiteral("Reading the model: %1 does not exist").arg(model);
        return false;
    }
    // The job holds the absolute path, independent of the current folder.
    job->model = modelFile.absoluteFilePath();
    pythonchoice::Choice chosen;
    // choose writes its own "Finding Python: ..." text into *error on failure.
    if (!pythonchoice::choose(python, &chosen, error))
        return false;
    job->python = chosen.path;
    // The job's observation and action names come from the scene through SpaceNames.
    const SpaceNames names = SpaceNames::of(scene);
    job->sceneName = QFileInfo(scenePath).fileName();
    job->observationNames = names.observations;
    job->actionNames = names.actions;
    return true;
}

int runBlocking(const QString &command, const PolicyExport::Job &job)
{
    CommandSession session(command);
    PolicyExport exporter;
    QObject::connect(&exporter, &PolicyExport::lineRead, &session,
                     [](const QString &line) { QTextStream(stdout) << line << Qt::endl; });
    QObject::connect(&exporter, &PolicyExport::finished, &session,
                     [&session] { session.finish(CommandSession::kDone); });
    QObject::connect(&exporter, &PolicyExport::failed, &session,
                     [&session](const QString &message) {
                         session.fail(QStringLiteral("Exporting the policy: ") + message);
                     });
    // The watcher stops the exporter only while it is running. It then ends the session at once
    // with 128 plus the signal number, for example 143 after SIGTERM (15).
    session.watchSignals(
        QStringLiteral("stopping the export..."), [&exporter] { return exporter.isRunning(); },
        [&exporter, &session] {
            exporter.stop(kStopGraceMs);
            session.finish(128 + session.stopSignal());
        });
    QTextStream(stdout) << "Exporting the policy of " << QFileInfo(job.model).fileName() << " on "
                        << job.sceneName << " to " << QDir::toNativeSeparators(job.out) << Qt::endl;
    // Started before exec() so that the exporter's signals are handled by the session's event
    // loop.
    exporter.start(job);
    return session.exec();
}

} // namespace policyjobinput
