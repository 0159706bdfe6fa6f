#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <utility>

class SceneObject;

// What a scene keeps of the file it was read from, so that saving it unchanged writes the file's
// own bytes: each object's record as read, beside the record the object writes just after
// reading (a coordinate worked out through a parent body may differ in its last digits), and the
// order of the records with the object tree they made.
class FileRecords final
{
public:
    // The order in which a file's records stack the objects back as they are: lowest first, each
    // body after all that hangs from it; the bodies, then the joints. A joint with no body sits
    // among the bodies when a top-level body is above it. topmostFirst is the scene's objects
    // topmost first (Scene::sceneObjects).
    static QList<SceneObject *> stackingOrder(const QList<SceneObject *> &topmostFirst);

    void clear();
    // Remembers the records of a file just read or written: the objects in record order, their
    // own records now, the records in the file, and the tree they make (topmostFirst).
    void remember(const QList<SceneObject *> &objects, const QList<QByteArray> &current,
                  const QList<QByteArray> &inFile, const QList<SceneObject *> &topmostFirst);
    // The record to write for obj, whose own record is now `current`: the one read while the
    // object is as it was read.
    QByteArray record(const SceneObject *obj, const QByteArray &current) const;
    // The records' order as read, while the tree and its stacking are as they were read; else
    // stackingOrder.
    QList<SceneObject *> writeOrder(const QList<SceneObject *> &topmostFirst) const;

private:
    using Tree = QList<std::pair<int, int>>; // (id, id of the parent object or -1), topmost first
    static Tree treeOf(const QList<SceneObject *> &topmostFirst);

    // id -> (the object's own record just after reading, the record as read)
    QHash<int, std::pair<QByteArray, QByteArray>> m_records;
    QList<int> m_order;
    Tree m_tree;
};
