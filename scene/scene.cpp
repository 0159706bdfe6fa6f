#include "scene/scene.h"

#include "editor/bodyfactory.h"
#include "editor/draggesture.h"
#include "editor/handles/handlefactory.h"
#include "editor/history/objecttrees.h"
#include "editor/history/sceneclipboard.h"
#include "editor/history/scenehistory.h"
#include "editor/jointmaker.h"
#include "editor/polygongesture.h"
#include "editor/rangeoutlines.h"
#include "editor/scenecontextmenu.h"
#include "scene/filerecords.h"
#include "scene/groupframe.h"
#include "scene/itemtypes.h"
#include "scene/joint.h"
#include "scene/objectfactory.h"
#include "scene/objectlayer.h"
#include "scene/proxyobject.h"
#include "scene/sceneextension.h"
#include "scene/sceneobject.h"
#include "scene/sceneplaces.h"
#include "scene/shape.h"
#include "scene/snap.h"
#include "scene/units.h"

#include <QDataStream>
#include <QGraphicsPolygonItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QIODevice>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaProperty>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// Drawings under this size in either direction make no body.
constexpr double kMinBodySize = 5.0;

const QString kSelectChild = QStringLiteral("Select child body");
const QString kConfirmPolygon = QStringLiteral("Press ENTER to confirm, ESC to cancel");
const QString kOutlineCrosses = QStringLiteral("The outline crosses itself; press ESC to cancel");

bool stacksBehindParent(const QGraphicsItem *item)
{
    return item->flags() & QGraphicsItem::ItemStacksBehindParent;
}

// True when sibling a is stacked above sibling b, as Qt decides it for siblings: items that
// stack behind their parent go below the others, then the higher z value, then the later one.
// Top-level scene objects count as siblings, ordered by when they became top-level.
bool stackedAbove(const SceneObject *a, const SceneObject *b)
{
    if (stacksBehindParent(a) != stacksBehindParent(b))
        return stacksBehindParent(b);
    if (a->zValue() != b->zValue())
        return a->zValue() > b->zValue();
    return a->topLevelRank() > b->topLevelRank();
}

// Appends the scene objects of item's subtree topmost first: the children above the item (each
// with its own subtree), the item, then the children that stack behind it. Only scene objects
// hold scene objects, so the selection handles under every body are passed over, not walked.
void appendTopmostFirst(SceneObject *item, const SceneObject *skip, QList<SceneObject *> &out)
{
    const QList<QGraphicsItem *> children = item->childItems(); // lowest first
    QVarLengthArray<SceneObject *, 8> behind;
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        SceneObject *child = asSceneObject(*it);
        if (!child)
            continue;
        if (stacksBehindParent(child))
            behind.append(child);
        else
            appendTopmostFirst(child, skip, out);
    }
    if (item != skip)
        out.append(item);
    for (SceneObject *child : behind)
        appendTopmostFirst(child, skip, out);
}

void writeWithRanges(QDataStream &stream, const SceneObject *obj)
{
    obj->writeRecord(stream);
    if (!obj->ranges().isEmpty()) {
        stream << quint32(ItemType::RandomRangesTag);
        obj->ranges().write(stream);
    }
}

} // namespace

Scene::Scene()
    : QGraphicsScene(nullptr)
    , m_gridStepX(units::kGridStep)
    , m_gridStepY(units::kGridStep)
    , m_layer(new ObjectLayer)
    , m_proxy(new ProxyObject)
{
    m_history = std::make_unique<SceneHistory>(this);
    m_fileRecords = std::make_unique<FileRecords>();
    m_clipboard = std::make_unique<SceneClipboard>(this);
    setSceneRect(-5000.0, -5000.0, 10000.0, 10000.0);
    // Qt's BSP index refiles an item and everything below it whenever the item moves or changes
    // size, and finds each one's place by walking up through all its ancestors: dragging the top
    // of a long chain of bodies cost the square of its length per pointer move. Without an index
    // painting and hit tests walk the object tree once, which stays linear in the scene's size.
    setItemIndexMethod(NoIndex);
    m_polygonGesture = std::make_unique<PolygonGesture>(this);
    m_dragGesture = std::make_unique<DragGesture>(this);
    m_jointMaker = std::make_unique<JointMaker>(this);
    Shape::setHandleFactory(&makeSelectionHandles);
    m_worldId = physics::World_Create();
    addItem(m_layer);
    addItem(m_proxy);
    m_rangeOutlines = new RangeOutlines(this);
    addItem(m_rangeOutlines);
    m_proxy->setGravityX(0.0f);
    m_proxy->setGravityY(-10.0f);
    m_savedWorldSettings = worldSettings();
    // Every change announces itself through modified(); the mark follows from the state.
    connect(this, &Scene::modified, this, &Scene::refreshModified);
    emit inspectObject(m_proxy);
}

Scene::~Scene()
{
    // Bodies and joints give their Box2D parts back in their destructors, so the items go
    // while the world still exists.
    // Qt deletes an item's children from within its destructor, and every item it deletes
    // first walks up through all of its ancestors; a long chain of bodies, each carrying its
    // handles, would make closing the scene quadratic in the chain's length. Lifted out from
    // the top down, each object looks at one parent only and goes as a top-level item.
    QList<QGraphicsItem *> lifted;
    for (SceneObject *obj : std::as_const(m_objectsById)) {
        if (obj->isTopLevel())
            lifted.append(obj);
    }
    m_objectsById.clear();
    for (qsizetype i = 0; i < lifted.size(); ++i) {
        const QList<QGraphicsItem *> children = lifted.at(i)->childItems();
        for (QGraphicsItem *child : children) {
            if (asSceneObject(child)) {
                child->setParentItem(nullptr);
                lifted.append(child);
            }
        }
    }
    clear();
    m_layer = nullptr;
    m_proxy = nullptr;
    m_rangeOutlines = nullptr;
    physics::World_Destroy(m_worldId);
}

bool Scene::readFromStream(QDataStream &stream)
{
    QString scriptPath;
    int nextId = 0;
    int bodyCounter = 0;
    int jointCounter = 0;
    float gravityX = 0.0f;
    float gravityY = 0.0f;
    stream >> scriptPath >> nextId >> bodyCounter >> jointCounter >> gravityX >> gravityY;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (nextId < 0 || bodyCounter < 0 || jointCounter < 0 || !std::isfinite(gravityX)
        || !std::isfinite(gravityY))
        return false;

    // The records are read from memory, so that each one's bytes can be kept: saving the scene
    // unchanged writes them back as they were.
    const QByteArray records = stream.device() ? stream.device()->readAll() : QByteArray();
    QDataStream in(records);
    in.setVersion(stream.version());
    in.setByteOrder(stream.byteOrder());
    in.setFloatingPointPrecision(stream.floatingPointPrecision());

    // Linking the bodies of the file's joints re-parents items, which would otherwise report
    // the document as modified while it is only being opened.
    const QSignalBlocker quiet(this);
    // Adding a top-level item after a link took one out of the middle of Qt's top-level list
    // sorts that whole list again, so the joints link their bodies, in record order, once every
    // record is in.
    m_readingFile = true;
    QList<SceneObject *> objects;
    QList<QByteArray> read;
    SceneExtension extension;
    bool ok = true;
    while (ok && !in.atEnd()) {
        const qint64 start = in.device()->pos();
        quint32 tag = 0;
        in >> tag;
        if (tag == quint32(ItemType::SceneExtensionTag)) {
            ok = in.status() == QDataStream::Ok && extension.read(in); // the last record
            break;
        }
        SceneObject *obj = readTaggedObject(in, tag, false);
        ok = obj != nullptr;
        if (ok) {
            objects.append(obj);
            read.append(records.sliced(start, in.device()->pos() - start));
        }
    }
    m_readingFile = false;
    for (SceneObject *obj : objects) {
        if (ok && obj->type() == ItemType::Joint)
            ok = static_cast<Joint *>(obj)->linkRecordedBodies();
    }
    // Every id must leave room for the next one: a scene that cannot take another id is saved
    // by no version of the editor.
    const qint64 idsUsed = std::max<qint64>(nextId, qint64(maxId(objects)) + 1);
    ok = ok && extension.fits(*this) && idsUsed <= INT_MAX;
    if (!ok) {
        discardObjects(objects);
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(in.status() == QDataStream::Ok ? QDataStream::ReadCorruptData
                                                            : in.status());
        return false;
    }

    m_scriptPath = scriptPath;
    // A file whose counter lags behind its own ids would make the next new object collide.
    m_nextId = std::max(m_nextId, int(idsUsed));
    m_bodyCounter = bodyCounter;
    m_jointCounter = jointCounter;
    m_proxy->setGravityX(gravityX);
    m_proxy->setGravityY(gravityY);
    extension.applyTo(*this);
    // Its refresh follows modified(), which reading a file keeps quiet.
    m_rangeOutlines->refresh();
    rememberRecords(objects, read);
    return true;
}

void Scene::writeToStream(QDataStream &stream)
{
    // No script is written as an empty string, never as Qt's null string.
    const QString scriptPath = m_scriptPath.isNull() ? QStringLiteral("") : m_scriptPath;
    stream << scriptPath << m_nextId << m_bodyCounter << m_jointCounter << m_proxy->gravityX()
           << m_proxy->gravityY();
    const QList<SceneObject *> topmostFirst = sceneObjects();
    const QList<SceneObject *> order = m_fileRecords->writeOrder(topmostFirst);
    QList<QByteArray> current;
    QList<QByteArray> written;
    current.reserve(order.size());
    written.reserve(order.size());
    {
        const ScenePlaces places;
        for (const SceneObject *obj : order) {
            current.append(obj->toBytes());
            written.append(m_fileRecords->record(obj, current.constLast()));
            stream.writeRawData(written.constLast().constData(), int(written.constLast().size()));
        }
    }
    SceneExtension::of(*this).write(stream);
    m_fileRecords->remember(order, current, written, topmostFirst);
}

void Scene::rememberRecords(const QList<SceneObject *> &objects, const QList<QByteArray> &read)
{
    QList<QByteArray> current;
    current.reserve(objects.size());
    const ScenePlaces places;
    for (const SceneObject *obj : objects)
        current.append(obj->toBytes());
    m_fileRecords->remember(objects, current, read, sceneObjects());
}

int Scene::maxId(const QList<SceneObject *> &objects)
{
    int most = -1;
    for (const SceneObject *obj : objects)
        most = std::max(most, obj->id());
    return most;
}

SceneObject *Scene::readObject(QDataStream &stream, bool asNew)
{
    quint32 tag = 0;
    stream >> tag;
    return readTaggedObject(stream, tag, asNew);
}

SceneObject *Scene::readTaggedObject(QDataStream &stream, quint32 tag, bool asNew)
{
    if (stream.status() != QDataStream::Ok)
        return nullptr;
    SceneObject *obj = tag <= quint32(INT_MAX) ? createObjectForType(int(tag), m_worldId) : nullptr;
    if (!obj) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return nullptr;
    }
    if (asNew)
        obj->setId(takeNextId());
    // In the scene before its fields are read, so that it can find its bodies and parent there.
    obj->setParentItem(m_layer);
    const bool read = obj->readRecord(stream, asNew) && stream.status() == QDataStream::Ok;
    if (!read || obj->id() < 0 || m_objectsById.contains(obj->id())) {
        delete obj;
        stream.setStatus(QDataStream::ReadCorruptData); // keeps an earlier error if there is one
        return nullptr;
    }
    m_objectsById.insert(obj->id(), obj);
    return obj;
}

QList<SceneObject *> Scene::readObjects(QDataStream &stream, bool asNew, bool *ok)
{
    QList<SceneObject *> objects;
    bool good = stream.status() == QDataStream::Ok;
    while (good && !stream.atEnd()) {
        quint32 tag = 0;
        stream >> tag;
        if (tag == quint32(ItemType::RandomRangesTag)) {
            RandomRanges ranges;
            good = !objects.isEmpty() && ranges.read(stream, objects.constLast()->type());
            if (good)
                objects.constLast()->setRanges(ranges);
            continue;
        }
        SceneObject *obj = readTaggedObject(stream, tag, asNew);
        if (obj)
            objects.append(obj);
        else
            good = false;
    }
    if (ok)
        *ok = good;
    if (good)
        return objects;
    discardObjects(objects);
    return {};
}

void Scene::discardObjects(const QList<SceneObject *> &objects)
{
    // Deleting a body deletes the items below it too, so later ones are tracked by guard.
    QList<QPointer<SceneObject>> guarded;
    for (SceneObject *obj : objects) {
        m_objectsById.remove(obj->id());
        guarded.append(obj);
    }
    for (auto it = guarded.rbegin(); it != guarded.rend(); ++it)
        delete it->data();
}

QList<SceneObject *> Scene::writeObjects(QDataStream &stream, const QList<SceneObject *> &list)
{
    ScenePlaces places;
    QList<SceneObject *> written;
    for (SceneObject *obj : list) {
        if (ItemType::isShape(obj->type())) {
            writeWithRanges(stream, obj);
            written.append(obj);
        }
    }
    for (SceneObject *obj : list) {
        if (obj->type() == ItemType::Joint) {
            writeWithRanges(stream, obj);
            written.append(obj);
        }
    }
    return written;
}

QGraphicsItem *Scene::objectLayer() const
{
    return m_layer;
}

QList<SceneObject *> Scene::sceneObjects() const
{
    // The order of items(Qt::DescendingOrder), without its sort: that compares items by walking
    // up to their common ancestor, which in a long chain of bodies costs the chain's length for
    // every comparison. Walking the object tree from the top-level objects gives the same order.
    QList<SceneObject *> roots;
    for (SceneObject *obj : m_objectsById) {
        if (obj->scene() == this && obj->isTopLevel())
            roots.append(obj);
    }
    std::sort(roots.begin(), roots.end(), stackedAbove);
    QList<SceneObject *> objects;
    objects.reserve(m_objectsById.size());
    for (SceneObject *root : std::as_const(roots))
        appendTopmostFirst(root, m_proxy, objects);
    return objects;
}

SceneObject *Scene::findObject(int id) const
{
    return m_objectsById.value(id, nullptr);
}

SceneObject *Scene::historyObject(int id) const
{
    return id == m_proxy->id() ? m_proxy : findObject(id);
}

void Scene::addObject(SceneObject *obj)
{
    if (!obj || obj == m_proxy)
        return;
    m_objectsById.insert(obj->id(), obj);
    if (obj->scene() == this)
        return;
    if (obj->parentItem())
        addItem(obj);
    else
        obj->setParentItem(m_layer);
}

void Scene::removeObject(SceneObject *obj)
{
    if (!obj)
        return;
    // Neither a pending change nor a joint choice may outlive its object.
    m_history->forget(obj);
    if (m_jointMaker->forget(obj) && m_mode == Mode::CreateJoint)
        emit awaitJoint(kSelectChild);
    auto it = m_objectsById.find(obj->id());
    if (it != m_objectsById.end() && it.value() == obj)
        m_objectsById.erase(it);
    if (obj->scene() == this)
        removeItem(obj);
}

bool Scene::hasRoomFor(qsizetype bodies, qsizetype joints) const
{
    return qint64(m_nextId) + bodies + joints <= INT_MAX
           && qint64(m_bodyCounter) + bodies <= INT_MAX
           && qint64(m_jointCounter) + joints <= INT_MAX;
}

QString Scene::noIdsLeftPrompt()
{
    return QStringLiteral("This scene has used up its object numbers: no more objects can be "
                          "added to it");
}

void Scene::assignGeneratedNames(const QList<SceneObject *> &objects)
{
    for (SceneObject *obj : objects) {
        if (!obj || obj == m_proxy)
            continue;
        if (ItemType::isShape(obj->type()))
            obj->setName(QStringLiteral("body_") + QString::number(++m_bodyCounter));
        else if (obj->type() == ItemType::Joint)
            obj->setName(QStringLiteral("joint_") + QString::number(++m_jointCounter));
    }
}

void Scene::selectAllObjects()
{
    const WholeRepaint whole(this);
    unpinAll();
    // Everything is selected before any highlight is drawn: a body whose parent is selected is
    // then settled at once, instead of each one recolouring the whole chain below it.
    const QList<SceneObject *> objects = sceneObjects();
    for (SceneObject *obj : objects)
        obj->setSelected(true);
    for (SceneObject *obj : objects)
        obj->setSelectionHighlight(true);
}

void Scene::clearObjectSelection()
{
    const WholeRepaint whole(this);
    clearSelection();
    for (SceneObject *obj : std::as_const(m_objectsById))
        obj->resetHighlight();
}

void Scene::queueSelectionHighlight(SceneObject *obj, bool on)
{
    if (m_pendingHighlights.isEmpty())
        QTimer::singleShot(0, this, &Scene::applySelectionHighlights);
    m_pendingHighlights.append({obj, on});
}

void Scene::applySelectionHighlights()
{
    const QList<std::pair<QPointer<SceneObject>, bool>> pending =
        std::exchange(m_pendingHighlights, {});
    const WholeRepaint whole(this);
    // With nothing selected every object looks plain. Turning the highlights off one by one
    // would recolour each body's whole subtree, over and over in a long chain.
    if (selectedItems().isEmpty()) {
        if (m_mode == Mode::Select) {
            for (SceneObject *obj : std::as_const(m_objectsById))
                obj->resetHighlight();
        }
        return;
    }
    // A body turned off sets all of its subtree plain, a body below it then sets its own subtree
    // plain again, and so on down a chain. Bodies whose own turn is still to come are left to
    // it, which ends the same.
    for (const auto &[obj, on] : pending) {
        if (obj && !on && obj->scene() == this && ItemType::isShape(obj->type())
            && !obj->highlightLocked())
            ++m_offsLater[obj];
    }
    for (const auto &[obj, on] : pending) {
        if (!obj || obj->scene() != this)
            continue;
        if (const auto later = m_offsLater.find(obj); !on && later != m_offsLater.end()) {
            if (--*later == 0)
                m_offsLater.erase(later);
        }
        obj->setSelectionHighlight(on);
    }
    m_offsLater.clear();
    fitGroupFrame();
}

void Scene::fitGroupFrame()
{
    QList<Shape *> bodies;
    for (SceneObject *obj : selectedObjects()) {
        if (auto *body = dynamic_cast<Shape *>(obj))
            bodies.append(body);
    }
    const bool group = bodies.size() > 1 && m_mode == Mode::Select;
    QRectF around;
    for (Shape *body : std::as_const(bodies)) {
        body->setHandlesShown(!group);
        if (group)
            around |= body->sceneBoundingRect();
    }
    if (!group) {
        if (m_groupFrame)
            m_groupFrame->hide();
        return;
    }
    if (!m_groupFrame) {
        m_groupFrame = new GroupFrame;
        addItem(m_groupFrame);
    }
    m_groupFrame->fit(around);
    m_groupFrame->show();
}

void Scene::deselectAllObjects()
{
    clearObjectSelection();
    emit inspectObject(m_proxy);
}

void Scene::inspectSelection()
{
    const QList<SceneObject *> selected = selectedObjects();
    emit inspectObject(selected.size() == 1 ? selected.constFirst() : m_proxy);
}

void Scene::beginEdit(const QList<SceneObject *> &objects)
{
    if (m_mode == Mode::Select)
        m_history->beginEdit(objects);
}

void Scene::commitEdit()
{
    if (m_mode == Mode::Select) {
        m_history->commitEdit();
        refreshModified();
    }
}

EditSnapshot Scene::beginPropertyEdit(SceneObject *obj, const QList<int> &alsoIds) const
{
    if (!obj)
        return {};
    if (obj == m_proxy)
        return SceneHistory::snapshot({m_proxy});
    QList<SceneObject *> roots{obj};
    if (obj->type() == ItemType::Joint) {
        if (Shape *child = static_cast<Joint *>(obj)->childBody())
            roots.append(child);
    }
    for (int id : alsoIds) {
        if (SceneObject *also = findObject(id))
            roots.append(also);
    }
    return SceneHistory::snapshot(expandToSubtrees(roots));
}

void Scene::commitPropertyEdit(const EditSnapshot &before)
{
    if (m_history->recordChange(before))
        refreshModified();
}

void Scene::onInspectObject(SceneObject *obj)
{
    emit inspectObject(obj);
}

void Scene::onInspectProxy()
{
    emit inspectObject(m_proxy);
}

void Scene::itemMoved()
{
    m_moved = true;
    // Every moved body reports; the outline follows once they all have.
    if (m_groupFrame && m_groupFrame->isVisible() && !m_groupFitQueued) {
        m_groupFitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_groupFitQueued = false;
            fitGroupFrame();
        });
    }
    // A moved body carries everything below it along, all of which Qt would otherwise look at
    // one by one.
    repaintWhole();
}

void Scene::moveStart() {}

void Scene::copySelection(bool recursive)
{
    copyObjects(recursive ? expandToSubtrees(selectedObjects()) : selectedObjects());
}

void Scene::cutSelection(bool recursive)
{
    if (m_mode != Mode::Select)
        return;
    const QList<SceneObject *> objects =
        recursive ? expandToSubtrees(selectedObjects()) : selectedObjects();
    copyObjects(objects);
    destroyObjects(objects);
}

void Scene::deleteSelection(bool recursive)
{
    destroyObjects(recursive ? expandToSubtrees(selectedObjects()) : selectedObjects());
}

void Scene::repaintWhole()
{
    // The canvas repaints all of itself on any change. Saying so before Qt hears of each changed
    // item spares it working out every item's area on screen, which for an item deep in a chain
    // of bodies walks all of the item's ancestors.
    QGraphicsScene::update();
}

Scene::WholeRepaint::WholeRepaint(Scene *scene)
    : m_scene(scene)
{
    m_scene->repaintWhole();
    ++m_scene->m_wholeRepaints;
}

Scene::WholeRepaint::~WholeRepaint()
{
    --m_scene->m_wholeRepaints;
}

void Scene::unpinAll()
{
    m_jointMaker->unpinAll();
}

// --- Editing modes ------------------------------------------------------------------------

void Scene::setMode(Mode mode)
{
    m_mode = mode;
    const WholeRepaint whole(this);
    m_jointMaker->reset();
    emit awaitJoint(mode == Mode::CreateJoint ? kSelectChild : QString());
    // Re-selecting polygon entry keeps the outline in progress.
    if (mode != Mode::CreatePolygon)
        m_polygonGesture->cancel();
    m_dragGesture->cancel();
    emit inspectObject(m_proxy);
    const QList<SceneObject *> objects = sceneObjects();
    for (SceneObject *obj : objects) {
        obj->setSelectionHighlight(false);
        obj->setSelected(false);
        obj->applyModeFlags();
    }
}

void Scene::createBody(QGraphicsItem *preview, const QRectF &rect, int type)
{
    const bool bigEnough =
        std::abs(rect.width()) >= kMinBodySize && std::abs(rect.height()) >= kMinBodySize;
    if (bigEnough && !hasRoomFor(1, 0)) {
        delete preview;
        emit awaitJoint(noIdsLeftPrompt());
        return;
    }
    if (bigEnough) {
        const auto *outline = qgraphicsitem_cast<QGraphicsPolygonItem *>(preview);
        Shape *body = makeDrawnBody(type, rect, outline ? outline->polygon() : QPolygonF(),
                                    m_worldId, m_nextId);
        if (body) {
            takeNextId();
            assignGeneratedNames({body});
            addObject(body);
            m_history->recordCreated({body});
        }
    }
    delete preview;
    emit modified();
}

void Scene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The context menu arrives as an event of its own.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    switch (m_mode) {
    case Mode::Select:
        selectPress(event);
        break;
    case Mode::CreateRect:
    case Mode::CreateCircle:
        m_dragGesture->begin(m_mode == Mode::CreateRect ? DragGesture::Kind::Rect
                                                        : DragGesture::Kind::Circle,
                             drawingPoint(event));
        event->accept();
        break;
    case Mode::CreatePolygon:
        m_polygonGesture->addCorner(drawingPoint(event));
        emit awaitJoint(kConfirmPolygon);
        event->accept();
        break;
    case Mode::CreateJoint:
        jointPress(event);
        break;
    default:
        QGraphicsScene::mousePressEvent(event);
        break;
    }
}

void Scene::selectPress(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mousePressEvent(event);
    QGraphicsItem *top = topmostItemAt(event);
    SceneObject *obj = asSceneObject(top);
    if (obj && obj != m_proxy) {
        // Everything that moves with the pressed object is recorded before the drag starts.
        QList<SceneObject *> moving = selectedObjects();
        moving.prepend(obj);
        m_history->beginEdit(topmostObjects(moving));
        m_moved = false;
        emit inspectObject(obj);
        return;
    }
    // A handle has already shown its own body; anything else shows the scene.
    const bool onHandle =
        top && top->type() >= ItemType::Handle && top->type() <= ItemType::RotateHandle;
    if (!onHandle)
        emit inspectObject(m_proxy);
}

void Scene::jointPress(QGraphicsSceneMouseEvent *event)
{
    const JointMaker::PressResult result =
        m_jointMaker->press(topmostItemAt(event), event->scenePos());
    if (result.joint) {
        emit inspectObject(result.joint);
        m_history->recordCreated({result.joint});
    }
    if (!result.prompt.isEmpty())
        emit awaitJoint(result.prompt);
    if (result.joint)
        emit modified();
    if (result.consumed)
        event->accept();
    else
        QGraphicsScene::mousePressEvent(event);
}

void Scene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    emit mouseMoved(event->scenePos());
    switch (m_mode) {
    case Mode::CreateRect:
    case Mode::CreateCircle:
        if (m_dragGesture->isActive())
            m_dragGesture->update(drawingPoint(event));
        break;
    case Mode::CreatePolygon:
        m_polygonGesture->update(drawingPoint(event));
        break;
    case Mode::CreateJoint:
        m_jointMaker->move(event->scenePos());
        break;
    default:
        break;
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void Scene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_mode == Mode::Select && m_moved) {
            m_moved = false;
            m_history->commitEdit();
            refreshModified();
        } else if (m_mode == Mode::CreateRect) {
            finishDrag(ItemType::RectShape);
        } else if (m_mode == Mode::CreateCircle) {
            finishDrag(ItemType::CircleShape);
        }
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

void Scene::finishDrag(int type)
{
    QRectF rect;
    const auto kind =
        type == ItemType::RectShape ? DragGesture::Kind::Rect : DragGesture::Kind::Circle;
    if (QGraphicsItem *preview = m_dragGesture->finish(kind, &rect))
        createBody(preview, rect, type);
}

void Scene::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter is not Return: it stays with Qt.
    if (event->key() == Qt::Key_Return) {
        if (m_mode == Mode::CreatePolygon)
            confirmPolygon();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace && m_mode == Mode::CreatePolygon
        && m_polygonGesture->isActive()) {
        m_polygonGesture->removeLastCorner();
        if (!m_polygonGesture->isActive())
            emit awaitJoint(QString());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (m_mode == Mode::CreatePolygon) {
            m_polygonGesture->cancel();
            emit awaitJoint(QString());
        }
        event->accept();
        return;
    }
    QGraphicsScene::keyPressEvent(event);
}

void Scene::confirmPolygon()
{
    // A body cannot be made of an outline that crosses itself: its pieces would overlap and
    // not match the drawing.
    if (m_polygonGesture->cornerCount() >= 3 && m_polygonGesture->crossesItself()) {
        emit awaitJoint(kOutlineCrosses);
        return;
    }
    QRectF box;
    if (QGraphicsPolygonItem *outline = m_polygonGesture->take(&box)) {
        createBody(outline, box, ItemType::PolygonShape);
        emit awaitJoint(QString());
    }
}

void Scene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (m_mode != Mode::Select) {
        event->ignore();
        return;
    }
    const QGraphicsView *view =
        event->widget() ? qobject_cast<QGraphicsView *>(event->widget()->parentWidget()) : nullptr;
    if (QGraphicsItem *item = itemAt(event->scenePos(), view ? view->transform() : QTransform());
        item && item != m_layer) {
        QGraphicsScene::contextMenuEvent(event);
        return;
    }
    std::unique_ptr<QMenu> menu(createSceneContextMenu(this));
    menu->exec(event->screenPos());
    event->accept();
}

QPointF Scene::drawingPoint(const QGraphicsSceneMouseEvent *event) const
{
    const QPointF p = event->scenePos();
    if (!(event->modifiers() & Qt::ShiftModifier))
        return p;
    return snapToGrid(p, QPointF(), m_gridStepX, m_gridStepY);
}

QGraphicsItem *Scene::topmostItemAt(const QGraphicsSceneMouseEvent *event) const
{
    const QGraphicsView *view =
        event->widget() ? qobject_cast<QGraphicsView *>(event->widget()->parentWidget()) : nullptr;
    QGraphicsItem *item = itemAt(event->scenePos(), view ? view->transform() : QTransform());
    return item == m_layer ? nullptr : item;
}

// --- History and clipboard ----------------------------------------------------------------

void Scene::copyObjects(const QList<SceneObject *> &objects)
{
    if (m_mode == Mode::Select)
        m_clipboard->copyObjects(objects);
}

void Scene::pasteClipboard()
{
    if (m_mode != Mode::Select)
        return;
    if (!hasRoomFor(m_clipboard->bodyCount(), m_clipboard->jointCount())) {
        emit awaitJoint(noIdsLeftPrompt());
        return;
    }
    // Nothing to paste is no edit: no step, and the steps to redo stay.
    const QList<SceneObject *> pasted = m_clipboard->paste();
    if (pasted.isEmpty())
        return;
    m_history->recordCreated(pasted);
    // The copies are the selection now; the panel must not go on editing the original.
    emit inspectObject(pasted.constFirst());
    emit modified();
}

void Scene::destroyObjects(const QList<SceneObject *> &objects)
{
    if (m_mode != Mode::Select || objects.isEmpty())
        return;
    const WholeRepaint whole(this);
    emit inspectObject(m_proxy);
    m_jointMaker->reset();
    m_history->destroyObjects(objects);
    clearObjectSelection();
    emit inspectObject(m_proxy);
    emit modified();
}

void Scene::replayStep(HistoryDirection direction)
{
    if (m_mode != Mode::Select)
        return;
    const WholeRepaint whole(this);
    const HistoryEntry entry = m_history->replay(direction);
    if (entry.kind != HistoryEntry::None) {
        SceneObject *shown = m_history->selectEntryObjects(entry);
        emit inspectObject(shown ? shown : m_proxy);
    }
    emit modified();
}

QList<SceneObject *> Scene::selectedObjects() const
{
    QList<SceneObject *> objects;
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        SceneObject *obj = asSceneObject(item);
        if (obj && obj != m_proxy)
            objects.append(obj);
    }
    return objects;
}

QList<SceneObject *> Scene::topmostObjects(const QList<SceneObject *> &list)
{
    return objecttrees::topmost(list);
}

QList<SceneObject *> Scene::expandToSubtrees(const QList<SceneObject *> &list)
{
    return objecttrees::expandToSubtrees(list);
}

bool Scene::canUndo() const
{
    return m_history->canUndo();
}

bool Scene::canRedo() const
{
    return m_history->canRedo();
}

bool Scene::canPaste() const
{
    return m_clipboard->canPaste();
}

void Scene::markSaved()
{
    m_history->setClean();
    m_savedWorldSettings = worldSettings();
    refreshModified();
}

void Scene::markUnsaved()
{
    m_history->dropClean();
    refreshModified();
}

void Scene::refreshModified()
{
    const bool modified = !m_history->steps().isClean() || worldSettings() != m_savedWorldSettings;
    if (modified != m_modified) {
        m_modified = modified;
        emit modifiedChanged(modified);
    }
}

QVariantList Scene::worldSettings() const
{
    // Read from the settings object's own properties, so that a setting whose edits are not
    // undo steps still counts as a change.
    QVariantList values;
    const QMetaObject *meta = m_proxy->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values.append(meta->property(i).read(m_proxy));
    return values;
}
