#include "editor/handles/handlefactory.h"

#include "editor/handles/resizehandle.h"
#include "editor/handles/rotatehandle.h"
#include "scene/shape.h"

namespace {

constexpr double kHandleSize = 10.0;

} // namespace

QList<ShapeHandle *> makeSelectionHandles(Shape *body)
{
    QList<ShapeHandle *> handles;
    const bool circle = body->type() == ItemType::CircleShape;
    const QList<int> positions =
        circle ? QList<int>{ResizeHandle::TopLeft, ResizeHandle::TopRight, ResizeHandle::BottomLeft,
                            ResizeHandle::BottomRight}
               : QList<int>{ResizeHandle::TopLeft,    ResizeHandle::TopRight,
                            ResizeHandle::BottomLeft, ResizeHandle::BottomRight,
                            ResizeHandle::Top,        ResizeHandle::Bottom,
                            ResizeHandle::Left,       ResizeHandle::Right};
    for (int position : positions)
        handles.append(new ResizeHandle(position, circle, kHandleSize, kHandleSize, body));
    handles.append(new RotateHandle(kHandleSize, body));
    // Placed now, while the body is most likely still a top-level item: once it hangs deep in a
    // chain, every move of a handle walks all of the body's ancestors.
    for (ShapeHandle *handle : std::as_const(handles))
        handle->updatePosition();
    return handles;
}
