#pragma once
// One folder's entries for the explorer: folders first, then files, each group ordered by name
// ignoring ASCII case, with the bulky generated folders hidden unless asked for.

#include "kelto-platform/error.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct DirEntry {
    std::string name;            // display text of the file name (invalid sequences as U+FFFD)
    std::filesystem::path path;  // the listed folder joined with the exact file name
    bool is_dir = false;         // a symbolic link is never a directory, whatever it points to
    bool is_ignored = false;     // a directory whose name is in IGNORED_DIR_NAMES

    bool operator==(const DirEntry&) const = default;
};

inline constexpr std::array<std::string_view, 16> IGNORED_DIR_NAMES{
    "node_modules", ".next", ".nuxt", "dist", "build", "out", "target", "bin",
    "obj", ".git", ".vs", ".idea", "__pycache__", ".venv", ".cache", ".turbo",
};

// True when the whole name equals one of IGNORED_DIR_NAMES, ignoring ASCII case only.
bool is_ignored_dir_name(std::string_view name);

// Lists the folder in one pass, judging each entry by the type the listing reports. Fails with
// "failed to read directory {}" when the folder cannot be opened; a later read failure ends the
// listing with the entries read so far.
Result<std::vector<DirEntry>> read_dir_entries(const std::filesystem::path& dir, bool show_ignored);

// The listing order: directories first, then by name with ASCII letters lower-cased, bytewise.
bool dir_entry_before(const DirEntry& a, const DirEntry& b);

}  // namespace kelto
