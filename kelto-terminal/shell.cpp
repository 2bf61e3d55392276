#include "kelto-terminal/shell.hpp"

#include "kelto-platform/paths.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kelto {
namespace {

#ifdef _WIN32
// Entries separated by ";"; a region in double quotes may hold ";", the quotes are dropped.
std::vector<std::string> split_search_path(std::string_view value) {
    std::vector<std::string> entries(1);
    bool quoted = false;
    for (const char c : value) {
        if (c == '"') quoted = !quoted;
        else if (c == ';' && !quoted) entries.emplace_back();
        else entries.back().push_back(c);
    }
    return entries;
}
#else
std::vector<std::string> split_search_path(std::string_view value) {
    std::vector<std::string> entries(1);
    for (const char c : value) {
        if (c == ':') entries.emplace_back();
        else entries.back().push_back(c);
    }
    return entries;
}
#endif

bool names_file(const fs::path& candidate) {
    std::error_code ec;
    const fs::file_status status = fs::status(candidate, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

}  // namespace

bool is_on_path(std::string_view name) {
    const char* value = std::getenv("PATH");
    if (!value) return false;
    for (const std::string& entry : split_search_path(value)) {
        if (names_file(path_from_utf8(entry) / path_from_utf8(name))) return true;
    }
    return false;
}

ShellCommand default_shell() {
#ifdef _WIN32
    if (is_on_path("pwsh.exe")) return {"pwsh.exe", {"-NoLogo"}, "pwsh"};
    if (is_on_path("powershell.exe")) return {"powershell.exe", {"-NoLogo"}, "powershell"};
    return {"cmd.exe", {}, "cmd"};
#else
    if (is_on_path("pwsh")) return {"pwsh", {"-NoLogo"}, "pwsh"};
    if (const char* shell = std::getenv("SHELL"); shell && *shell) {
        return {shell, {}, file_name_display(path_from_utf8(shell))};
    }
    return {"/bin/sh", {}, "sh"};
#endif
}

}  // namespace kelto
