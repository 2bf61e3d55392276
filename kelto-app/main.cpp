// Kelto's entry: logging, the start path, the application, the main window, the event loop.

#include "kelto-app/logging.hpp"
#include "kelto-app/main_window.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-platform/command_line.hpp"
#include "kelto-text/syntax_languages.hpp"

#include <QApplication>
#include <QIcon>

#include <cstdlib>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    kelto::install_logging(kelto::log_filter_from_env(std::getenv("SPDLOG_LEVEL")), std::getenv("NO_COLOR"));
    // Only the first argument counts, taken as the system gave it; an empty one still names a
    // (failing) path.
    auto start_path = kelto::first_argument_path(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelto");
    QApplication::setDesktopFileName("kelto");
    // The kit's table already holds the program's palette, so its dark theme is the program's theme.
    kelto::install_kit(app, kelto::KitStyleSheet::Later);

    const auto main_window = kelto::open_main_window(std::move(start_path));
    // Drawn from its SVG through Qt's icon plugins, which load for it alone: once the first frame,
    // which does not show it, is up.
    kelto::after_first_frame(main_window, [] { QApplication::setWindowIcon(QIcon(":/kelto/kelto.svg")); });
    // Before the first paint, once every widget of the window exists: each is polished once.
    kelto::apply_kit_style_sheet(app);
    // Start-up timing and screenshots: quit once the first frame is painted, optionally saving it.
    const char* exit_after = std::getenv("KELTO_EXIT_AFTER_FIRST_FRAME");
    const char* grab_path = std::getenv("KELTO_FIRST_FRAME_GRAB");
    // Highlight queries take tens of milliseconds to compile: done off the UI thread once the
    // first frame is up, before a file is opened rather than when it is. Quitting stops it after
    // the language in hand.
    std::jthread compile_languages;
    if (grab_path && *grab_path)
        kelto::quit_after_first_frame(main_window, QString::fromLocal8Bit(grab_path));
    else if (exit_after && std::string_view(exit_after) == "1")
        kelto::quit_after_first_frame(main_window, std::nullopt);
    else
        kelto::after_first_frame(main_window, [&compile_languages] {
            compile_languages = std::jthread([](std::stop_token stop) { kelto::compile_syntax_languages(stop); });
        });

    QApplication::exec();
    return 0;
}
