#include "editor/modeactions.h"

#include "editor/view.h"
#include "scene/scene.h"

#include <QAction>
#include <QActionGroup>
#include <QToolBar>

namespace modeactions {

void addTo(QToolBar *bar, QActionGroup *group)
{
    static const char *const names[] = {"Select", "Create Rect", "Create Polygon", "Create Circle",
                                        "Create Joint"};
    int mode = int(Scene::Mode::Select);
    for (const char *name : names) {
        auto *action = new QAction(QString::fromLatin1(name), group);
        action->setCheckable(true);
        action->setChecked(mode == int(Scene::Mode::Select));
        action->setData(mode);
        QFont font = action->font();
        font.setPointSize(11);
        action->setFont(font);
        bar->addAction(action);
        ++mode;
    }
}

void apply(View *view, Scene::Mode mode)
{
    if (!view || !view->sceneDocument())
        return;
    view->sceneDocument()->setMode(mode);
    view->setSelectMode(mode);
}

} // namespace modeactions
