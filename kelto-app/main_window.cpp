#include "kelto-app/main_window.hpp"

#include "kelto-kit/root_window.hpp"
#include "kelto-ui/shell/actions.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QTimer>

#include <vector>

#include <spdlog/spdlog.h>

namespace kelto {
namespace {

class FirstFrameWatcher : public QObject {
public:
    static constexpr const char* kName = "first-frame-watcher";
    explicit FirstFrameWatcher(QWidget& view) : QObject(&view) {
        setObjectName(kName);
        view.installEventFilter(this);
    }
    // The view covers the window, so its paint is the first frame's.

    void add(std::function<void()> then) { then_.push_back(std::move(then)); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || seen_) return false;
        seen_ = true;
        spdlog::info("first frame painted");
        // Act after the paint has been delivered, not inside it, in the order the work was added.
        QTimer::singleShot(0, this, [this] {
            for (auto& then : then_) then();
        });
        return false;
    }

private:
    std::vector<std::function<void()>> then_;
    bool seen_ = false;
};

}  // namespace

MainWindow open_main_window(std::optional<std::filesystem::path> start_path) {
    auto* view = new KeltoAppView(std::move(start_path), system_view_services());
    QWidget* window = open_root_window("Kelto", kMainWindowSize, view);
    window->setAttribute(Qt::WA_DeleteOnClose);
    register_key_bindings(*view);
    spdlog::info("main window open");
    MainWindow main{window, view};
    after_first_frame(main, [view] { view->start_after_first_frame(); });
    return main;
}

void after_first_frame(const MainWindow& main, std::function<void()> then) {
    // One watcher per view, so the first frame is logged once and the work runs in the order added.
    auto* watcher = static_cast<FirstFrameWatcher*>(main.view->findChild<QObject*>(FirstFrameWatcher::kName, Qt::FindDirectChildrenOnly));
    if (!watcher) watcher = new FirstFrameWatcher(*main.view);
    watcher->add(std::move(then));
}

void quit_after_first_frame(const MainWindow& main, std::optional<QString> grab_path) {
    QWidget* window = main.window;
    after_first_frame(main, [window, grab_path = std::move(grab_path)] {
        if (grab_path && !window->grab().save(*grab_path)) spdlog::error("cannot save {}", grab_path->toStdString());
        QApplication::quit();
    });
}

}  // namespace kelto
