#include "scene/scene.h"

#include "scene/itemtypes.h"
#include "scene/objectfactory.h"
#include "scene/proxyobject.h"
#include "scene/sceneobject.h"
#include "scene/units.h"

#include <QDataStream>
#include <QLine>
#include <QPainter>
#include <QPointer>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QColor kGridColour(0x52, 0x52, 0x52);
const QColor kAxisColour(0xa5, 0xa5, 0xa5);

// Beyond this many lines per direction the grid would be a solid fill anyway.
constexpr double kMaxGridLines = 100000.0;
// Keeps the whole-pixel end points within int range.
constexpr double kMaxCoordinate = 1.0e9;

} // namespace

Scene::Scene()
    : QGraphicsScene(nullptr)
    , m_gridStepX(units::kGridStep)
    , m_gridStepY(units::kGridStep)
    , m_proxy(new ProxyObject)
{
    setSceneRect(-5000.0, -5000.0, 10000.0, 10000.0);
    m_worldId = physics::World_Create();
    addItem(m_proxy);
    m_proxy->setGravityX(0.0f);
    m_proxy->setGravityY(-10.0f);
    emit inspectObject(m_proxy);
}

Scene::~Scene()
{
    // Bodies and joints give their Box2D parts back in their destructors, so the items go
    // while the world still exists.
    m_objectsById.clear();
    clear();
    m_proxy = nullptr;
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

    bool ok = false;
    const QList<SceneObject *> objects = readObjects(stream, false, &ok);
    if (!ok)
        return false;

    m_scriptPath = scriptPath;
    // A file whose counter lags behind its own ids would make the next new object collide.
    for (const SceneObject *obj : objects)
        nextId = std::max(nextId, obj->id() + 1);
    m_nextId = std::max(m_nextId, nextId);
    m_bodyCounter = bodyCounter;
    m_jointCounter = jointCounter;
    m_proxy->setGravityX(gravityX);
    m_proxy->setGravityY(gravityY);
    return true;
}

void Scene::writeToStream(QDataStream &stream)
{
    // No script is written as an empty string, never as Qt's null string.
    const QString scriptPath = m_scriptPath.isNull() ? QStringLiteral("") : m_scriptPath;
    stream << scriptPath << m_nextId << m_bodyCounter << m_jointCounter << m_proxy->gravityX()
           << m_proxy->gravityY();
    writeObjects(stream, sceneObjects());
}

SceneObject *Scene::readObject(QDataStream &stream, bool asNew)
{
    quint32 tag = 0;
    stream >> tag;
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
    addItem(obj);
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
        SceneObject *obj = readObject(stream, asNew);
        if (obj)
            objects.append(obj);
        else
            good = false;
    }
    if (ok)
        *ok = good;
    if (good)
        return objects;

    // Deleting a body deletes the items below it too, so later ones are tracked by guard.
    QList<QPointer<SceneObject>> guarded;
    for (SceneObject *obj : objects) {
        m_objectsById.remove(obj->id());
        guarded.append(obj);
    }
    for (auto it = guarded.rbegin(); it != guarded.rend(); ++it)
        delete it->data();
    return {};
}

QList<SceneObject *> Scene::writeObjects(QDataStream &stream, const QList<SceneObject *> &list)
{
    QList<SceneObject *> written;
    for (SceneObject *obj : list) {
        if (ItemType::isShape(obj->type())) {
            obj->writeRecord(stream);
            written.append(obj);
        }
    }
    for (SceneObject *obj : list) {
        if (obj->type() == ItemType::Joint) {
            obj->writeRecord(stream);
            written.append(obj);
        }
    }
    return written;
}

QList<SceneObject *> Scene::sceneObjects() const
{
    QList<SceneObject *> objects;
    const QList<QGraphicsItem *> all = items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        SceneObject *obj = asSceneObject(item);
        if (obj && obj != m_proxy)
            objects.append(obj);
    }
    return objects;
}

SceneObject *Scene::findObject(int id) const
{
    return m_objectsById.value(id, nullptr);
}

void Scene::addObject(SceneObject *obj)
{
    if (!obj || obj == m_proxy)
        return;
    m_objectsById.insert(obj->id(), obj);
    if (obj->scene() != this)
        addItem(obj);
}

void Scene::removeObject(SceneObject *obj)
{
    if (!obj)
        return;
    auto it = m_objectsById.find(obj->id());
    if (it != m_objectsById.end() && it.value() == obj)
        m_objectsById.erase(it);
    if (obj->scene() == this)
        removeItem(obj);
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
    unpinAll();
    const QList<SceneObject *> objects = sceneObjects();
    for (SceneObject *obj : objects) {
        obj->setSelectionHighlight(true);
        obj->setSelected(true);
    }
}

void Scene::clearObjectSelection()
{
    clearSelection();
    const QList<SceneObject *> objects = sceneObjects();
    for (SceneObject *obj : objects) {
        obj->setSelectionHighlight(false);
        obj->setHighlight(SceneObject::Normal);
    }
}

void Scene::deselectAllObjects()
{
    clearObjectSelection();
    emit inspectObject(m_proxy);
}

void Scene::beginEdit(const QList<SceneObject *> &objects)
{
    Q_UNUSED(objects);
}

void Scene::commitEdit() {}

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
}

void Scene::moveStart() {}

void Scene::copySelection(bool recursive)
{
    Q_UNUSED(recursive);
}

void Scene::cutSelection(bool recursive)
{
    Q_UNUSED(recursive);
}

void Scene::deleteSelection(bool recursive)
{
    Q_UNUSED(recursive);
}

void Scene::unpinAll() {}

void Scene::drawBackground(QPainter *painter, const QRectF &rect)
{
    const double left = rect.left();
    const double right = rect.right();
    const double top = rect.top();
    const double bottom = rect.bottom();
    const auto drawable = [](double v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; };
    if (!drawable(left) || !drawable(right) || !drawable(top) || !drawable(bottom))
        return;
    if ((right - left) / m_gridStepX > kMaxGridLines || (bottom - top) / m_gridStepY > kMaxGridLines)
        return;

    // Width 0 is a cosmetic pen: one device pixel at any zoom.
    painter->setPen(QPen(kGridColour, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QVarLengthArray<QLine, 256> lines;
    const int firstX = int(std::trunc(left / m_gridStepX));
    const int lastX = int(std::trunc(right / m_gridStepX));
    for (int i = firstX; i <= lastX; ++i) {
        if (i != 0) {
            const int x = int(i * m_gridStepX);
            lines.append(QLine(x, int(top), x, int(bottom)));
        }
    }
    const int firstY = int(std::trunc(top / m_gridStepY));
    const int lastY = int(std::trunc(bottom / m_gridStepY));
    for (int j = firstY; j <= lastY; ++j) {
        if (j != 0) {
            const int y = int(j * m_gridStepY);
            lines.append(QLine(int(left), y, int(right), y));
        }
    }
    painter->drawLines(lines.constData(), int(lines.size()));

    // The axes are drawn last so that no grid line can cover them.
    painter->setPen(QPen(kAxisColour, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(QLineF(0.0, top, 0.0, bottom));
    painter->drawLine(QLineF(left, 0.0, right, 0.0));
}
