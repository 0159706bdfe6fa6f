/*
 * Builds the View menu on the main window's menu bar. Four zoom commands each call a View member
 * on the scene shown. Show Joint Links is a checkable item that is applied again on every tab
 * change. The Explorer and Properties toggles are kept in step with their panels in both
 * directions, and a final item shows or hides the status bar. Zoom and joint-link commands go
 * through shownView, so they do nothing while a non-scene tab is shown.
 */
#include "app/viewcommands.h"

#include "app/maincommands.h"
#include "core/workspace.h"
#include "editor/view.h"
#include "inspector/expandablewidget.h"
#include "workspace/editortab.h"
#include "workspace/scenemanager.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

ViewCommands::ViewCommands(QMainWindow *window, SceneManager *scenes, EditorTab *tabs,
                           ExpandableWidget *explorer, ExpandableWidget *inspector)
    : QObject(window)
    , m_scenes(scenes)
    , m_tabs(tabs)
    , m_menu(window->menuBar()->addMenu(QStringLiteral("&View")))
{
    // The first key sequence, or an empty one when the list is empty, goes to addItem, and
    // setShortcuts then installs the whole list; the member pointer is called on whichever view is
    // shown when the action fires.
    const auto zoom = [this](const char *text, QList<QKeySequence> keys, void (View::*command)()) {
        QAction *action = MainCommands::addItem(m_menu, QString::fromLatin1(text), keys.value(0));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, [this, command] {
            if (View *view = shownView())
                (view->*command)();
        });
    };
    // Ctrl+= is where Ctrl++ sits on keyboards without a keypad.
    zoom("Zoom &In",
         {QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))},
         &View::zoomIn);
    zoom("Zoom &Out", {QKeySequence(QStringLiteral("Ctrl+-"))}, &View::zoomOut);
    zoom("Zoom to &Fit", {QKeySequence(QStringLiteral("Ctrl+0"))}, &View::zoomToFit);
    zoom("&Actual Size", {QKeySequence(QStringLiteral("Ctrl+1"))}, &View::actualSize);
    // Created before the connections below because showJointLinks reads its check state.
    m_jointLinks = MainCommands::addItem(m_menu, QStringLiteral("Show &Joint Links"),
                                         QKeySequence(QStringLiteral("Ctrl+J")));
    m_jointLinks->setCheckable(true);
    connect(m_jointLinks, &QAction::toggled, this, &ViewCommands::showJointLinks);
    // Each scene takes the choice when it is shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ViewCommands::showJointLinks);
    m_menu->addSeparator();
    addPanelToggle(QStringLiteral("&Explorer"), "Ctrl+Shift+E", explorer);
    addPanelToggle(QStringLiteral("&Properties"), "Ctrl+Shift+P", inspector);
    QAction *status = MainCommands::addItem(m_menu, QStringLiteral("&Status Bar"), QKeySequence());
    status->setCheckable(true);
    // It starts checked, and toggling it sets the status bar's visibility directly.
    status->setChecked(true);
    connect(status, &QAction::toggled, window->statusBar(), &QWidget::setVisible);
}

QAction *ViewCommands::addPanelToggle(const QString &text, const char *keys,
                                      ExpandableWidget *panel)
{
    QAction *action = MainCommands::addItem(m_menu, text, QKeySequence(QString::fromLatin1(keys)));
    action->setCheckable(true);
    // The check starts from the panel's current state so menu and panel agree from the first show.
    action->setChecked(panel->isExpanded());
    connect(action, &QAction::toggled, panel, &ExpandableWidget::setExpanded);
    // Expanding or collapsing the panel elsewhere updates the check; setChecked with an unchanged
    // value emits no toggled, so the two connections do not loop.
    connect(panel, &ExpandableWidget::expandedChanged, action, &QAction::setChecked);
    return action;
}

void ViewCommands::showJointLinks()
{
    if (View *view = shownView())
        view->setJointLinksShown(m_jointLinks->isChecked());
}

View *ViewCommands::shownView() const
{
    // The scene manager's current view is used only while the shown tab is a scene tab.
    if (m_tabs->currentTabInfo().type != int(WorkspaceType::Scene))
        return nullptr;
    return m_scenes->currentView();
}
