// Kelto's entry: logging, the start path, the application, the main window, the event loop.

#include "kelto-app/logging.hpp"
#include "kelto-app/main_window.hpp"
#include "kelto-kit/kit.hpp"

#include <QApplication>
#include <QIcon>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// Only the first argument after the program's path counts, taken as the system gave it; an empty
// one still names a (failing) path.
std::optional<std::filesystem::path> start_path_argument([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    // The narrow argv of Windows is in the ANSI code page and loses every other character.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::optional<std::filesystem::path> path;
    if (wide && count > 1) path = std::filesystem::path(wide[1]);
    LocalFree(wide);
    return path;
#else
    if (argc > 1) return std::filesystem::path(argv[1]);
    return std::nullopt;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    kelto::install_logging(kelto::log_filter_from_env(std::getenv("SPDLOG_LEVEL")), std::getenv("NO_COLOR"));
    auto start_path = start_path_argument(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelto");
    QApplication::setDesktopFileName("kelto");
    QApplication::setWindowIcon(QIcon(":/kelto/kelto.svg"));
    // The kit's table already holds the program's palette, so its dark theme is the program's theme.
    kelto::install_kit(app);

    const auto main_window = kelto::open_main_window(std::move(start_path));
    // Start-up timing and screenshots: quit once the first frame is painted, optionally saving it.
    const char* exit_after = std::getenv("KELTO_EXIT_AFTER_FIRST_FRAME");
    const char* grab_path = std::getenv("KELTO_FIRST_FRAME_GRAB");
    if (grab_path && *grab_path)
        kelto::quit_after_first_frame(main_window, QString::fromLocal8Bit(grab_path));
    else if (exit_after && std::string_view(exit_after) == "1")
        kelto::quit_after_first_frame(main_window, std::nullopt);

    QApplication::exec();
    return 0;
}
