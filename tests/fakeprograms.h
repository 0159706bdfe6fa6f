#pragma once

// Small shell scripts standing in for interpreters in the tests and benchmarks.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/types.h>

#include <csignal>

namespace fakeprograms {

// Writes an executable /bin/sh script named name into dir with body after the #! line.
inline QString write(const QString &dir, const QString &name, const QByteArray &body)
{
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                        | QFile::ExeGroup);
    return path;
}

// A fake interpreter answering the version probe with version after delaySeconds.
inline QString python(const QString &dir, const QString &name, const QByteArray &version,
                      const QByteArray &delaySeconds = "0")
{
    return write(dir, name,
                 "case \"$*\" in\n"
                 "  *python_version*) sleep "
                     + delaySeconds + "; echo " + version
                     + ";;\n"
                       "  --version) echo Python "
                     + version
                     + ";;\n"
                       "  *) exit 2;;\n"
                       "esac");
}

// True while a process with this id exists and is not a zombie waiting for its parent.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) != 'Z';
}

} // namespace fakeprograms
