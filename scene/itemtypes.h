#pragma once

#include <QGraphicsItem>

// Item type numbers of the scene's own items. The number is also the type tag that opens an
// object's record in a scene file, so the values must never change.
namespace ItemType {

enum : int
{
    SceneObject = QGraphicsItem::UserType + 1, // also the scene's settings object
    Shape = QGraphicsItem::UserType + 2,
    Joint = QGraphicsItem::UserType + 3,
    Handle = QGraphicsItem::UserType + 4,
    ResizeHandle = QGraphicsItem::UserType + 5,
    RotateHandle = QGraphicsItem::UserType + 6,
    RectShape = QGraphicsItem::UserType + 7,
    PolygonShape = QGraphicsItem::UserType + 8,
    CircleShape = QGraphicsItem::UserType + 9,
    HandleFrame = QGraphicsItem::UserType + 10,
    ObjectLayer = QGraphicsItem::UserType + 11,
    GroupFrame = QGraphicsItem::UserType + 12,
};

// Tag of the scene file's extension record (see SceneExtension), which follows the object records.
// It is no item's type, so a reader that knows only object records refuses a file carrying one.
inline constexpr int SceneExtensionTag = QGraphicsItem::UserType + 64;

// Tag of an object's ranges in the history's and the clipboard's lists of records, where they
// follow the record of the object they belong to. Never written to a scene file.
inline constexpr int RandomRangesTag = QGraphicsItem::UserType + 65;

// A body: the abstract shape or one of its three concrete classes.
inline constexpr bool isShape(int type)
{
    return type == Shape || type == RectShape || type == PolygonShape || type == CircleShape;
}

// Every item derived from SceneObject; handles and the editing previews are plain Qt items.
inline constexpr bool isSceneObject(int type)
{
    return type == SceneObject || type == Joint || isShape(type);
}

} // namespace ItemType
