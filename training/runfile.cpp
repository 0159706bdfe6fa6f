/*
 * Writes and reads the head of a run file. header builds the magic, version, length and compact
 * JSON, and readHeader checks each in turn and parses the layout with bounded integer readers. It
 * then has layoutProblem check that the layout's lists and indexes agree, and fills RunInfo only
 * after every check passes. Writer creates the file unbuffered, writes the header at once and then
 * appends stream pieces. The first failed write drops the file, after which isOpen is false and
 * every append fails.
 */
#include "training/runfile.h"

#include "scene/itemtypes.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtEndian>

#include <cstring>

namespace runfile {

namespace {

// Larger layouts than this are not drawn by anyone; a damaged count must not make a reader
// allocate for it.
constexpr int kMaxCount = 1 << 20;

QString byteOrderName()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QStringLiteral("little")
                                                         : QStringLiteral("big");
}

QJsonArray intArray(const QList<int> &values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

// Accepts only whole JSON numbers from 0 to kMaxCount; a non-number reads as -1 through the
// default and fails, and 3.5 fails because int(3.5) is 3.
bool readInt(const QJsonValue &value, int *out)
{
    const double d = value.toDouble(-1);
    if (!value.isDouble() || d < 0 || d > kMaxCount || d != double(int(d)))
        return false;
    *out = int(d);
    return true;
}

// Values are appended to *out as they are read, so a failure leaves it partly filled; readHeader
// then discards the whole layout.
bool readIntArray(const QJsonValue &value, QList<int> *out)
{
    if (!value.isArray() || value.toArray().size() > kMaxCount)
        return false;
    for (const QJsonValue &v : value.toArray()) {
        int i = 0;
        if (!readInt(v, &i))
            return false;
        out->append(i);
    }
    return true;
}

} // namespace

QByteArray header(const RunInfo &info)
{
    const RecordLayout &l = info.layout;
    QJsonArray actions;
    // Each action is written as a two-element [kind, index] array, the form readHeader requires.
    for (const ActionRef &a : l.actions)
        actions.append(QJsonArray{a.kind, a.index});
    QJsonObject layout{
        {QStringLiteral("bodies"), l.bodies},
        {QStringLiteral("dynamicBodies"), l.dynamicBodies},
        {QStringLiteral("joints"), l.joints},
        {QStringLiteral("polygonVertices"), l.polygonVertices},
        {QStringLiteral("actions"), actions},
        {QStringLiteral("rewardNames"), QJsonArray::fromStringList(l.rewardNames)},
        {QStringLiteral("bodyTypes"), intArray(l.bodyTypes)},
        {QStringLiteral("polygonVertexCounts"), intArray(l.polygonVertexCounts)},
        {QStringLiteral("polygonBodies"), intArray(l.polygonBodies)},
        {QStringLiteral("dynamicBodyIndexes"), intArray(l.dynamicBodyIndexes)},
    };
    // Runs of scenes without ranges keep the header they always had.
    if (!l.randomisedNames.isEmpty())
        layout.insert(QStringLiteral("randomisedNames"),
                      QJsonArray::fromStringList(l.randomisedNames));
    // The start time is stored in UTC as ISO text, and settings only when there are some.
    QJsonObject root{
        {QStringLiteral("algorithm"), info.algorithm},
        {QStringLiteral("scene"), info.sceneName},
        {QStringLiteral("started"), info.started.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("byteOrder"), byteOrderName()},
        {QStringLiteral("layout"), layout},
    };
    if (!info.settings.isEmpty())
        root.insert(QStringLiteral("settings"), info.settings);
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // The magic without its terminating NUL, then version and header length as little-endian
    // uint32s, then the JSON.
    QByteArray bytes(kMagic, sizeof kMagic - 1);
    char numbers[8];
    qToLittleEndian<quint32>(kVersion, numbers);
    qToLittleEndian<quint32>(quint32(json.size()), numbers + 4);
    bytes.append(numbers, 8);
    bytes.append(json);
    return bytes;
}

QString layoutProblem(const RecordLayout &l)
{
    // Checked first, because the polygon check below indexes bodyTypes by body number.
    if (l.bodyTypes.size() != l.bodies)
        return QStringLiteral("the body types do not match the body count");
    for (int type : l.bodyTypes) {
        if (type != ItemType::RectShape && type != ItemType::PolygonShape
            && type != ItemType::CircleShape)
            return QStringLiteral("unknown body type %1").arg(type);
    }
    if (l.dynamicBodyIndexes.size() != l.dynamicBodies)
        return QStringLiteral("the dynamic bodies do not match their count");
    if (l.polygonBodies.size() != l.polygonVertexCounts.size())
        return QStringLiteral("the polygon lists differ in length");
    qint64 vertices = 0;
    // The index is tested against bodies before bodyTypes is read at it, and readInt already
    // excluded negatives. The total is a qint64, so many large counts cannot overflow before the
    // comparison.
    for (int i = 0; i < l.polygonBodies.size(); ++i) {
        if (l.polygonBodies[i] >= l.bodies
            || l.bodyTypes[l.polygonBodies[i]] != ItemType::PolygonShape)
            return QStringLiteral("polygon %1 names no polygon body").arg(i);
        vertices += l.polygonVertexCounts[i];
    }
    if (vertices != l.polygonVertices)
        return QStringLiteral("the polygon outlines do not add up");
    for (int b : l.dynamicBodyIndexes) {
        if (b >= l.bodies)
            return QStringLiteral("a dynamic body index is out of range");
    }
    // Motor actions index joints and the other kinds index bodies; kinds outside
    // JointMotor..Torque are rejected.
    for (const ActionRef &a : l.actions) {
        if (a.kind < ActionRef::JointMotor || a.kind > ActionRef::Torque
            || a.index >= (a.kind == ActionRef::JointMotor ? l.joints : l.bodies))
            return QStringLiteral("an action names no body or joint");
    }
    if (l.rewardNames.isEmpty())
        return QStringLiteral("no reward components");
    return {};
}

bool readHeader(QIODevice &device, RunInfo *info, QString *error)
{
    const auto failWith = [error](const QString &message) {
        *error = message;
        return false;
    };
    // Magic plus the two uint32s; a shorter read tells a foreign file from one cut short after its
    // magic.
    const QByteArray preamble = device.read(sizeof kMagic - 1 + 8);
    if (preamble.size() < qsizetype(sizeof kMagic - 1)
        || std::memcmp(preamble.constData(), kMagic, sizeof kMagic - 1) != 0)
        return failWith(QStringLiteral("It is not a saved training run."));
    if (preamble.size() < qsizetype(sizeof kMagic - 1 + 8))
        return failWith(QStringLiteral("The saved run is cut short before its header."));
    const quint32 version = qFromLittleEndian<quint32>(preamble.constData() + sizeof kMagic - 1);
    const quint32 length = qFromLittleEndian<quint32>(preamble.constData() + sizeof kMagic - 1 + 4);
    if (version > kVersion || version == 0)
        return failWith(
            QStringLiteral("The saved run has format version %1; this Qorv reads version %2.")
                .arg(version)
                .arg(kVersion));
    // The length is capped before reading, so a damaged length cannot make the read allocate a
    // huge buffer.
    if (length > kMaxHeaderBytes)
        return failWith(QStringLiteral("The saved run's header is damaged."));
    const QByteArray json = device.read(length);
    if (json.size() < qsizetype(length))
        return failWith(QStringLiteral("The saved run is cut short in its header."));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failWith(QStringLiteral("The saved run's header is damaged."));
    const QJsonObject root = document.object();
    // The stream's floats are in the writer's byte order, so a header naming another order, or
    // none, is refused.
    if (root.value(QStringLiteral("byteOrder")).toString() != byteOrderName())
        return failWith(
            QStringLiteral("The saved run was written on a machine of another byte order."));
    const QJsonObject l = root.value(QStringLiteral("layout")).toObject();
    RecordLayout layout;
    // Missing or non-numeric fields fail through readInt. The chain stops at the first failure,
    // and the loops below still run but cannot set ok back to true.
    bool ok =
        readInt(l.value(QStringLiteral("bodies")), &layout.bodies)
        && readInt(l.value(QStringLiteral("dynamicBodies")), &layout.dynamicBodies)
        && readInt(l.value(QStringLiteral("joints")), &layout.joints)
        && readInt(l.value(QStringLiteral("polygonVertices")), &layout.polygonVertices)
        && readIntArray(l.value(QStringLiteral("bodyTypes")), &layout.bodyTypes)
        && readIntArray(l.value(QStringLiteral("polygonVertexCounts")), &layout.polygonVertexCounts)
        && readIntArray(l.value(QStringLiteral("polygonBodies")), &layout.polygonBodies)
        && readIntArray(l.value(QStringLiteral("dynamicBodyIndexes")), &layout.dynamicBodyIndexes)
        && l.value(QStringLiteral("actions")).isArray()
        && l.value(QStringLiteral("rewardNames")).isArray();
    for (const QJsonValue &a : l.value(QStringLiteral("actions")).toArray()) {
        const QJsonArray pair = a.toArray();
        ActionRef action;
        // An entry that is not a two-element array, e.g. a bare number, reads as an empty array
        // and fails the size test.
        ok = ok && pair.size() == 2 && readInt(pair[0], &action.kind)
             && readInt(pair[1], &action.index);
        layout.actions.append(action);
    }
    for (const QJsonValue &name : l.value(QStringLiteral("rewardNames")).toArray()) {
        ok = ok && name.isString();
        layout.rewardNames.append(name.toString());
    }
    // Files of runs from before randomised scenes have no such list.
    const QJsonValue randomised = l.value(QStringLiteral("randomisedNames"));
    // Absent is allowed; any other non-array value makes the header damaged.
    ok = ok && (randomised.isUndefined() || randomised.isArray());
    for (const QJsonValue &name : randomised.toArray()) {
        ok = ok && name.isString();
        layout.randomisedNames.append(name.toString());
    }
    if (!ok)
        return failWith(QStringLiteral("The saved run's header is damaged."));
    // Record lengths must stay countable in an int, as the record reader counts them.
    if (layout.wideStartLength() > kMaxCount || layout.wideStepLength() > kMaxCount)
        return failWith(QStringLiteral("The saved run's header is damaged."));
    if (const QString problem = layoutProblem(layout); !problem.isEmpty())
        return failWith(QStringLiteral("The saved run's header is damaged: %1.").arg(problem));

    // Only now is *info written, so on any failure it keeps its earlier contents.
    info->layout = layout;
    info->algorithm = root.value(QStringLiteral("algorithm")).toString();
    info->sceneName = root.value(QStringLiteral("scene")).toString();
    // An unparsable start time gives an invalid QDateTime rather than a failure, and missing
    // settings give an empty object.
    info->started =
        QDateTime::fromString(root.value(QStringLiteral("started")).toString(), Qt::ISODate);
    info->settings = root.value(QStringLiteral("settings")).toObject();
    return true;
}

QString fileNameFor(const QString &sceneName, const QDateTime &started)
{
    return baseNameFor(sceneName, started) + QLatin1Char('.') + QLatin1String(kSuffix);
}

QString baseNameFor(const QString &sceneName, const QDateTime &started)
{
    // e.g. "/scenes/my scene.envscn" gives "my_scene": the folder and last suffix go, and anything
    // but letters, digits, underscore, dot and hyphen becomes an underscore. A name that leaves
    // nothing becomes "run".
    QString base = QFileInfo(sceneName).completeBaseName();
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("run");
    return base + started.toString(QStringLiteral("-yyyyMMdd-HHmmss"));
}

Writer::Writer() = default;
Writer::~Writer() = default;

bool Writer::open(const QString &path, const RunInfo &info, QString *error)
{
    // Assigning a new QFile closes any file this writer had open.
    m_file = std::make_unique<QFile>(path);
    m_error.clear();
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = m_file->errorString();
        m_file.reset();
    } else if (!append(header(info))) {
        m_file.reset();
    }
    // *error gets an empty string on success; a null error is allowed.
    if (error)
        *error = m_error;
    return m_file != nullptr;
}

bool Writer::append(const QByteArray &bytes)
{
    if (!m_file)
        return false;
    // Unbuffered: every piece goes to the system at once, so it outlives a crash of the editor.
    if (m_file->write(bytes) != bytes.size()) {
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    return true;
}

bool Writer::isOpen() const
{
    return m_file != nullptr;
}

QString Writer::path() const
{
    return m_file ? m_file->fileName() : QString();
}

void Writer::close()
{
    // Closes the file; the last error message stays readable.
    m_file.reset();
}

} // namespace runfile
