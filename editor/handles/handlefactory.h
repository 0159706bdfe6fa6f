#pragma once

#include <QList>

class Shape;
class ShapeHandle;

// The selection handles of a new body, in their fixed order: eight resize handles for a
// rectangle or polygon, four proportional corner handles for a circle, then a rotate handle.
QList<ShapeHandle *> makeSelectionHandles(Shape *body);
