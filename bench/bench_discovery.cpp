// Interpreter discovery: all probes at once against one after another, hung probes against the
// deadline, and the real interpreters of this machine.

#include "python/interpreterdiscovery.h"
#include "python/versionprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Writes a fake interpreter named python3 into dir as a shell script, creating dir first; an empty
// path comes back when the file cannot be opened.
QString writeFake(const QString &dir, const QByteArray &body)
{
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/python3");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    // Owner read, write and execute, so the fake can be run directly through its shebang line.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    QStringList slowDirs;
    QStringList slowPaths;
    // Sixteen fakes, each waiting 300 ms before printing its own version, 3.11.0 to 3.11.15; one
    // after another they take about 4.8 s, all at once about 0.3 s.
    for (int i = 0; i < 16; ++i) {
        const QString dir = root.filePath(QStringLiteral("slow%1").arg(i));
        slowPaths.append(writeFake(dir, "sleep 0.3; echo 3.11." + QByteArray::number(i)));
        slowDirs.append(dir);
    }
    QStringList hungDirs;
    for (int i = 0; i < 5; ++i) {
        const QString dir = root.filePath(QStringLiteral("hung%1").arg(i));
        // exec replaces the shell with sleep, so the fake prints nothing for 600 s and only the
        // discovery deadline ends the wait for it.
        writeFake(dir, "exec sleep 600");
        hungDirs.append(dir);
    }

    DiscoveryOptions options;
    // Joined with colons like PATH, so this pass searches only the sixteen slow directories.
    options.path = slowDirs.join(QLatin1Char(':'));
    QElapsedTimer clock;
    clock.start();
    const qsizetype parallelFound = discoverInterpreters(options).size();
    const qint64 parallelMs = clock.elapsed();

    clock.restart();
    qsizetype serialFound = 0;
    // One probe per path with a 3000 ms limit each reproduces a serial scan; a path counts as
    // found when its first result is not empty.
    for (const QString &path : slowPaths)
        serialFound += !VersionProbe::probeAll({path}, 3000).value(0).isEmpty();
    const qint64 serialMs = clock.elapsed();

    std::printf("16 interpreters of 300 ms: parallel %lld ms (%lld found), serial %lld ms "
                "(%lld found), ratio %.1fx (target >= 8x)\n",
                qint64(parallelMs), qint64(parallelFound), qint64(serialMs), qint64(serialFound),
                double(serialMs) / double(qMax<qint64>(parallelMs, 1)));

    // The hung directories are added to the slow ones, so this pass must return within the
    // deadline plus a 500 ms margin while the hung fakes are still sleeping.
    options.path = (slowDirs + hungDirs).join(QLatin1Char(':'));
    clock.restart();
    const qsizetype withHungFound = discoverInterpreters(options).size();
    const qint64 withHungMs = clock.elapsed();
    std::printf("16 + 5 hung, deadline %d ms: %lld ms (%lld found; target <= %d ms)\n",
                options.deadlineMs, qint64(withHungMs), qint64(withHungFound),
                options.deadlineMs + 500);

    // Built from this process's environment, so the search covers the machine's own PATH, conda
    // and checkout.
    const DiscoveryOptions real = DiscoveryOptions::fromEnvironment();
    clock.restart();
    const QList<Interpreter> found = discoverInterpreters(real);
    const qint64 realMs = clock.elapsed();
    std::printf("this machine (PATH, conda, checkout %s): %lld ms, %lld interpreters\n",
                qPrintable(real.checkoutDir.isEmpty() ? QStringLiteral("none") : real.checkoutDir),
                qint64(realMs), qint64(found.size()));
    for (const Interpreter &itp : found)
        std::printf("  %s %s%s\n", qPrintable(itp.path), qPrintable(itp.version),
                    itp.isVenv ? " (venv)" : "");
    return 0;
}
