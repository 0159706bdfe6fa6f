/*
 * Implements 'qorv export-policy'. run() checks the arguments, reads the scene and prepares the
 * policy job from the model and the interpreter. It then writes the scene's package into a
 * temporary folder, so the exported graph can be checked against the environment there while
 * policyjobinput::runBlocking writes the ONNX file. Wrong usage exits 2, failures before the job
 * exit 1, and the job's own code is returned last.
 */
#include "cli/exportpolicycommand.h"

#include "cli/commandinput.h"
#include "cli/commandline.h"
#include "cli/commandsession.h"
#include "cli/policyjobinput.h"
#include "scene/scene.h"
#include "training/policyexport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const QString kCommand = QStringLiteral("export-policy");

} // namespace

QString ExportPolicyCommand::description()
{
    return QStringLiteral("Export a trained model's policy as an ONNX graph, checked against the "
                          "model on the scene.");
}

void ExportPolicyCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(
        QStringLiteral("MODEL"),
        QStringLiteral("A stable-baselines3 model of PPO or SAC (.zip; its observation "
                       "statistics, if any, are MODEL.vecnormalize.pkl beside it) or an RLlib PPO "
                       "checkpoint folder (with --python naming Ray's interpreter)."));
    parser.addOption({QStringLiteral("scene"),
                      QStringLiteral("The scene file (.envscn) the model was trained on."),
                      QStringLiteral("SCENE")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("The graph's file (.onnx)."),
                      QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("python"),
         QStringLiteral(
             "The Python interpreter (default: the first one found, as the editor finds them)."),
         QStringLiteral("PATH")});
}

int ExportPolicyCommand::run(const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    QString problem;
    // Problems are reported one at a time, in this order: the number of models, --scene, then
    // --out.
    if (positional.size() != 1)
        problem = positional.isEmpty() ? QStringLiteral("a model is needed")
                                       : QStringLiteral("only one model is taken");
    else if (!parser.isSet(QStringLiteral("scene")))
        problem = QStringLiteral("--scene SCENE is needed");
    else if (parser.value(QStringLiteral("out")).isEmpty())
        problem = QStringLiteral("--out FILE is needed");
    if (!problem.isEmpty()) {
        QTextStream(stderr) << "qorv " << kCommand << ": " << problem << "\nTry 'qorv " << kCommand
                            << " --help'.\n";
        return CommandSession::kWrongUsage;
    }

    const QString scenePath = parser.value(QStringLiteral("scene"));
    // Made absolute, so the job gets a full path rather than one relative to the current folder.
    const QString out = QFileInfo(parser.value(QStringLiteral("out"))).absoluteFilePath();
    QString error;
    const std::unique_ptr<Scene> scene = readExportableScene(scenePath, &error);
    if (!scene) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    PolicyExport::Job job;
    if (!policyjobinput::prepare(positional.first(), parser.value(QStringLiteral("python")),
                                 scenePath, scene.get(), &job, &error)) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    // Only the folder's existence is checked; unlike export, this command creates no folder.
    if (!QFileInfo(out).dir().exists()) {
        CommandLine::fail(kCommand, QStringLiteral("Writing: the folder of %1 does not exist")
                                        .arg(QDir::toNativeSeparators(out)));
        return CommandSession::kFailed;
    }
    // The graph is checked on the scene's environment as the package export writes it.
    QTemporaryDir package;
    // By default the QTemporaryDir removes its folder when it goes out of scope, which happens
    // after runBlocking returns, so the package lasts exactly as long as the check.
    if (!package.isValid()) {
        CommandLine::fail(kCommand, QStringLiteral("Writing package: ") + package.errorString());
        return CommandSession::kFailed;
    }
    job.packageRoot = package.path();
    // writePackage returns the module name, or an empty one with error set when it fails.
    job.moduleName = PolicyExport::writePackage(scene.get(), package.path(), &error);
    if (job.moduleName.isEmpty()) {
        CommandLine::fail(kCommand, error);
        return CommandSession::kFailed;
    }
    job.out = out;
    return policyjobinput::runBlocking(kCommand, job);
}
