#pragma once
// The walk's paths are byte strings: the native bytes on POSIX, WTF-8 on Windows (see kelto-platform/wtf8.hpp).
// Their names are joined with the native separator; matching wants "/" between them.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelto {

#ifdef _WIN32
inline constexpr char walk_separator = '\\';
#else
inline constexpr char walk_separator = '/';
#endif

// True when the path ends with a separator ("/" counts on every platform).
inline bool ends_with_separator(std::string_view path) {
    return path.ends_with('/') || path.ends_with(walk_separator);
}

// Appends `path` to `out` with its native separators written as "/".
inline void append_with_slashes(std::string& out, std::string_view path) {
    const std::size_t start = out.size();
    out.append(path);
    if constexpr (walk_separator != '/')
        for (std::size_t i = start; i < out.size(); ++i)
            if (out[i] == walk_separator) out[i] = '/';
}

// The walk's text for a path, and the exact path back from that text.
std::string walked_text(const std::filesystem::path& path);
std::filesystem::path walked_path(std::string_view text);

// The walk's text as valid UTF-8, for display.
std::string walked_display(std::string_view text);

}  // namespace kelto
