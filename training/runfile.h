#pragma once

#include "training/recordlayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>

class QFile;
class QIODevice;

// A saved training run: a fixed preamble, a JSON header with what the replay needs (the record
// layout, the reward names, the algorithm, the scene and the start time), then the child's
// record stream exactly as it arrived. The stream is appended while the run goes on, so a
// crash keeps everything written before it; a file cut short reads up to its last whole record.
//
// Preamble: "QORVRUN\n", then the format version and the header's length in bytes, each a
// little-endian uint32. The stream's floats are in the byte order the header names.
namespace runfile {

constexpr char kMagic[] = "QORVRUN\n";
constexpr quint32 kVersion = 1;
constexpr quint32 kMaxHeaderBytes = 1 << 20;
// The suffix of saved runs, without the dot.
constexpr char kSuffix[] = "envrun";

struct RunInfo
{
    RecordLayout layout;
    QString algorithm;
    QString sceneName;
    QDateTime started;
    // How the run trained (seed, environments, threads...); files of older runs have none.
    QJsonObject settings;
};

// The preamble and header of a run file.
QByteArray header(const RunInfo &info);

// Reads the preamble and header from device, leaving it at the first byte of the stream.
// False with *error set when it is not a run file, is of a later version, or its header is
// damaged or describes a layout that cannot be drawn.
bool readHeader(QIODevice &device, RunInfo *info, QString *error);

// A layout whose lists agree with its counts and whose indexes name existing bodies and joints;
// empty when it does, else what is wrong.
QString layoutProblem(const RecordLayout &layout);

// A file name for a run of the scene started at the time: <scene>-<yyyyMMdd-HHmmss>.envrun.
QString fileNameFor(const QString &sceneName, const QDateTime &started);
// The same name without the suffix; the run's folder and model are named with it.
QString baseNameFor(const QString &sceneName, const QDateTime &started);

// Writes a run file through: the header at once, every piece of the stream as it comes.
class Writer
{
public:
    Writer();
    ~Writer();

    // Creates (replaces) the file and writes the header; false with *error when it cannot.
    bool open(const QString &path, const RunInfo &info, QString *error);
    // Appends and hands the bytes to the system; after a failure nothing more is written.
    bool append(const QByteArray &bytes);
    bool isOpen() const;
    QString path() const;
    QString error() const { return m_error; }
    void close();

private:
    std::unique_ptr<QFile> m_file;
    QString m_error;
};

} // namespace runfile
