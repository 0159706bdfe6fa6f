/*
 * Serialises clipboard and undo data as nested QDataStream byte arrays: object records come from
 * Scene::writeObjects or each object's historyBytes, and link lists are flat runs of fixed fields
 * with no count. Every list reader loops until the stream ends and stops at the first failed read,
 * keeping what it read before, so a truncated buffer yields a prefix of the list rather than an
 * error.
 */
#include "editor/history/historydata.h"

#include "scene/scene.h"
#include "scene/sceneobject.h"

#include <QDataStream>
#include <QIODevice>

namespace historydata {

namespace {

QByteArray writeBodyLinks(const QList<BodyLink> &links)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const auto &[joint, body] : links)
        stream << joint << body;
    return bytes;
}

// Pairs carry no count; a trailing lone id fails the status check and is dropped.
QList<BodyLink> readBodyLinks(const QByteArray &bytes)
{
    QList<BodyLink> links;
    QDataStream stream(bytes);
    while (!stream.atEnd()) {
        qint32 joint = 0;
        qint32 body = 0;
        stream >> joint >> body;
        if (stream.status() != QDataStream::Ok)
            break;
        links.append({joint, body});
    }
    return links;
}

} // namespace

QByteArray objectList(const QList<SceneObject *> &objects, QList<SceneObject *> *written)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    const QList<SceneObject *> order = Scene::writeObjects(stream, objects);
    if (written)
        *written = order;
    return bytes;
}

QByteArray perObjectList(const QList<SceneObject *> &objects)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Each record goes out as a QByteArray, so it carries the length prefix that readPerObjectList
    // uses to split the records apart again.
    for (const SceneObject *obj : objects)
        stream << obj->historyBytes();
    return bytes;
}

QList<QByteArray> readPerObjectList(const QByteArray &data)
{
    QList<QByteArray> records;
    QDataStream stream(data);
    while (!stream.atEnd()) {
        QByteArray record;
        stream >> record;
        if (stream.status() != QDataStream::Ok)
            break;
        records.append(record);
    }
    return records;
}

QByteArray writeJointLinks(const QList<JointLink> &links)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const JointLink &link : links) {
        // readJointLinks must read these six fields in this same order.
        stream << link.hasParent << link.hasChild << link.parentId << link.childId
               << link.parentIndex << link.childIndex;
    }
    return bytes;
}

QList<JointLink> readJointLinks(const QByteArray &data)
{
    QList<JointLink> links;
    QDataStream stream(data);
    while (!stream.atEnd()) {
        JointLink link;
        stream >> link.hasParent >> link.hasChild >> link.parentId >> link.childId
            >> link.parentIndex >> link.childIndex;
        if (stream.status() != QDataStream::Ok)
            break;
        links.append(link);
    }
    return links;
}

QByteArray writeDeleted(const DeletedData &data)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << data.objects << writeBodyLinks(data.parentLinks) << writeBodyLinks(data.childLinks);
    return bytes;
}

// A failure in any of the three outer arrays returns an empty DeletedData rather than the parts
// read so far.
DeletedData readDeleted(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    QByteArray objects;
    QByteArray parentLinks;
    QByteArray childLinks;
    stream >> objects >> parentLinks >> childLinks;
    if (stream.status() != QDataStream::Ok)
        return {};
    return {objects, readBodyLinks(parentLinks), readBodyLinks(childLinks)};
}

} // namespace historydata
