#include "editor/modeactions.h"

#include "editor/view.h"
#include "scene/scene.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QToolBar>

namespace modeactions {

void addTo(QToolBar *bar, QActionGroup *group)
{
    static const char *const names[][2] = {{"Select", "select"},
                                           {"Create Rect", "rect"},
                                           {"Create Polygon", "polygon"},
                                           {"Create Circle", "circle"},
                                           {"Create Joint", "joint"}};
    int mode = int(Scene::Mode::Select);
    for (const auto &name : names) {
        // Icons with the names as tool tips keep all five modes in the strip at the window's
        // smallest width; written out, the names would push some into the overflow menu.
        auto *action =
            new QAction(QIcon(QStringLiteral(":/assets/mode_%1.svg").arg(QLatin1String(name[1]))),
                        QString::fromLatin1(name[0]), group);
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
