#include "scene/sceneobject.h"

#include "inspector/infopanel.h"
#include "scene/recordstream.h"
#include "scene/scene.h"
#include "scene/sceneplaces.h"
#include "scene/snap.h"
#include "scene/units.h"

#include <QAction>
#include <QBuffer>
#include <QDataStream>
#include <QGraphicsSceneContextMenuEvent>
#include <QGuiApplication>
#include <QIODevice>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QColor kNormalOutline(0x6c, 0x6c, 0x6c);
const QColor kSelectedOutline(0x46, 0xa2, 0xfe);
const QColor kRelatedOutline(0x00, 0xdc, 0x28);

quint64 g_topLevelRanks = 0;

} // namespace

SceneObject::SceneObject()
    : m_pen(kNormalOutline, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
    , m_snapStepX(units::kGridStep)
    , m_snapStepY(units::kGridStep)
{
    initItem();
}

SceneObject::SceneObject(physics::WorldId worldId, int id)
    : SceneObject()
{
    m_worldId = worldId;
    m_id = id;
}

SceneObject::SceneObject(const QRectF &rect, physics::WorldId worldId, int id)
    : SceneObject(worldId, id)
{
    m_boundingRect = rect;
    m_snapOffset = QPointF(-rect.width() / 2.0, -rect.height() / 2.0);
}

SceneObject::SceneObject(const QPointF &scenePos, physics::WorldId worldId, int id)
    : SceneObject(worldId, id)
{
    setScenePosSilently(scenePos);
}

void SceneObject::initItem()
{
    // Moves are reported through the geometry flag. The scene-position flag would report them
    // too, but Qt then also tracks every such item's ancestors and answers each move of one of
    // them by scanning all tracked items, which a long chain of bodies makes quadratic.
    // Nothing in a scene is ever translucent; ignoring the parent's opacity keeps Qt from
    // multiplying it up through every ancestor each time it decides whether an item needs a
    // repaint. Showing an item makes Qt look up through its ancestors for the nearest focus
    // scope; each object being one ends that search at the item's own object, as when a body's
    // handles appear. Nothing in a scene takes keyboard focus.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemIgnoresParentOpacity
             | ItemIsFocusScope);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

QVariant SceneObject::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemPositionChange: {
        if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
            return value;
        // Snapping happens in scene coordinates so that a child body lands on the same grid as
        // everything else.
        QPointF pos = value.toPointF();
        if (QGraphicsItem *parent = parentItem())
            pos = parent->mapToScene(pos);
        pos = snapToGrid(pos, m_snapOffset, m_snapStepX, m_snapStepY);
        if (QGraphicsItem *parent = parentItem())
            pos = parent->mapFromScene(pos);
        return pos;
    }
    case ItemPositionHasChanged:
        emit positionChanged();
        notifyModified();
        break;
    case ItemSceneChange: {
        if (QGraphicsScene *old = scene()) {
            disconnect(this, nullptr, old, nullptr);
            disconnect(old, nullptr, this, nullptr);
        }
        if (auto *next = qobject_cast<Scene *>(value.value<QGraphicsScene *>())) {
            connect(this, &SceneObject::inspectObject, next, &Scene::onInspectObject);
            connect(this, &SceneObject::positionChanged, next, &Scene::itemMoved);
        }
        break;
    }
    case ItemSceneHasChanged:
    case ItemParentHasChanged:
        if (scene() && isTopLevel())
            m_topLevelRank = ++g_topLevelRanks;
        break;
    case ItemSelectedChange: {
        // Qt may flip the selection several times while handling one click; the highlight
        // follows only the state that is left when the event is done.
        Scene *owner = ownerScene();
        if (owner && owner->mode() == Scene::Mode::Select)
            owner->queueSelectionHighlight(this, value.toBool());
        break;
    }
    default:
        break;
    }
    return QGraphicsObject::itemChange(change, value);
}

void SceneObject::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    setSelected(true);
    std::unique_ptr<QMenu> menu(createContextMenu());
    if (menu)
        menu->exec(event->screenPos());
    event->accept();
}

QMenu *SceneObject::createContextMenu()
{
    auto *menu = new QMenu;
    Scene *owner = ownerScene();
    auto add = [menu, owner](const QString &text, void (Scene::*operation)(bool), bool recursive) {
        QAction *action = menu->addAction(text);
        if (owner)
            QObject::connect(action, &QAction::triggered, owner,
                             [owner, operation, recursive] { (owner->*operation)(recursive); });
    };
    add(QStringLiteral("Copy"), &Scene::copySelection, false);
    add(QStringLiteral("Copy Recursively"), &Scene::copySelection, true);
    add(QStringLiteral("Cut"), &Scene::cutSelection, false);
    add(QStringLiteral("Cut Recursively"), &Scene::cutSelection, true);
    menu->addSeparator();
    add(QStringLiteral("Delete"), &Scene::deleteSelection, false);
    add(QStringLiteral("Delete Recursively"), &Scene::deleteSelection, true);
    return menu;
}

bool SceneObject::readRecord(QDataStream &stream, bool asNew)
{
    int storedId = -1;
    QString name;
    QPen pen;
    QBrush brush;
    QRectF rect;
    QPointF scenePos;
    stream >> storedId >> name;
    if (!recordstream::readPen(stream, pen) || !recordstream::readBrush(stream, brush))
        return false;
    stream >> rect >> scenePos;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (!recordstream::isFinite(rect) || rect.width() < 0.0 || rect.height() < 0.0
        || !recordstream::isFinite(scenePos))
        return recordstream::fail(stream);
    if (!asNew)
        m_id = storedId;
    m_name = name;
    m_pen = pen;
    m_brush = brush;
    setBoundingRect(rect);
    setScenePosSilently(scenePos);
    return true;
}

void SceneObject::writeRecord(QDataStream &stream) const
{
    ScenePlaces *places = ScenePlaces::current();
    stream << quint32(type()) << m_id << m_name << m_pen << m_brush << m_boundingRect
           << (places ? places->scenePos(this) : scenePos());
}

QByteArray SceneObject::toBytes() const
{
    // Written into one buffer kept between calls, then copied out at its exact size: a fresh
    // array grown write by write was reallocated several times for every record, and saving a
    // large scene writes thousands of them.
    thread_local QByteArray scratch;
    scratch.resize(0);
    {
        QBuffer buffer(&scratch);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        writeRecord(stream);
    }
    return QByteArray(scratch.constData(), scratch.size());
}

QByteArray SceneObject::historyBytes() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    writeRecord(stream);
    if (!m_ranges.isEmpty())
        m_ranges.write(stream);
    return bytes;
}

bool SceneObject::readRangesAfterRecord(QDataStream &stream)
{
    RandomRanges ranges;
    if (!stream.atEnd() && !ranges.read(stream, type()))
        return recordstream::fail(stream);
    setRanges(ranges);
    return true;
}

void SceneObject::setRanges(const RandomRanges &ranges)
{
    if (ranges == m_ranges)
        return;
    m_ranges = ranges;
    emit rangesChanged();
}

void SceneObject::beginChange(int cause)
{
    Q_UNUSED(cause);
    if (Scene *owner = ownerScene())
        owner->beginEdit({this});
}

void SceneObject::endChange()
{
    if (Scene *owner = ownerScene())
        owner->commitEdit();
}

void SceneObject::destroyObject()
{
    if (Scene *owner = ownerScene())
        owner->removeObject(this);
    else if (QGraphicsScene *s = scene())
        s->removeItem(this);
    deleteLater();
}

void SceneObject::destroyObjectRecursive()
{
    // Children go first: removing a child from the scene also unparents it, so the parent's
    // later deletion cannot take it along a second time.
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        if (SceneObject *obj = asSceneObject(child))
            obj->destroyObjectRecursive();
    }
    destroyObject();
}

void SceneObject::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
}

void SceneObject::applyModeFlags()
{
    const Scene *owner = ownerScene();
    if (!owner)
        return;
    // Create Polygon and Create Circle leave the flags as the previous mode set them: their
    // presses never reach the items.
    switch (owner->mode()) {
    case Scene::Mode::Select:
        setFlag(ItemIsSelectable, true);
        setFlag(ItemIsMovable, true);
        break;
    case Scene::Mode::CreateRect:
        setFlag(ItemIsSelectable, false);
        setFlag(ItemIsMovable, false);
        break;
    case Scene::Mode::CreateJoint:
        setFlag(ItemIsMovable, false);
        break;
    default:
        break;
    }
}

void SceneObject::setHighlight(int state)
{
    if (!m_highlightLocked) {
        const QColor *colour = nullptr;
        switch (state) {
        case Normal:
            colour = &kNormalOutline;
            break;
        case Selected:
            colour = &kSelectedOutline;
            break;
        case Related:
            colour = &kRelatedOutline;
            break;
        default:
            break;
        }
        if (colour) {
            // A repaint request walks up through every ancestor; an outline that keeps its
            // colour needs none.
            if (m_pen.width() == 1 && m_pen.color() == *colour)
                return;
            m_pen.setWidth(1);
            m_pen.setColor(*colour);
        }
    }
    // Nor does one while the whole canvas is due to be drawn anew.
    if (Scene *owner = ownerScene(); owner && owner->repaintsWhole())
        return;
    update(m_boundingRect);
}

void SceneObject::attachToParent(SceneObject *parent)
{
    if (!parent)
        return;
    // Placed in the parent's coordinates before it joins the parent: once below a parent deep in
    // a chain, each change of its place walks up through all of the parent's ancestors.
    setPosSilently(parent->mapFromScene(scenePos()));
    setParentItem(parent);
}

void SceneObject::detachFromParent()
{
    const QPointF pos = scenePos();
    const Scene *owner = ownerScene();
    setParentItem(owner ? owner->objectLayer() : nullptr);
    setPosSilently(pos);
}

InfoPanel *SceneObject::createInfoPanel()
{
    return new InfoPanel;
}

QString SceneObject::refusal(const QByteArray &property, double value) const
{
    Q_UNUSED(property);
    Q_UNUSED(value);
    return {};
}

void SceneObject::setPosSilently(const QPointF &pos)
{
    // Qt reports position changes while either flag is set; both go off for the call.
    const GraphicsItemFlags saved = flags();
    setFlags(saved & ~(ItemSendsScenePositionChanges | ItemSendsGeometryChanges));
    setPos(pos);
    setFlags(saved);
}

void SceneObject::setScenePosSilently(const QPointF &scenePos)
{
    QGraphicsItem *parent = parentItem();
    setPosSilently(parent ? parent->mapFromScene(scenePos) : scenePos);
}

void SceneObject::highlightParent(int state)
{
    SceneObject *parent = asSceneObject(parentItem());
    if (parent && !parent->isSelected())
        parent->setHighlight(state);
}

void SceneObject::highlightSubtree(int state)
{
    setHighlight(state);
    // A plain subtree is left to a body that will set its own plain later in this round.
    const Scene *owner = state == Normal ? ownerScene() : nullptr;
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        SceneObject *obj = asSceneObject(child);
        if (obj && !obj->isSelected() && !(owner && owner->turnsOffLater(obj)))
            obj->highlightSubtree(state);
    }
}

void SceneObject::notifyModified()
{
    if (Scene *owner = ownerScene())
        emit owner->modified();
}

bool SceneObject::isTopLevel() const
{
    return !asSceneObject(parentItem());
}

SceneObject *SceneObject::parentShape() const
{
    QGraphicsItem *parent = parentItem();
    return parent && ItemType::isShape(parent->type()) ? static_cast<SceneObject *>(parent)
                                                       : nullptr;
}

bool SceneObject::hasSelectedAncestor() const
{
    for (const QGraphicsItem *item = parentItem(); item; item = item->parentItem()) {
        if (item->isSelected())
            return true;
    }
    return false;
}

bool SceneObject::hasSelectedChild() const
{
    const QList<QGraphicsItem *> children = childItems();
    return std::any_of(children.begin(), children.end(), [](const QGraphicsItem *child) {
        return asSceneObject(child) && child->isSelected();
    });
}

void SceneObject::setPen(const QPen &pen)
{
    m_pen = pen;
    update();
}

void SceneObject::setBrush(const QBrush &brush)
{
    m_brush = brush;
    update();
}

void SceneObject::setBoundingRect(const QRectF &rect)
{
    if (rect == m_boundingRect)
        return;
    prepareGeometryChange();
    m_boundingRect = rect;
}

Scene *SceneObject::ownerScene() const
{
    return qobject_cast<Scene *>(scene());
}

SceneObject *asSceneObject(QGraphicsItem *item)
{
    return item && ItemType::isSceneObject(item->type()) ? static_cast<SceneObject *>(item)
                                                         : nullptr;
}

const SceneObject *asSceneObject(const QGraphicsItem *item)
{
    return item && ItemType::isSceneObject(item->type()) ? static_cast<const SceneObject *>(item)
                                                         : nullptr;
}

bool isSelfOrAncestor(const QGraphicsItem *a, const QGraphicsItem *b)
{
    return a && b && (a == b || b->isAncestorOf(a));
}

bool isInSubtree(const QGraphicsItem *root, const QGraphicsItem *item)
{
    if (!root || !item)
        return false;
    if (!ItemType::isShape(item->type()))
        return item == root;
    // Two walks answer the question: up from item through its ancestors, and down through the
    // bodies below root. They take turns, so the answer costs the shorter of them; where a long
    // chain of bodies is joined, one of the two is short.
    const QGraphicsItem *up = item;
    std::vector<const QGraphicsItem *> down{root};
    std::size_t next = 0;
    while (up && next < down.size()) {
        if (up == root)
            return true;
        up = up->parentItem();
        const QGraphicsItem *below = down[next++];
        if (below == item)
            return true;
        const QList<QGraphicsItem *> children = below->childItems();
        for (const QGraphicsItem *child : children) {
            if (ItemType::isShape(child->type()))
                down.push_back(child);
        }
    }
    return up == root;
}
