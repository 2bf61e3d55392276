#pragma once
// Mouse input sent the way the window system delivers it: to the widget under the point, with
// propagation to its parents when it does not take the event.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kelto::testing {

inline void send_mouse(QWidget& target, QEvent::Type type, QPoint local, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(target.mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// The deepest widget under a point of the window, as the window system would pick it.
inline QWidget& widget_at(QWidget& window, QPoint window_pos) {
    QWidget* child = window.childAt(window_pos);
    return child ? *child : window;
}

// Press and release of one button at a point of the window.
inline void click_at(QWidget& window, QPoint window_pos, Qt::MouseButton button = Qt::LeftButton) {
    QWidget& target = widget_at(window, window_pos);
    const QPoint local = target.mapFrom(&window, window_pos);
    send_mouse(target, QEvent::MouseButtonPress, local, button, button);
    QWidget& release_target = widget_at(window, window_pos);  // the press may have changed what is there
    send_mouse(release_target, QEvent::MouseButtonRelease, release_target.mapFrom(&window, window_pos), button,
               Qt::NoButton);
}

inline void press_at(QWidget& window, QPoint window_pos, Qt::MouseButton button) {
    QWidget& target = widget_at(window, window_pos);
    send_mouse(target, QEvent::MouseButtonPress, target.mapFrom(&window, window_pos), button, button);
}

// The centre of a widget in its window's coordinates.
inline QPoint centre_in_window(const QWidget& widget) {
    return widget.mapTo(widget.window(), widget.rect().center());
}

}  // namespace kelto::testing
