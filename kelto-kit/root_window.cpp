/*
 * Opens a parentless window around the given content and centres it in the primary screen's
 * available area, or puts it at the origin when there is no screen.
 */
#include "kelto-kit/root_window.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace kelto {

QRect centred_bounds(QSize window, const QRect& display) {
    // A 1200 x 800 window on a 1000 x 900 display at (0, 30) becomes 1000 x 800 at (0, 80).
    const QSize size = window.boundedTo(display.size());
    return {display.topLeft() + QPoint((display.width() - size.width()) / 2, (display.height() - size.height()) / 2),
            size};
}

QWidget* open_root_window(const QString& title, QSize size, QWidget* content) {
    auto* window = new QWidget;
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    const QScreen* screen = QGuiApplication::primaryScreen();
    window->setGeometry(screen ? centred_bounds(size, screen->availableGeometry()) : QRect(QPoint(), size));
    window->show();
    return window;
}

}  // namespace kelto
