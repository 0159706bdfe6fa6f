#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

class Joint;
class QGraphicsEllipseItem;
class QGraphicsItem;
class Scene;
class SceneObject;
class Shape;

// Joint making of the Create Joint mode: the user picks the child body, then the parent body,
// then places the joint with a marker that follows the pointer. Chosen bodies are pinned with
// a green outline until the joint is made or the choice is dropped.
class JointMaker final
{
public:
    struct PressResult
    {
        // The press ends here: it reaches neither Qt's handling nor the items.
        bool consumed = false;
        // The new prompt, when it changes.
        QString prompt;
        // The joint placed by this press, registered, named and selected.
        Joint *joint = nullptr;
    };

    explicit JointMaker(Scene *scene);

    PressResult press(QGraphicsItem *topmost, QPointF scenePos);
    void move(QPointF scenePos);
    // Drops both choices, the pins and the marker.
    void reset();
    void unpinAll();
    // Drops the choices when obj is one of the chosen bodies; true when it was.
    bool forget(const SceneObject *obj);

    Shape *child() const { return m_child; }
    Shape *parent() const { return m_parent; }
    QGraphicsEllipseItem *marker() const { return m_marker; }

private:
    bool choose(Shape *s, QString *prompt);
    void pin(Shape *s);
    void unpin(Shape *s);
    Joint *place(QPointF scenePos);
    void removeMarker();

    Scene *m_scene;
    QPointer<Shape> m_child;
    QPointer<Shape> m_parent;
    QList<QPointer<SceneObject>> m_pinned;
    QGraphicsEllipseItem *m_marker = nullptr;
};
