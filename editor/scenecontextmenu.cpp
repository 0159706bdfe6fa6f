/*
 * Builds a new, parentless menu whose actions call straight into the scene's slots, using the
 * scene as the connection context.
 */
#include "editor/scenecontextmenu.h"

#include "scene/scene.h"

#include <QAction>
#include <QMenu>

QMenu *createSceneContextMenu(Scene *scene)
{
    auto *menu = new QMenu;
    QObject::connect(menu->addAction(QStringLiteral("Select All")), &QAction::triggered, scene,
                     &Scene::selectAllObjects);
    QObject::connect(menu->addAction(QStringLiteral("Deselect All")), &QAction::triggered, scene,
                     &Scene::deselectAllObjects);
    menu->addSeparator();
    // Undo, redo and paste are enabled from the scene's state when the menu is built, not when it
    // is later shown.
    QAction *undo = menu->addAction(QStringLiteral("Undo"));
    undo->setEnabled(scene->canUndo());
    QObject::connect(undo, &QAction::triggered, scene, &Scene::undoStep);
    QAction *redo = menu->addAction(QStringLiteral("Redo"));
    redo->setEnabled(scene->canRedo());
    QObject::connect(redo, &QAction::triggered, scene, &Scene::redoStep);
    menu->addSeparator();
    QAction *paste = menu->addAction(QStringLiteral("Paste"));
    paste->setEnabled(scene->canPaste());
    QObject::connect(paste, &QAction::triggered, scene, &Scene::pasteClipboard);
    return menu;
}
