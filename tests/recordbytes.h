#pragma once

// Training records as the environment writes them, for tests and benchmarks that feed a reader
// without a Python child: a signed type byte, then float32 values in machine order.

#include <QByteArray>
#include <QList>

namespace recordbytes {

constexpr signed char kStart = 0; // an episode's start
constexpr signed char kStep = 1;

inline QByteArray record(signed char type, const QList<float> &values)
{
    QByteArray bytes(1, char(type));
    bytes.append(reinterpret_cast<const char *>(values.constData()),
                 values.size() * qsizetype(sizeof(float)));
    return bytes;
}

} // namespace recordbytes
