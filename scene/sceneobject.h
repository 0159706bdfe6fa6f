#pragma once

#include "scene/itemtypes.h"
#include "scene/physics.h"
#include "scene/randomranges.h"

#include <QBrush>
#include <QByteArray>
#include <QGraphicsObject>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

class InfoPanel;
class QDataStream;
class QMenu;
class Scene;

// Base of every object of a scene document: bodies, joints and the scene's settings object.
// It carries the identity (id and name), the outline and fill, the item flags and change
// handling that tie the item to its scene, and the operations through which the scene, the
// handles, the inspector, the history and the file code work on any object.
class SceneObject : public QGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)

public:
    // Outline highlight states of setHighlight.
    enum Highlight
    {
        Normal = 0,
        Selected = 1,
        Related = 2
    };

    SceneObject();
    SceneObject(physics::WorldId worldId, int id);
    SceneObject(const QRectF &rect, physics::WorldId worldId, int id);
    SceneObject(const QPointF &scenePos, physics::WorldId worldId, int id);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

public:
    // A new menu owned by the caller; its entries act on the scene's selection.
    virtual QMenu *createContextMenu();
    int type() const override { return ItemType::SceneObject; }

    // Record of the object (the scene file, the clipboard and the history all use it). The tag
    // is read by the scene, which picks the class; readRecord reads the rest. It returns false
    // when the stream ran short or held nonsense: overrides must then stop before anything
    // reaches Box2D.
    virtual bool readRecord(QDataStream &stream, bool asNew);
    virtual void writeRecord(QDataStream &stream) const;
    virtual QByteArray toBytes() const;
    // The record and then, when the object randomises anything, its ranges: what the history
    // and the clipboard keep. Scene files carry the ranges in their extension record instead,
    // so that an object's file record keeps its bytes.
    QByteArray historyBytes() const;
    // Reads what follows a record in historyBytes: the ranges, or none at the end of the stream.
    bool readRangesAfterRecord(QDataStream &stream);

    // The quantities drawn anew at every reset of the exported environment.
    const RandomRanges &ranges() const { return m_ranges; }
    void setRanges(const RandomRanges &ranges);

    // Bracket an interactive change so the scene's history can record it.
    virtual void beginChange(int cause);
    virtual void endChange();

    // Removes the object from its scene and deletes it once control returns to the event loop.
    virtual void destroyObject();
    virtual void destroyObjectRecursive();

    QRectF boundingRect() const override { return m_boundingRect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Pushes the item's state into Box2D.
    virtual void syncToWorld() {}
    virtual void applyModeFlags();
    virtual void onZoomChanged(double zoom) { Q_UNUSED(zoom); }
    virtual void setHighlight(int state);
    virtual void setSelectionHighlight(bool on) { Q_UNUSED(on); }
    // Back to the look of an object nothing selected relates to, whatever else is selected.
    virtual void resetHighlight() { setHighlight(Normal); }
    virtual void attachToParent(SceneObject *parent);
    virtual void detachFromParent();
    // A new property panel owned by the caller.
    virtual InfoPanel *createInfoPanel();
    // Why the object would refuse value for the number property, in a few words for the
    // panel, or an empty string when it takes it.
    virtual QString refusal(const QByteArray &property, double value) const;

    // Programmatic moves: no position-change handling, no positionChanged, no modified.
    void setPosSilently(const QPointF &pos);
    void setScenePosSilently(const QPointF &scenePos);

    void highlightParent(int state);
    void highlightSubtree(int state);
    void notifyModified();

    // Hangs from no other object: directly under its scene's object layer, or outside a scene.
    bool isTopLevel() const;
    // The parent item when it is a body, else null.
    SceneObject *parentShape() const;
    bool hasSelectedAncestor() const;
    bool hasSelectedChild() const;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    physics::WorldId worldId() const { return m_worldId; }
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &brush);
    bool highlightLocked() const { return m_highlightLocked; }
    void setHighlightLocked(bool locked) { m_highlightLocked = locked; }
    void setBoundingRect(const QRectF &rect);
    QPointF snapOffset() const { return m_snapOffset; }
    void setSnapOffset(const QPointF &offset) { m_snapOffset = offset; }
    double snapStepX() const { return m_snapStepX; }
    double snapStepY() const { return m_snapStepY; }

    // The scene document holding this object, or null outside one.
    Scene *ownerScene() const;
    // Grows each time an object becomes a top-level object of a scene, one with no parent body
    // or joint. Qt stacks the top-level objects in that order, and removes the last one at
    // little cost.
    quint64 topLevelRank() const { return m_topLevelRank; }

signals:
    void inspectObject(SceneObject *obj);
    void positionChanged();
    void rangesChanged();

protected:
    QRectF m_boundingRect;
    QPen m_pen;
    QBrush m_brush;
    bool m_highlightLocked = false;
    physics::WorldId m_worldId;
    QPointF m_snapOffset;
    double m_snapStepX;
    double m_snapStepY;
    int m_id = -1;
    QString m_name;

private:
    void initItem();

    quint64 m_topLevelRank = 0;
    RandomRanges m_ranges;
};

// Scene objects are told apart from handles and previews by their type number, which also
// covers the body classes without naming them.
SceneObject *asSceneObject(QGraphicsItem *item);
const SceneObject *asSceneObject(const QGraphicsItem *item);

// True when a is b or b is an ancestor item of a.
bool isSelfOrAncestor(const QGraphicsItem *a, const QGraphicsItem *b);
// True when item is root or a body somewhere below root, following child bodies only.
bool isInSubtree(const QGraphicsItem *root, const QGraphicsItem *item);
