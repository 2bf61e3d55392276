/*
 * Finds a program by bare name in the folders of this process's PATH. The variable is read as
 * text, split into folders in order, and each folder is joined with the name until one holds
 * something that is not a folder. Nothing is cached, so a changed PATH counts from the next
 * lookup.
 */
#include "kelto-platform/search_path.hpp"

#include "kelto-platform/paths.hpp"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include "kelto-platform/wtf8.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace kelto {
namespace fs = std::filesystem;

std::vector<fs::path> split_search_path(std::string_view search_path) {
    // Starting with one entry keeps empty ones: on POSIX "a::b" gives three entries, and an empty
    // string gives one empty entry.
    std::vector<std::string> entries(1);
#ifdef _WIN32
    bool quoted = false;
    for (const char c : search_path) {
        if (c == '"') quoted = !quoted;
        else if (c == ';' && !quoted) entries.emplace_back();
        else entries.back().push_back(c);
    }
#else
    for (const char c : search_path) {
        if (c == ':') entries.emplace_back();
        else entries.back().push_back(c);
    }
#endif
    std::vector<fs::path> folders;
    folders.reserve(entries.size());
    for (const std::string& entry : entries) folders.push_back(path_from_utf8(entry));
    return folders;
}

std::string search_path_variable() {
#ifdef _WIN32
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    // The first size counts the closing null, the second call's result does not, so the resize
    // cuts it off.
    value.resize(::GetEnvironmentVariableW(L"PATH", value.data(), size));
    std::string text;
    append_wtf8(text, value);
    return text;
#else
    const char* value = std::getenv("PATH");
    return value ? value : "";
#endif
}

std::optional<fs::path> find_on_search_path(std::string_view name) {
    const std::string search_path = search_path_variable();
    if (search_path.empty()) return std::nullopt;
    for (const fs::path& folder : split_search_path(search_path)) {
#ifdef _WIN32
        // An empty folder joined with the name would be looked up in the current folder.
        if (folder.empty()) continue;
#endif
        const fs::path candidate = folder / path_from_utf8(name);
        std::error_code ec;
        const fs::file_status status = fs::status(candidate, ec);
        if (!ec && fs::exists(status) && !fs::is_directory(status)) return candidate;
    }
    return std::nullopt;
}

}  // namespace kelto
