#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointF>

class EditorTab;
class QLabel;
class QStatusBar;
class SceneManager;
class ScriptManager;
class View;
class Workspace;

// What the status bar tells about the scene shown: the pointer's place in metres, the zoom and
// how many objects are selected; and short messages after saving and exporting.
class StatusFields final : public QObject
{
    Q_OBJECT

public:
    StatusFields(QStatusBar *bar, SceneManager *scenes, ScriptManager *scripts, EditorTab *tabs);

    QString positionText() const;
    QString zoomText() const;
    QString selectionText() const;

    // How long a short message stays, in milliseconds.
    static constexpr int kMessageMs = 4000;

private:
    void follow(View *view);
    void showPosition(QPointF scenePos);
    void showZoom(double zoom);
    void showSelection();
    void showSaved(Workspace *workspace);

    QStatusBar *m_bar;
    SceneManager *m_scenes;
    EditorTab *m_tabs;
    QLabel *m_position;
    QLabel *m_zoom;
    QLabel *m_selection;
    View *m_view = nullptr;
    QList<QMetaObject::Connection> m_links;
};
