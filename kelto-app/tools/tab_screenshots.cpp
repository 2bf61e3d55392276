// Renders the main window off screen with an editor tab and with a split diff tab, for the
// documentation:
//   kelto-tab-screenshots REPOSITORY FILE OUTPUT_FOLDER
// FILE is repository-relative and holds uncommitted changes, so it has a working-tree diff.

#include "kelto-app/main_window.hpp"
#include "kelto-app/tools/screenshot_grab.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

bool save(QWidget& window, const QDir& out, const char* name) {
    return kelto::save_grab(window, out.filePath(QString::fromLatin1(name)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kelto-tab-screenshots REPOSITORY FILE OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path repo = argv[1];
    const std::string file = argv[2];
    QApplication app(argc, argv);
    kelto::install_kit(app);
    const QDir out(QString::fromLocal8Bit(argv[3]));

    const auto main = kelto::open_main_window(repo);
    auto& view = *main.view;
    view.open_file(repo / file, 9);
    auto& editor = *std::get<kelto::EditorTab>(view.tabs.back()).editor;
    editor.highlighter().finish_parsing();
    if (!save(*main.window, out, "kelto-editor-tab.png")) return 1;

    view.open_file_diff(repo, file, false, false);
    view.toggle_diff_mode();
    if (!save(*main.window, out, "kelto-diff-tab.png")) return 1;
    return 0;
}
