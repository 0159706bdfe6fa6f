#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class Scene;
class SceneObject;

// A scene's access to the program's one clipboard: records of the objects copied last, in
// whichever scene, and how the copied joints hang on their bodies. Pasting makes new objects
// with fresh ids and names, fanned out by 10 px per paste into this scene.
class SceneClipboard final
{
public:
    static constexpr double kPasteOffset = 10.0;

    explicit SceneClipboard(Scene *scene);

    // Copying nothing leaves the clipboard as it was.
    void copyObjects(const QList<SceneObject *> &objects);
    // Reads the copies into the scene, names, offsets, links and selects them, and returns them
    // in reading order (bodies first). With nothing to paste it changes nothing.
    QList<SceneObject *> paste();

    bool canPaste() const;
    QByteArray objectsData() const;
    QByteArray linksData() const;
    // Pastes into this scene of what the clipboard holds now.
    int pasteCount() const;

    // Empties the program's clipboard.
    static void clear();

private:
    void linkJoints(const QList<SceneObject *> &pasted);

    Scene *m_scene;
    int m_pasteCount = 0;
    quint64 m_countedCopy = 0; // the copy m_pasteCount counts pastes of
};
