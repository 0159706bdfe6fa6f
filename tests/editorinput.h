#pragma once

// Pointer, wheel and key input for the editor tests, sent to a view's viewport the way a
// window system would deliver it. Positions are scene points, mapped through the view.

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

namespace editorinput {

inline QPoint viewportPoint(QGraphicsView *view, QPointF scenePos)
{
    return view->mapFromScene(scenePos);
}

inline void mouse(QGraphicsView *view, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QWidget *viewport = view->viewport();
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(viewport, &event);
}

inline void press(QGraphicsView *view, QPointF scenePos, Qt::KeyboardModifiers modifiers = {},
                  Qt::MouseButton button = Qt::LeftButton)
{
    mouse(view, QEvent::MouseButtonPress, viewportPoint(view, scenePos), button, button, modifiers);
}

inline void move(QGraphicsView *view, QPointF scenePos, Qt::MouseButtons buttons = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {})
{
    mouse(view, QEvent::MouseMove, viewportPoint(view, scenePos), Qt::NoButton, buttons, modifiers);
}

inline void release(QGraphicsView *view, QPointF scenePos, Qt::KeyboardModifiers modifiers = {},
                    Qt::MouseButton button = Qt::LeftButton)
{
    mouse(view, QEvent::MouseButtonRelease, viewportPoint(view, scenePos), button, Qt::NoButton,
          modifiers);
}

// Press at from, move there in a few steps, release at to.
inline void drag(QGraphicsView *view, QPointF from, QPointF to,
                 Qt::KeyboardModifiers modifiers = {})
{
    press(view, from, modifiers);
    constexpr int steps = 4;
    for (int i = 1; i <= steps; ++i)
        move(view, from + (to - from) * (double(i) / steps), Qt::LeftButton, modifiers);
    release(view, to, modifiers);
}

inline void click(QGraphicsView *view, QPointF scenePos, Qt::KeyboardModifiers modifiers = {})
{
    press(view, scenePos, modifiers);
    release(view, scenePos, modifiers);
}

// One wheel notch per step; positive steps turn the wheel away from the user.
inline void wheel(QGraphicsView *view, int steps)
{
    QWidget *viewport = view->viewport();
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    for (int i = 0; i < std::abs(steps); ++i) {
        QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(),
                          QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
}

inline void key(QGraphicsView *view, int key)
{
    QTest::keyClick(view, Qt::Key(key));
}

} // namespace editorinput
