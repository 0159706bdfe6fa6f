#pragma once

// A shown view of a fresh scene, with the gestures that make and select bodies and joints the
// way the user does. Construct it, then QVERIFY(fixture.exposed()).

#include "editor/history/scenehistory.h"
#include "editor/modeactions.h"
#include "editor/view.h"
#include "editorinput.h"
#include "scene/joint.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "scene/shape.h"

#include <QCoreApplication>
#include <QTest>

struct SceneViewFixture
{
    explicit SceneViewFixture(QSize size = QSize(900, 700))
    {
        view.resize(size);
        view.show();
        scene = view.sceneDocument();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&view); }

    // A body drawn in one of the creation modes by dragging from `from` to `to`; back in Select
    // mode afterwards.
    Shape *drawBody(Scene::Mode mode, QPointF from, QPointF to)
    {
        modeactions::apply(&view, mode);
        editorinput::drag(&view, from, to);
        modeactions::apply(&view, Scene::Mode::Select);
        return asShape(scene->findObject(scene->nextId() - 1));
    }

    RectShape *rect(QPointF centre, double w = 80, double h = 40)
    {
        Shape *made = drawBody(Scene::Mode::CreateRect, centre - QPointF(w / 2, h / 2),
                               centre + QPointF(w / 2, h / 2));
        return made && made->type() == ItemType::RectShape ? static_cast<RectShape *>(made)
                                                           : nullptr;
    }

    // Child, then parent, then the joint's place, as the joint mode asks for them.
    Joint *join(Shape *child, Shape *parent, QPointF at)
    {
        modeactions::apply(&view, Scene::Mode::CreateJoint);
        editorinput::click(&view, child->scenePos());
        editorinput::click(&view, parent->scenePos());
        editorinput::move(&view, at, Qt::NoButton);
        editorinput::click(&view, at);
        modeactions::apply(&view, Scene::Mode::Select);
        return child->parentJoint();
    }

    // Selects exactly `objects`; highlights and handles follow once the event loop has run.
    void select(const QList<SceneObject *> &objects)
    {
        scene->clearObjectSelection();
        for (SceneObject *obj : objects)
            obj->setSelected(true);
        QCoreApplication::processEvents();
    }

    // The body under the pointer, dragged in Select mode.
    void dragBody(QPointF from, QPointF to) { editorinput::drag(&view, from, to); }

    int steps() const { return scene->history().steps().size(); }
    const HistoryEntry &lastStep() const
    {
        return scene->history().steps().entry(scene->history().steps().index());
    }
    SceneObject *named(const QString &name) const
    {
        for (SceneObject *obj : scene->sceneObjects()) {
            if (obj->name() == name)
                return obj;
        }
        return nullptr;
    }

    View view;
    Scene *scene = nullptr;
};
