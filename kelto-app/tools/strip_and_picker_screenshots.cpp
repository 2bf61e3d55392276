// Renders the main window off screen on a workspace of three folders, once with many editor tabs
// (the strip keeps the active one in view) and once with the terminal folder picker open, for
// the documentation:
//   kelto-strip-and-picker-screenshots WORKSPACE_FILE OUTPUT_FOLDER FILE...
// Each FILE is opened as a tab, in order; the one in the middle is made active.

#include "kelto-app/main_window.hpp"
#include "kelto-app/tools/screenshot_grab.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kelto-strip-and-picker-screenshots WORKSPACE_FILE OUTPUT_FOLDER FILE...\n");
        return 2;
    }
    QApplication app(argc, argv);
    kelto::install_kit(app);
    const QDir out(QString::fromLocal8Bit(argv[2]));

    const auto main = kelto::open_main_window(std::filesystem::path(argv[1]));
    auto& view = *main.view;
    for (int i = 3; i < argc; ++i) view.open_file(argv[i]);
    view.on_tab_click(view.tabs.size() * 2 / 3);
    if (!kelto::save_grab(*main.window, out.filePath("kelto-tab-strip.png"))) return 1;

    view.run_command("new_terminal_in_folder");
    if (!kelto::save_grab(*main.window, out.filePath("kelto-terminal-picker.png"))) return 1;
    return 0;
}
