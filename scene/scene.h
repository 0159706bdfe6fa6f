#pragma once

#include "core/workspace.h"
#include "scene/editsnapshot.h"
#include "scene/historyentry.h"
#include "scene/physics.h"
#include "scene/proxyobject.h"
#include "scene/sceneobject.h"

#include <QByteArray>
#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <climits>
#include <memory>
#include <utility>

class GroupFrame;
class DragGesture;
class FileRecords;
class ObjectLayer;
class JointMaker;
class PolygonGesture;
class RangeOutlines;
class SceneClipboard;
class SceneHistory;

// One scene document: the graphics items of its bodies and joints, the world-settings object,
// a registry of the objects by id, and the Box2D world in which every body and joint also
// lives. The editor never steps that world; it only stores and validates the physics.
class Scene : public QGraphicsScene, public Workspace
{
    Q_OBJECT

public:
    // The editing modes, in the order the mode buttons offer them.
    enum class Mode
    {
        Select,
        CreateRect,
        CreatePolygon,
        CreateCircle,
        CreateJoint
    };
    Q_ENUM(Mode)

    Scene();
    ~Scene() override;

    // Document input and output. Reading is all or nothing: when the stream does not hold a
    // whole, sound scene, false comes back and the scene keeps no object of it.
    bool readFromStream(QDataStream &stream) override;
    void writeToStream(QDataStream &stream) override;

    // Reads one object record, or returns null (with the stream's status set to an error) when
    // the tag names no object class or the record cannot be read. With asNew the object takes a
    // fresh id instead of the stored one.
    SceneObject *readObject(QDataStream &stream, bool asNew);
    // Reads records, each object's ranges after its record, until the stream ends. On failure
    // the objects of this call are removed and deleted again, the result is empty and *ok is
    // false.
    QList<SceneObject *> readObjects(QDataStream &stream, bool asNew, bool *ok = nullptr);
    // Writes the records of the bodies in list, then of the joints, so that a joint's bodies
    // exist when it is read, each followed by its ranges when it has any (the history's and the
    // clipboard's lists; a scene file keeps ranges in its extension record); returns the
    // written objects in that order.
    static QList<SceneObject *> writeObjects(QDataStream &stream, const QList<SceneObject *> &list);
    // True while readFromStream reads a whole file; joints then leave linking their bodies to it.
    bool isReadingFile() const { return m_readingFile; }
    // Every scene object but the settings object, topmost first.
    QList<SceneObject *> sceneObjects() const;

    // Registry. The settings object is never part of it.
    SceneObject *findObject(int id) const;
    // The object an undo step names by id: the registered one, or the settings object, whose id
    // no registered object has.
    SceneObject *historyObject(int id) const;
    void addObject(SceneObject *obj);
    void removeObject(SceneObject *obj);
    const QHash<int, SceneObject *> &objectsById() const { return m_objectsById; }
    // Hands out the next object id; ids are never reused while the scene lives. The largest int
    // is never handed out, so that the next id a saved file holds is a number too; past it comes
    // -1, which no record is read with. Callers ask hasRoomFor first.
    int takeNextId() { return m_nextId < INT_MAX ? m_nextId++ : -1; }
    // True while `bodies` more bodies and `joints` more joints still get ids and generated names.
    bool hasRoomFor(qsizetype bodies, qsizetype joints) const;
    // The prompt when an object is refused because the scene has used up its ids.
    static QString noIdsLeftPrompt();
    void assignGeneratedNames(const QList<SceneObject *> &objects);

    void selectAllObjects();
    void clearObjectSelection();
    // Outlines and handles follow a change of an object's selection once the event that made
    // it is done: Qt may flip the selection several times while handling one click.
    void queueSelectionHighlight(SceneObject *obj, bool on);
    void deselectAllObjects();
    // Shows the selected object's properties, or the world settings unless exactly one is.
    void inspectSelection();

    // Undo hooks: an object brackets an interactive change with these.
    void beginEdit(const QList<SceneObject *> &objects);
    void commitEdit();
    // Undo hooks of the property panels, in any mode. An edit of obj can move everything below
    // it, and a joint's edit also its child body and the bodies named by alsoIds (the one it is
    // about to take), so their state is taken together. The settings object's snapshot is its
    // own record (see historyObject).
    EditSnapshot beginPropertyEdit(SceneObject *obj, const QList<int> &alsoIds = {}) const;
    // Records the edit as one step, unless it changed nothing.
    void commitPropertyEdit(const EditSnapshot &before);

    void setMode(Mode mode);
    // Makes a body of item type `type` from a finished preview (if rect is large enough) and
    // deletes the preview.
    void createBody(QGraphicsItem *preview, const QRectF &rect, int type);

    // History and clipboard. The edit commands act only in Select mode.
    void copyObjects(const QList<SceneObject *> &objects);
    void destroyObjects(const QList<SceneObject *> &objects);
    // The selected objects but the settings object, in the order the scene reports them.
    QList<SceneObject *> selectedObjects() const;
    static QList<SceneObject *> topmostObjects(const QList<SceneObject *> &list);
    static QList<SceneObject *> expandToSubtrees(const QList<SceneObject *> &list);
    bool canUndo() const;
    bool canRedo() const;
    bool canPaste() const;
    // The document differs from its saved file: the history stands elsewhere than where it stood
    // at the save, or a world setting changed outside the history.
    bool isModified() const { return m_modified; }
    // The document now matches its file.
    void markSaved();
    // The document differs from its file whatever is undone: it was restored from a recovery
    // copy, or its file changed on disk and the user kept this version.
    void markUnsaved();
    const SceneHistory &history() const { return *m_history; }
    const SceneClipboard &clipboard() const { return *m_clipboard; }
    const DragGesture &dragGesture() const { return *m_dragGesture; }
    const PolygonGesture &polygonGesture() const { return *m_polygonGesture; }
    const JointMaker &jointMaker() const { return *m_jointMaker; }

    QString scriptPath() const { return m_scriptPath; }
    void setScriptPath(const QString &path) { m_scriptPath = path; }
    ProxyObject *proxy() const { return m_proxy; }
    // Where the bodies with randomised starts may start.
    RangeOutlines *rangeOutlines() const { return m_rangeOutlines; }
    physics::WorldId worldId() const { return m_worldId; }
    double gridStepX() const { return m_gridStepX; }
    double gridStepY() const { return m_gridStepY; }
    int nextId() const { return m_nextId; }
    int bodyCounter() const { return m_bodyCounter; }
    int jointCounter() const { return m_jointCounter; }
    Mode mode() const { return m_mode; }
    // The item the top-level bodies and joints hang under: an object leaving its parent body
    // goes back there.
    QGraphicsItem *objectLayer() const;
    // While queued highlights are applied: obj's own turning off is still to come in this round,
    // and will set its whole subtree plain again.
    bool turnsOffLater(const SceneObject *obj) const { return m_offsLater.contains(obj); }
    // True while a change to many objects is under way for which the whole canvas is repainted
    // (see WholeRepaint): objects then need not ask for repaints of their own.
    bool repaintsWhole() const { return m_wholeRepaints > 0; }
    // Set by itemMoved: an object moved since the flag was last cleared.
    bool isMoved() const { return m_moved; }
    void clearMoved() { m_moved = false; }

signals:
    void inspectObject(SceneObject *obj);
    void mouseMoved(QPointF p);
    void awaitJoint(QString text);
    void modified();
    void modifiedChanged(bool modified);

public slots:
    void onInspectObject(SceneObject *obj);
    void onInspectProxy();
    void itemMoved();
    void moveStart();

    // Clipboard and delete operations on the current selection.
    void copySelection(bool recursive);
    void cutSelection(bool recursive);
    void deleteSelection(bool recursive);
    void pasteClipboard();
    // Undo or redo one step of the history.
    void replayStep(HistoryDirection direction);
    void undoStep() { replayStep(HistoryDirection::Undo); }
    void redoStep() { replayStep(HistoryDirection::Redo); }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    // Asks for one repaint of the whole canvas and, for as long as it lives, tells the objects
    // so. Nothing may run the event loop meanwhile: the repaint it asked for would then be done.
    class WholeRepaint
    {
    public:
        explicit WholeRepaint(Scene *scene);
        ~WholeRepaint();
        WholeRepaint(const WholeRepaint &) = delete;
        WholeRepaint &operator=(const WholeRepaint &) = delete;

    private:
        Scene *m_scene;
    };

    void repaintWhole();
    void refreshModified();
    QVariantList worldSettings() const;
    void unpinAll();
    void applySelectionHighlights();
    // One outline around a selection of several bodies, in place of their own handles.
    void fitGroupFrame();
    // Unregisters and deletes objects that were read, later ones first.
    void discardObjects(const QList<SceneObject *> &objects);
    SceneObject *readTaggedObject(QDataStream &stream, quint32 tag, bool asNew);
    // Keeps the records of a file just read, taken from it in this order.
    void rememberRecords(const QList<SceneObject *> &objects, const QList<QByteArray> &read);
    static int maxId(const QList<SceneObject *> &objects);
    void selectPress(QGraphicsSceneMouseEvent *event);
    void jointPress(QGraphicsSceneMouseEvent *event);
    void finishDrag(int type);
    void confirmPolygon();
    QPointF drawingPoint(const QGraphicsSceneMouseEvent *event) const;
    QGraphicsItem *topmostItemAt(const QGraphicsSceneMouseEvent *event) const;

    QString m_scriptPath;
    double m_gridStepX;
    double m_gridStepY;
    // Parent of the top-level objects (see ObjectLayer); the settings object stays outside.
    ObjectLayer *m_layer;
    ProxyObject *m_proxy;
    RangeOutlines *m_rangeOutlines = nullptr;
    QHash<int, SceneObject *> m_objectsById;
    physics::WorldId m_worldId;
    int m_nextId = 0;
    int m_bodyCounter = 0;
    int m_jointCounter = 0;
    Mode m_mode = Mode::Select;
    bool m_moved = false;
    int m_wholeRepaints = 0;
    // Set while a whole file is read: objects then report no scene position changes, and joints
    // link their bodies, until all records are in (see readFromStream).
    bool m_readingFile = false;
    bool m_modified = false;
    QVariantList m_savedWorldSettings;
    QList<std::pair<QPointer<SceneObject>, bool>> m_pendingHighlights;
    GroupFrame *m_groupFrame = nullptr; // owned by the scene as one of its items
    bool m_groupFitQueued = false;
    QHash<const SceneObject *, int> m_offsLater; // object -> its turnings off still to come
    // The editing gestures, history and clipboard live in helpers of their own.
    std::unique_ptr<SceneHistory> m_history;
    std::unique_ptr<FileRecords> m_fileRecords;
    std::unique_ptr<SceneClipboard> m_clipboard;
    std::unique_ptr<DragGesture> m_dragGesture;
    std::unique_ptr<PolygonGesture> m_polygonGesture;
    std::unique_ptr<JointMaker> m_jointMaker;
};
