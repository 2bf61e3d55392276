#pragma once
// Shows an entry in the desktop's file manager and returns at once; the file manager's own
// result is never looked at.

#include "kelto-platform/error.hpp"

#include <filesystem>

namespace kelto {

// Windows: "explorer.exe" with the one argument "/select,<path>". Elsewhere: the file manager
// through D-Bus (FileManager1.ShowItems), else "xdg-open" of the folder that holds the entry.
// Fails only when no program could be started.
Status reveal_in_explorer(const std::filesystem::path& path);

}  // namespace kelto
