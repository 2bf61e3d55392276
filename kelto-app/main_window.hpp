#pragma once
// The one main window: the main view at 1360 x 860 logical pixels, centred on the primary screen.

#include <QRect>
#include <QSize>
#include <QString>

#include <filesystem>
#include <optional>

namespace kelto {

class KeltoAppView;

inline constexpr QSize kMainWindowSize{1360, 860};

// Each dimension clamped to the display, then centred on it; at the origin when no display is known.
QRect centred_bounds(QSize size, std::optional<QRect> display);

// Shows the window; the view is the window and lives until it closes.
KeltoAppView* open_main_window(std::optional<std::filesystem::path> start_path);

// Quits the application right after the window's first paint (used to time start-up), saving
// what the window shows first when `grab_path` is given.
void quit_after_first_frame(KeltoAppView& view, std::optional<QString> grab_path);

}  // namespace kelto
