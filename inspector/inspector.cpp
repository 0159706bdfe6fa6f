#include "inspector/inspector.h"

Inspector::Inspector(const QString& title, QWidget* parent)
    : ExpandableWidget(title, parent, Right)
{
    content()->setMinimumWidth(265);
}

void Inspector::clear()
{
    setChildWidget(nullptr, true);
}

void Inspector::inspect(SceneObject* obj)
{
    if (!obj) {
        clear();
        return;
    }
}
