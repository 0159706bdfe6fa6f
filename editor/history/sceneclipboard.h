#pragma once

#include <QByteArray>
#include <QList>

class Scene;
class SceneObject;

// A scene's own clipboard: records of copied objects and how the copied joints hang on their
// bodies. Pasting makes new objects with fresh ids and names, fanned out by 10 px per paste.
class SceneClipboard final
{
public:
    static constexpr double kPasteOffset = 10.0;

    explicit SceneClipboard(Scene *scene);

    void copyObjects(const QList<SceneObject *> &objects);
    // Reads the copies into the scene, names, offsets, links and selects them, and returns them
    // in reading order (bodies first).
    QList<SceneObject *> paste();

    bool canPaste() const { return !m_objects.isEmpty(); }
    QByteArray objectsData() const { return m_objects; }
    QByteArray linksData() const { return m_links; }
    int pasteCount() const { return m_pasteCount; }
    // The bodies and joints one paste makes.
    qsizetype bodyCount() const { return m_bodyCount; }
    qsizetype jointCount() const { return m_jointCount; }

private:
    void linkJoints(const QList<SceneObject *> &pasted);

    Scene *m_scene;
    QByteArray m_objects;
    QByteArray m_links;
    int m_pasteCount = 0;
    qsizetype m_bodyCount = 0;
    qsizetype m_jointCount = 0;
};
