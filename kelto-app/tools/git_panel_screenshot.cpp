// Renders the main window off screen with the source-control panel of a workspace, the recent
// commits open, for the documentation:
//   kelto-git-panel-screenshot WORKSPACE_FOLDER OUTPUT_FILE

#include "kelto-app/main_window.hpp"
#include "kelto-app/tools/screenshot_grab.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelto-git-panel-screenshot WORKSPACE_FOLDER OUTPUT_FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    kelto::install_kit(app);
    const auto main = kelto::open_main_window(std::filesystem::path(argv[1]));
    auto& view = *main.view;
    view.on_focus_git();
    QElapsedTimer waited;
    waited.start();
    while ((view.git_busy() != 0 || view.repos.empty()) && waited.elapsed() < 20000) QTest::qWait(20);
    // The repository with staged and unstaged changes, when there is one.
    for (std::size_t i = 0; i < view.repos.size(); ++i)
        if (!view.repos[i].staged.empty() && !view.repos[i].unstaged.empty()) view.on_select_repo(i);
    view.commits_expanded = true;
    view.notify();
    return kelto::save_grab(*main.window, QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
