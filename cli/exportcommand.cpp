/*
 * Implements 'qorv export'. run() checks the arguments (exit 2 on wrong usage), reads the scene,
 * prepares the optional policy job and runs the scene export before creating the output folder. It
 * then writes the package and, with --policy, has the policy exported and checked into the same
 * folder and adds policy.py from the resources. defaultName and defaultClassName supply NAME and
 * CLASS when those options are absent. Each later failure exits 1, except the policy job, whose
 * own code is returned.
 */
#include "cli/exportcommand.h"

#include "cli/commandinput.h"
#include "cli/commandline.h"
#include "cli/policyjobinput.h"
#include "core/filewriter.h"
#include "export/codegen.h"
#include "export/packageexport.h"
#include "scene/scene.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

const QString kCommand = QStringLiteral("export");

// A file name from the scene's: letters, digits, '_' and '-' only.
QString defaultName(const QString &scenePath)
{
    // completeBaseName drops only the last suffix, so 'cart.pole.envscn' gives 'cart.pole' and
    // then 'cart_pole'.
    QString name = QFileInfo(scenePath).completeBaseName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    // An empty base name, as for a file named '.envscn', gives 'untitled'.
    return name.isEmpty() ? QStringLiteral("untitled") : name;
}

// The environment class's name from the file name (my_cart_pole gives MyCartPoleEnv), with
// hyphens dropped and a leading digit guarded, so that it is a Python identifier.
QString defaultClassName(const QString &name)
{
    QString result;
    // SkipEmptyParts ensures part[0] exists; e.g. 'my_cart_pole' gives the parts My, Cart and
    // Pole.
    for (QString part :
         name.split(QRegularExpression(QStringLiteral("[_ -]")), Qt::SkipEmptyParts)) {
        part[0] = part[0].toUpper();
        result += part;
    }
    // A leading digit or an empty result gets 'Env' in front: '2d_arm' gives 'Env2dArmEnv', and
    // '___' gives 'EnvEnv'.
    if (result.isEmpty() || !result[0].isLetter())
        result.prepend(QStringLiteral("Env"));
    return result + QStringLiteral("Env");
}

} // namespace

QString ExportCommand::description()
{
    return QStringLiteral(
        "Write a scene's Python package (a Gymnasium environment with the scene's script).");
}

void ExportCommand::addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("SCENE"),
                                 QStringLiteral("The scene file (.envscn)."));
    parser.addOption({QStringLiteral("out"),
                      QStringLiteral("Root folder of the package (created when missing)."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("name"),
                      QStringLiteral("File name of the modules (default: the scene file's name)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("class"),
                      QStringLiteral("Class name of the environment (default: derived from NAME)."),
                      QStringLiteral("CLASS")});
    parser.addOption(
        {QStringLiteral("policy"),
         QStringLiteral("Add a trained model's policy: policy.onnx, checked against the model, and "
                        "policy.py whose make_policy() runs it with onnxruntime alone."),
         QStringLiteral("MODEL")});
    parser.addOption({QStringLiteral("python"),
                      QStringLiteral("The Python interpreter that checks the policy (default: the "
                                     "first one found, as the editor finds them)."),
                      QStringLiteral("PATH")});
}

int ExportCommand::run(const QCommandLineParser &parser)
{
    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    // The usage error is picked in this order: too many scene files, none, then a missing --out.
    if (positional.size() != 1 || !parser.isSet(QStringLiteral("out"))) {
        err << "qorv export: "
            << (positional.size() > 1  ? "only one scene file is taken"
                : positional.isEmpty() ? "a scene file is needed"
                                       : "--out DIR is needed")
            << "\nTry 'qorv export --help'.\n";
        return 2;
    }
    const QString scenePath = positional.first();
    const QString name = parser.isSet(QStringLiteral("name")) ? parser.value(QStringLiteral("name"))
                                                              : defaultName(scenePath);
    const QString className = parser.isSet(QStringLiteral("class"))
                                  ? parser.value(QStringLiteral("class"))
                                  : defaultClassName(name);
    // The name is checked after the class was derived from it, but both checks come before any
    // file is read.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(name).hasMatch()) {
        err << "qorv export: --name takes letters, digits, '_' and '-' only\n";
        return 2;
    }
    // Applies to a derived class name as well as one given with --class.
    if (!isPackageClassName(className)) {
        err << "qorv export: --class must be a Python class name (a letter, then letters, digits "
               "or '_'; no keyword, nor one of "
            << topLevelNames().join(QStringLiteral(", ")) << ")\n";
        return 2;
    }

    QString error;
    const std::unique_ptr<Scene> scene = readExportableScene(scenePath, &error);
    if (!scene) {
        CommandLine::fail(kCommand, error);
        return 1;
    }
    // The model and the interpreter are checked before anything is written.
    PolicyExport::Job policy;
    const bool withPolicy = parser.isSet(QStringLiteral("policy"));
    if (withPolicy
        && !policyjobinput::prepare(parser.value(QStringLiteral("policy")),
                                    parser.value(QStringLiteral("python")), scenePath, scene.get(),
                                    &policy, &error)) {
        CommandLine::fail(kCommand, error);
        return 1;
    }
    SceneExport result;
    // The export is computed before mkpath, so a scene or script that fails leaves no folder
    // behind; its merge result is what the package writes.
    if (!exportSceneNow(scene.get(), &result, &error)) {
        CommandLine::fail(kCommand, error);
        return 1;
    }

    const QString out = parser.value(QStringLiteral("out"));
    // mkpath also succeeds when the folder already exists, so an existing folder can be the
    // package root.
    if (!QDir().mkpath(out)) {
        CommandLine::fail(kCommand, QStringLiteral("Writing package: cannot create the folder %1")
                                        .arg(QDir::toNativeSeparators(out)));
        return 1;
    }
    const QString path = exportScenePackage(scene.get(), QDir(out).absolutePath(), name, className,
                                            result.merge, &error);
    // An empty path marks the failure, and error then holds the reason.
    if (path.isEmpty()) {
        CommandLine::fail(kCommand, QStringLiteral("Writing package: ") + error);
        return 1;
    }
    QTextStream(stdout) << "Exported " << QDir::toNativeSeparators(path) << " (class " << className
                        << ")" << Qt::endl;
    if (!withPolicy)
        return 0;
    // The fields of the policy job that depend on the package are filled in only now: the graph
    // goes to policy.onnx in the package root, with requirements.txt beside it.
    const QDir root(QDir(out).absolutePath());
    policy.packageRoot = root.path();
    policy.moduleName = name;
    policy.out = root.filePath(QStringLiteral("policy.onnx"));
    policy.requirements = root.filePath(QStringLiteral("requirements.txt"));
    // A failing policy job's code is returned as is, and policy.py is then never written.
    const int code = policyjobinput::runBlocking(kCommand, policy);
    if (code != 0)
        return code;
    // policy.py is copied from the program's resources after the graph exists; failing either to
    // open it or to write it exits 1.
    QFile module(QStringLiteral(":/policy.py"));
    if (!module.open(QIODevice::ReadOnly)
        || !filewriter::replaceText(root.filePath(QStringLiteral("policy.py")),
                                    QString::fromUtf8(module.readAll()), &error)) {
        CommandLine::fail(kCommand, QStringLiteral("Writing package: policy.py: ") + error);
        return 1;
    }
    return 0;
}
