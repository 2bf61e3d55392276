// Quitting while a commit runs, as the program does it: opens the workspace given first in the
// main window, commits its active repository's staged work, and quits once the repository's
// pre-commit hook has started (the hook creates the file given second). Prints the wall-clock
// times, in nanoseconds since the epoch, at which it quit and at which the window was hidden;
// the caller notes when the process has ended.
// Usage: bench-quit-during-commit <workspace> <file the hook creates>

#include "kelto-app/main_window.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class HideWatcher : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            std::printf("hidden-at-ns %lld\n", now_ns());
            std::fflush(stdout);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <workspace> <file the hook creates>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path hook_started = argv[2];
    QApplication app(argc, argv);
    kelto::install_kit(app);
    const auto main_window = kelto::open_main_window(std::filesystem::path(argv[1]));
    HideWatcher watcher;
    main_window.window->installEventFilter(&watcher);

    kelto::KeltoAppView& view = *main_window.view;
    bool committed = false;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (!committed && view.git_busy() == 0 && !view.repos.empty()) {
            view.commit_input->set_value("bench");
            view.commit_active_repo(false);
            committed = true;
        } else if (committed && std::filesystem::exists(hook_started)) {
            step.stop();
            std::printf("quit-at-ns %lld\n", now_ns());
            std::fflush(stdout);
            QApplication::quit();
        }
    });
    step.start(10);
    QApplication::exec();
    return 0;
}
