/*
 * Finds Python interpreters without blocking. start() collects candidates from virtual-environment
 * folders and PATH, asks conda for its environments, and gives each distinct file one version
 * probe. finish() runs when the probes are done and conda has answered or failed, or when the
 * deadline timer fires, whichever comes first. It lists in order the venv, conda and PATH
 * candidates whose probe returned a version, then abandon() stops everything before finished is
 * emitted. discoverInterpreters() runs the same steps synchronously inside a local event loop.
 */
#include "python/interpreterdiscovery.h"

#include "python/pythonrunner.h"
#include "python/versionprobe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The family of an interpreter's file name: '2' or '3', or 0 for plain "python".
QChar family(const QString &name)
{
    // Reads the character after "python": "python3.11" gives '3', and plain "python" gives a null
    // QChar.
    return name.size() > 6 ? name.at(6) : QChar();
}

bool isVersioned(const QString &name)
{
    // True only for names longer than "python3", such as "python3.11"; callers pass names that
    // already match the pattern.
    return name.size() > 7;
}

QStringList executablesIn(const QStringList &dirs)
{
    QStringList found;
    for (const QString &dir : dirs)
        found += findPythonExecutables(dir);
    return found;
}

// The environment folders conda lists in its JSON answer; nothing for any other answer.
QStringList condaEnvironments(const QByteArray &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    QStringList dirs;
    if (!document.isObject())
        return dirs;
    const QJsonArray envs = document.object().value(QStringLiteral("envs")).toArray();
    for (const QJsonValue &env : envs) {
        // Each environment's executables live in its bin folder; empty or non-string entries are
        // skipped.
        if (env.isString() && !env.toString().isEmpty())
            dirs.append(env.toString() + QStringLiteral("/bin"));
    }
    return dirs;
}

} // namespace

DiscoveryOptions DiscoveryOptions::fromEnvironment()
{
    DiscoveryOptions options;
    options.projectDir = QDir::currentPath();
    options.checkoutDir = checkoutDirFor(QCoreApplication::applicationDirPath());
    options.path = qEnvironmentVariable("PATH");
    // $CONDA_EXE is used only if it names an absolute executable file; otherwise conda is searched
    // for on PATH.
    const QFileInfo conda(qEnvironmentVariable("CONDA_EXE"));
    if (conda.isAbsolute() && conda.isFile() && conda.isExecutable())
        options.condaExe = conda.absoluteFilePath();
    else
        options.condaExe = QStandardPaths::findExecutable(QStringLiteral("conda"));
    return options;
}

QStringList findPythonExecutables(const QString &dir)
{
    if (dir.isEmpty())
        return {};
    // Accepts python, python3 and python3.11, but not python3-config or python3.11m.
    static const QRegularExpression names(QStringLiteral("^python([23](\\.[0-9]+)?)?$"));
    const QDir folder(dir);
    const QFileInfoList entries =
        folder.entryInfoList({QStringLiteral("python*")}, QDir::Files | QDir::Executable);
    QStringList matching;
    // Index 0 is family 2 and index 1 is family 3; each records whether that family has a
    // versioned name in this folder.
    bool versioned[2] = {false, false};
    bool anyFamily = false;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!names.match(name).hasMatch())
            continue;
        matching.append(name);
        if (const QChar f = family(name); !f.isNull()) {
            anyFamily = true;
            versioned[f == QLatin1Char('3')] |= isVersioned(name);
        }
    }

    QStringList kept;
    for (const QString &name : matching) {
        const QChar f = family(name);
        // For example, a folder with python, python3 and python3.11 keeps only python3.11. A
        // folder with python3 and python2.7 keeps both, and one with python and python2 keeps
        // python2.
        const bool keep =
            f.isNull() ? !anyFamily : isVersioned(name) || !versioned[f == QLatin1Char('3')];
        if (keep)
            kept.append(QDir::toNativeSeparators(folder.absoluteFilePath(name)));
    }
    return kept;
}

QString interpreterKey(const QString &path)
{
    const QFileInfo info(path);
    // The folder is canonicalised, but the file name is not. A folder that cannot be resolved,
    // such as one that does not exist, falls back to its absolute path.
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName();
}

QString checkoutDirFor(const QString &applicationDir)
{
    // The executable sits in the build folder or one below it (tests, benchmarks).
    for (const QString &folder : {applicationDir, applicationDir + QStringLiteral("/..")}) {
        QFile cache(folder + QStringLiteral("/CMakeCache.txt"));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        while (!cache.atEnd()) {
            const QByteArray line = cache.readLine().trimmed();
            if (!line.startsWith(key))
                continue;
            const QString source = QString::fromLocal8Bit(line.mid(key.size()));
            // A recorded source folder that is not a directory gives an empty result, without
            // trying the parent folder.
            return QFileInfo(source).isDir() ? QDir(source).absolutePath() : QString();
        }
    }
    return {};
}

InterpreterDiscovery::InterpreterDiscovery(QObject *parent)
    : QObject(parent)
    , conda(new PythonRunner(this))
    , deadlineTimer(new QTimer(this))
{
    deadlineTimer->setSingleShot(true);
    deadlineTimer->setTimerType(Qt::PreciseTimer);
    connect(deadlineTimer, &QTimer::timeout, this, &InterpreterDiscovery::finish);
    // A reply arriving after the run has finished or been abandoned is dropped. Conda candidates
    // already probed under venv or PATH are skipped by probeEach.
    connect(conda, &PythonRunner::finished, this, [this](const QByteArray &reply) {
        if (!running)
            return;
        condaCandidates = executablesIn(condaEnvironments(reply));
        probeEach(condaCandidates);
        condaEnded();
    });
    connect(conda, &PythonRunner::failed, this, &InterpreterDiscovery::condaEnded);
}

InterpreterDiscovery::~InterpreterDiscovery() = default;

void InterpreterDiscovery::start(const DiscoveryOptions &options)
{
    // Stops any previous run first, so its runner, probe and timer cannot report into this one.
    abandon();
    running = true;
    deadline = QDeadlineTimer(options.deadlineMs, Qt::PreciseTimer);
    found.clear();
    probedPath.clear();
    probe = new VersionProbe(this);
    // When conda is still pending, finishing is left to condaEnded once it answers or fails.
    connect(probe, &VersionProbe::done, this, [this] {
        if (!condaPending)
            finish();
    });

    QStringList venvDirs;
    if (!options.checkoutDir.isEmpty())
        venvDirs.append(options.checkoutDir + QStringLiteral("/.venv/bin"));
    if (!options.projectDir.isEmpty()) {
        for (const char *name : {".venv", "venv", "env", ".env"})
            venvDirs.append(options.projectDir + QLatin1Char('/') + QLatin1String(name)
                            + QStringLiteral("/bin"));
    }
    venvCandidates = executablesIn(venvDirs);
    pathCandidates = executablesIn(options.path.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    condaCandidates.clear();
    probeEach(venvCandidates);
    probeEach(pathCandidates);

    if (!options.condaExe.isEmpty()) {
        PythonJob job;
        job.interpreter = options.condaExe;
        job.arguments = {QStringLiteral("env"), QStringLiteral("list"), QStringLiteral("--json")};
        // Conda gets the smaller of its own limit and the time left: 1000 ms against 3000 ms left
        // gives 1000.
        job.timeoutMs = int(qMin<qint64>(options.condaTimeoutMs, deadline.remainingTime()));
        job.maxStandardOutput = 1024 * 1024;
        job.ownProcessGroup = true;
        // With no time left conda is not asked at all.
        condaPending = job.timeoutMs > 0;
        if (condaPending)
            conda->start(job);
    }
    if (condaPending || !probe->allDone()) {
        // Whatever has been probed when the deadline passes is what finish() lists.
        deadlineTimer->start(int(qMax<qint64>(deadline.remainingTime(), 0)));
    } else {
        // Nothing to wait for; still never finished from inside start().
        QMetaObject::invokeMethod(this, &InterpreterDiscovery::finish, Qt::QueuedConnection);
    }
}

void InterpreterDiscovery::probeEach(const QStringList &candidates)
{
    // Each file is probed once, under the first path it was found at.
    for (const QString &candidate : candidates) {
        const QString key = interpreterKey(candidate);
        if (probedPath.contains(key))
            continue;
        probedPath.insert(key, candidate);
        // Each probe is limited to what remains of the shared deadline, not to a fixed amount.
        probe->add(candidate, int(deadline.remainingTime()));
    }
}

void InterpreterDiscovery::condaEnded()
{
    condaPending = false;
    // Checking running keeps a late failure from finishing an abandoned run.
    if (running && probe->allDone())
        finish();
}

void InterpreterDiscovery::finish()
{
    if (!running)
        return;
    QSet<QString> listed;
    // Duplicates are removed by key across all three lists, so a file listed under venv is not
    // listed again under PATH. Its version is looked up under the path it was probed at.
    auto list = [&](const QStringList &candidates, bool isVenv) {
        for (const QString &candidate : candidates) {
            const QString key = interpreterKey(candidate);
            if (listed.contains(key))
                continue;
            listed.insert(key);
            const QString version = probe->version(probedPath.value(key));
            if (!version.isEmpty())
                found.append({QDir::toNativeSeparators(candidate), version, isVenv});
        }
    };
    list(venvCandidates, true);
    list(condaCandidates, true);
    list(pathCandidates, false);
    // Abandoning before the emit clears running, so late conda or probe signals cannot finish the
    // run a second time.
    abandon();
    emit finished(found);
}

void InterpreterDiscovery::abandon()
{
    running = false;
    condaPending = false;
    deadlineTimer->stop();
    conda->stop(0);
    if (probe) {
        probe->stopAll();
        probe->deleteLater();
        probe = nullptr;
    }
}

QList<Interpreter> discoverInterpreters(const DiscoveryOptions &options)
{
    InterpreterDiscovery discovery;
    QEventLoop loop;
    QObject::connect(&discovery, &InterpreterDiscovery::finished, &loop, &QEventLoop::quit);
    discovery.start(options);
    // Excluding user input keeps the user from acting on the interface while this synchronous wait
    // runs.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return discovery.result();
}
