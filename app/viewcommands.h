#pragma once

#include <QObject>

class EditorTab;
class ExpandableWidget;
class QAction;
class QMainWindow;
class QMenu;
class SceneManager;
class View;

// The View menu: zoom commands on the scene shown, and showing or hiding the side panels and
// the status bar.
class ViewCommands final : public QObject
{
    Q_OBJECT

public:
    ViewCommands(QMainWindow *window, SceneManager *scenes, EditorTab *tabs,
                 ExpandableWidget *explorer, ExpandableWidget *inspector);

    QMenu *menu() const { return m_menu; }

private:
    // The scene of the tab shown, or null when that tab holds none.
    View *shownView() const;
    QAction *addPanelToggle(const QString &text, const char *keys, ExpandableWidget *panel);
    // The shown scene takes the Show Joint Links choice.
    void showJointLinks();

    SceneManager *m_scenes;
    EditorTab *m_tabs;
    QMenu *m_menu;
    QAction *m_jointLinks = nullptr;
};
