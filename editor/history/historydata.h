#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <utility>

class SceneObject;

// Byte layouts of the clipboard and of the undo steps. Every piece is written with a
// QDataStream in its default settings, like the scene file.
namespace historydata {

// Records of the objects back to back, bodies first and then joints, each group in list
// order. written receives the objects in the order their records were written.
QByteArray objectList(const QList<SceneObject *> &objects, QList<SceneObject *> *written = nullptr);

// One length-prefixed record per object, in list order.
QByteArray perObjectList(const QList<SceneObject *> &objects);
QList<QByteArray> readPerObjectList(const QByteArray &data);

// How a copied joint hangs on its bodies: their ids, and their places in the copied object
// list (-1 when the body was not copied with the joint).
struct JointLink
{
    bool hasParent = false;
    bool hasChild = false;
    quint32 parentId = 0;
    quint32 childId = 0;
    qint32 parentIndex = -1;
    qint32 childIndex = -1;

    bool operator==(const JointLink &) const = default;
};

QByteArray writeJointLinks(const QList<JointLink> &links);
QList<JointLink> readJointLinks(const QByteArray &data);

// A joint that outlived the deletion of one of its bodies: (joint id, body id).
using BodyLink = std::pair<qint32, qint32>;

// What a deletion keeps for its undo: the deleted objects, and the surviving joints that lost
// their parent or child body with them.
struct DeletedData
{
    QByteArray objects;
    QList<BodyLink> parentLinks;
    QList<BodyLink> childLinks;
};

QByteArray writeDeleted(const DeletedData &data);
DeletedData readDeleted(const QByteArray &bytes);

} // namespace historydata
