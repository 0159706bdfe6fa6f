#include "inspector/inspector.h"

#include "inspector/infopanel.h"
#include "scene/sceneobject.h"

Inspector::Inspector(const QString &title, QWidget *parent)
    : ExpandableWidget(title, parent, Right)
{
    setContentMinimumWidth(kNarrowestRows);
}

void Inspector::clear()
{
    setChildWidget(nullptr, true);
}

void Inspector::inspect(SceneObject *obj)
{
    if (!obj) {
        clear();
        return;
    }
    // Always a fresh panel: its editors are bound to this object only.
    setChildWidget(obj->createInfoPanel(), true);
}
