#include "kelto-app/main_window.hpp"

#include "kelto-ui/actions.hpp"
#include "kelto-ui/view.hpp"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace kelto {
namespace {

class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher(KeltoAppView& view, std::optional<QString> grab_path)
        : QObject(&view), view_(view), grab_path_(std::move(grab_path)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || seen_) return false;
        seen_ = true;
        // Act after the paint has been delivered, not inside it.
        QTimer::singleShot(0, this, [this] {
            if (grab_path_ && !view_.grab().save(*grab_path_)) spdlog::error("cannot save {}", grab_path_->toStdString());
            QApplication::quit();
        });
        return false;
    }

private:
    KeltoAppView& view_;
    std::optional<QString> grab_path_;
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

void quit_after_first_frame(KeltoAppView& view, std::optional<QString> grab_path) {
    view.installEventFilter(new FirstFrameWatcher(view, std::move(grab_path)));
}

}  // namespace kelto
