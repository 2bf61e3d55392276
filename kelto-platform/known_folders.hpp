#pragma once
// The per-user application-data folders: on Windows "APPDATA" and "LOCALAPPDATA" when they hold
// absolute paths, else the known folders; XDG folders elsewhere.

#include <filesystem>
#include <optional>

namespace kelto {

// Roaming application data (settings, session); nullopt when it cannot be looked up.
std::optional<std::filesystem::path> roaming_app_data_dir();

// Local application data (models, downloaded runtime); nullopt when it cannot be looked up.
std::optional<std::filesystem::path> local_app_data_dir();

}  // namespace kelto
