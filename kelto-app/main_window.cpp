#include "kelto-app/main_window.hpp"

#include "kelto-kit/root_window.hpp"
#include "kelto-ui/shell/actions.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QTimer>

#include <spdlog/spdlog.h>

namespace kelto {
namespace {

class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher(QWidget& view, std::function<void()> then) : QObject(&view), then_(std::move(then)) {}
    // The view covers the window, so its paint is the first frame's.

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || seen_) return false;
        seen_ = true;
        spdlog::info("first frame painted");
        // Act after the paint has been delivered, not inside it.
        QTimer::singleShot(0, this, then_);
        return false;
    }

private:
    std::function<void()> then_;
    bool seen_ = false;
};

}  // namespace

MainWindow open_main_window(std::optional<std::filesystem::path> start_path) {
    auto* view = new KeltoAppView(std::move(start_path), system_view_services());
    QWidget* window = open_root_window("Kelto", kMainWindowSize, view);
    window->setAttribute(Qt::WA_DeleteOnClose);
    register_key_bindings(*view);
    spdlog::info("main window open");
    return {window, view};
}

void after_first_frame(const MainWindow& main, std::function<void()> then) {
    main.view->installEventFilter(new FirstFrameWatcher(*main.view, std::move(then)));
}

void quit_after_first_frame(const MainWindow& main, std::optional<QString> grab_path) {
    QWidget* window = main.window;
    after_first_frame(main, [window, grab_path = std::move(grab_path)] {
        if (grab_path && !window->grab().save(*grab_path)) spdlog::error("cannot save {}", grab_path->toStdString());
        QApplication::quit();
    });
}

}  // namespace kelto
