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
    FirstFrameWatcher(QWidget& window, std::optional<QString> grab_path)
        : QObject(&window), window_(window), grab_path_(std::move(grab_path)) {}
    // The view covers the window, so its paint is the first frame's.

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || seen_) return false;
        seen_ = true;
        spdlog::info("first frame painted");
        // Act after the paint has been delivered, not inside it.
        QTimer::singleShot(0, this, [this] {
            if (grab_path_ && !window_.grab().save(*grab_path_)) spdlog::error("cannot save {}", grab_path_->toStdString());
            QApplication::quit();
        });
        return false;
    }

private:
    QWidget& window_;
    std::optional<QString> grab_path_;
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

void quit_after_first_frame(const MainWindow& main, std::optional<QString> grab_path) {
    main.view->installEventFilter(new FirstFrameWatcher(*main.window, std::move(grab_path)));
}

}  // namespace kelto
