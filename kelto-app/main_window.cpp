#include "kelto-app/main_window.hpp"

#include "kelto-ui/actions.hpp"
#include "kelto-ui/view.hpp"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace kelto {
namespace {

class FirstFrameWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Quit after the paint has been delivered, not inside it.
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

QRect centred_bounds(QSize size, std::optional<QRect> display) {
    if (!display) return {QPoint(0, 0), size};
    const QSize clamped(std::min(size.width(), display->width()), std::min(size.height(), display->height()));
    const QPoint origin(display->x() + display->width() / 2 - clamped.width() / 2,
                        display->y() + display->height() / 2 - clamped.height() / 2);
    return {origin, clamped};
}

KeltoAppView* open_main_window(std::optional<std::filesystem::path> start_path) {
    auto* view = new KeltoAppView(std::move(start_path), desktop_services());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle("Kelto");
    register_key_bindings(*view);
    std::optional<QRect> display;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) display = screen->geometry();
    view->setGeometry(centred_bounds(kMainWindowSize, display));
    view->show();
    spdlog::info("main window open");
    return view;
}

void quit_after_first_frame(KeltoAppView& view) { view.installEventFilter(new FirstFrameWatcher(&view)); }

}  // namespace kelto
