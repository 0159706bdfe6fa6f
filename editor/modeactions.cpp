#include "editor/modeactions.h"

#include "editor/view.h"
#include "scene/scene.h"

#include <QAction>
#include <QActionGroup>
#include <QToolBar>

namespace modeactions {

void addTo(QToolBar *bar, QActionGroup *group)
{
    // Short labels keep all five in the strip at the window's smallest width; the tool tip
    // gives the whole name.
    static const char *const names[][2] = {{"Select", "Select"},
                                           {"Rect", "Create Rect"},
                                           {"Polygon", "Create Polygon"},
                                           {"Circle", "Create Circle"},
                                           {"Joint", "Create Joint"}};
    int mode = int(Scene::Mode::Select);
    for (const auto &name : names) {
        auto *action = new QAction(QString::fromLatin1(name[0]), group);
        action->setToolTip(QString::fromLatin1(name[1]));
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
