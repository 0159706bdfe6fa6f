#pragma once

#include <QObject>
#include <QPointer>

class DocumentPrompts;
class EditorTab;
class SceneManager;
class ScriptManager;
class View;
class QWidget;

// Which scene the Train button trains, and whether the open documents let it train as shown: the
// scene shown, or on a script tab the open scene the script belongs to (else the last scene
// shown). Unsaved scene edits train as they are; a script is read from its file, so a modified
// one must be saved first.
class TrainingTarget final : public QObject
{
    Q_OBJECT

public:
    TrainingTarget(SceneManager *scenes, ScriptManager *scripts, EditorTab *tabs,
                   QObject *parent = nullptr);

    // The scene Train would train now, or null (the welcome page, or no scene open).
    View *scene() const;
    // Makes the script of view's scene train as the user sees it: when its open document has
    // unsaved changes, asks to save it, naming it. False when it was not saved.
    bool settleScript(View *view, DocumentPrompts *prompts, QWidget *window) const;

signals:
    // The shown document changed, so scene() may have.
    void changed();

private:
    // The open scene documents whose script is the file at scriptPath.
    QList<View *> scenesOfScript(const QString &scriptPath) const;

    SceneManager *m_scenes;
    ScriptManager *m_scripts;
    EditorTab *m_tabs;
    QPointer<View> m_lastShown;
};
