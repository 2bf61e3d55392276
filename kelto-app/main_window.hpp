#pragma once
// The one main window: the main view at 1360 x 860 logical pixels, centred on the primary screen.

#include <QSize>
#include <QString>

class QWidget;

#include <filesystem>
#include <functional>
#include <optional>

namespace kelto {


inline constexpr QSize kMainWindowSize{1360, 860};

class KeltoAppView;

struct MainWindow {
    QWidget* window;
    KeltoAppView* view;
};

// Opens and shows the window "Kelto" holding a new main view, with the key bindings installed.
// The window lives until it is closed; the view lives as long as the window.
MainWindow open_main_window(std::optional<std::filesystem::path> start_path);

// Runs `then` on the UI thread right after the main view's first paint (logged as "first frame
// painted"); work that the first frame does not show waits for it.
void after_first_frame(const MainWindow& main, std::function<void()> then);

// Quits the application right after the main view's first paint (used to time start-up), saving
// what the window shows first when `grab_path` is given.
void quit_after_first_frame(const MainWindow& main, std::optional<QString> grab_path);

}  // namespace kelto
