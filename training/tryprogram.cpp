/*
 * Builds the Python program that tries or checks a scene, and the job that runs it. compose()
 * reads the driver script from the Qt resources, puts the settings into it as a JSON string, and
 * appends it after the environment module. job() writes that text into the given temporary folder
 * and fills in a PythonJob. When the folder or the write fails, the job's interpreter is left
 * empty, and callers test for that.
 */
#include "training/tryprogram.h"

#include "export/codegen.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace tryprogram {

namespace {

// Try, and any value outside the three named ones, reaches the return after the switch, so a name
// is always returned.
QString modeName(Mode mode)
{
    switch (mode) {
    case Mode::Check:
        return QStringLiteral("check");
    case Mode::PreCheck:
        return QStringLiteral("precheck");
    case Mode::Try:
        break;
    }
    return QStringLiteral("try");
}

} // namespace

QString compose(const QString &module, const Settings &settings)
{
    // The driver is read from the Qt resource system. If it cannot be opened, the result is empty
    // rather than a module without its driver.
    QFile file(QStringLiteral(":/tryenv.py"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject values{
        {QStringLiteral("mode"), modeName(settings.mode)},
        {QStringLiteral("episodes"), settings.episodes},
        {QStringLiteral("steps"), settings.steps},
        {QStringLiteral("flag_prefix"), settings.flagPrefix},
        {QStringLiteral("script_file"), settings.scriptFile},
    };
    // The quoted placeholder '<SETTINGS>' in the driver text is replaced by the compact JSON of
    // values passed through pythonString, for example {"episodes":10,"mode":"try",...}.
    const QString driver = applyReplacements(
        QString::fromUtf8(file.readAll()),
        {{QStringLiteral("'<SETTINGS>'"),
          pythonString(QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)))}});
    // The module comes first and the driver follows. The newline keeps the driver's first line
    // from joining the module's last.
    return module + QLatin1Char('\n') + driver;
}

PythonJob job(const QString &python, const QString &program, QTemporaryDir &dir, Mode mode)
{
    PythonJob job;
    // An invalid folder gives an empty path, which falls into the same early return as a failed
    // write.
    const QString path = dir.isValid() ? dir.filePath(QStringLiteral("qorv_try.py")) : QString();
    QFile file(path);
    // A short write or a failed flush also returns the default job, whose empty interpreter is how
    // callers tell that nothing was written.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)
        || file.write(program.toUtf8()) != program.toUtf8().size() || !file.flush())
        return job;
    job.interpreter = python;
    job.arguments = {path};
    job.streamOutput = true;
    job.ownProcessGroup = true;
    // Only Try reads commands from standard input; Check and PreCheck run on their own and then
    // exit.
    job.interactiveInput = mode == Mode::Try;
    // A step's answer carries every observation value on one line: a scene of many bodies
    // observes thousands.
    job.errorLineLimit = 16 * 1024 * 1024;
    // The job starts from the whole system environment, so the interpreter sees the usual
    // variables, and the flag is added on top.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A scene without actions is still tried and checked, with an empty action.
    environment.insert(QStringLiteral("QORV_TRY_BY_HAND"), QStringLiteral("1"));
    job.environment = environment;
    return job;
}

} // namespace tryprogram
