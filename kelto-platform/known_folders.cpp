#include "kelto-platform/known_folders.hpp"

#ifdef _WIN32
#include <windows.h>  // before knownfolders.h, which needs its macros

#include <knownfolders.h>
#include <shlobj.h>
#endif

#include <cstdlib>

namespace kelto {

#ifdef _WIN32

namespace {
// The folder that the variable names when it holds an absolute path (Windows sets it to the known
// folder itself; a parent may point it elsewhere, as XDG's variables do), else the known folder.
std::optional<std::filesystem::path> known_folder(const wchar_t* variable, REFKNOWNFOLDERID id) {
    if (const wchar_t* value = _wgetenv(variable); value && *value) {
        std::filesystem::path folder(value);
        if (folder.is_absolute()) return folder;
    }
    PWSTR buffer = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &buffer);
    std::optional<std::filesystem::path> result;
    if (SUCCEEDED(hr) && buffer) result = std::filesystem::path(buffer);
    CoTaskMemFree(buffer);  // freed whether or not the call succeeded
    return result;
}
}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir() { return known_folder(L"APPDATA", FOLDERID_RoamingAppData); }
std::optional<std::filesystem::path> local_app_data_dir() { return known_folder(L"LOCALAPPDATA", FOLDERID_LocalAppData); }

#else

namespace {
// $VAR when it holds an absolute path (XDG ignores relative ones), else $HOME/fallback.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path p(value);
        if (p.is_absolute()) return p;
    }
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / fallback;
    return std::nullopt;
}
}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> local_app_data_dir() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

#endif

}  // namespace kelto
