// Renders the main window off screen with quick open ranking a workspace's files and with the
// search panel listing hits, for the documentation:
//   kelto-search-screenshots WORKSPACE QUICK_OPEN_QUERY SEARCH_QUERY OUTPUT_FOLDER

#include "kelto-app/main_window.hpp"
#include "kelto-app/tools/screenshot_grab.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

// Resolves the name inside the output folder, then lets save_grab settle the window, write the
// picture and report the path or the failure.
bool save(QWidget& window, const QDir& out, const char* name) {
    return kelto::save_grab(window, out.filePath(QString::fromLatin1(name)));
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is the program itself, so the four arguments make argc 5.
    if (argc != 5) {
        std::fprintf(stderr, "usage: kelto-search-screenshots WORKSPACE QUICK_OPEN_QUERY SEARCH_QUERY OUTPUT_FOLDER\n");
        return 2;
    }
    // Qt needs the application object before any widget exists, so this comes before the window is
    // opened.
    QApplication app(argc, argv);
    kelto::install_kit(app);
    const QDir out(QString::fromLocal8Bit(argv[4]));

    const auto main = kelto::open_main_window(std::filesystem::path(argv[1]));
    auto& view = *main.view;
    // Keeps events running for up to 30 seconds until the index holds at least one file, because a
    // query typed against an empty index would have nothing to rank.
    if (!QTest::qWaitFor([&] { return !view.file_index.empty(); }, 30'000)) {
        std::fprintf(stderr, "the file index stayed empty\n");
        return 1;
    }
    view.on_quick_open();
    QTest::keyClicks(view.quick_open_input, QString::fromLocal8Bit(argv[2]));
    if (!save(*main.window, out, "kelto-quick-open.png")) return 1;

    // Closed before the next grab so that quick open does not cover the second picture.
    view.close_overlay();
    view.on_focus_search();
    QTest::keyClicks(view.search_input, QString::fromLocal8Bit(argv[3]));
    QTest::keyClick(view.search_input, Qt::Key_Return);
    // A timeout exits with 1 and leaves just the first picture.
    if (!QTest::qWaitFor([&] { return !view.search_running; }, 30'000)) return 1;
    view.open_search_hit(view.search_results.front().path, view.search_results.front().line);
    return save(*main.window, out, "kelto-search-panel.png") ? 0 : 1;
}
