#pragma once
// Path equality and display. Paths compare component by component, never as strings:
// "\" and "/" both separate; repeated and trailing separators and "." components (but a leading
// one of a relative path) are ignored; ".." is an ordinary name; a drive letter ignores case.

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelto {

bool path_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// The form two paths share exactly when `path_equal` holds; used for hashing.
std::string path_equality_key(const std::filesystem::path& p);

struct PathHash {
    std::size_t operator()(const std::filesystem::path& p) const;
};
struct PathEqual {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const { return path_equal(a, b); }
};

// The path as UTF-8 text for messages and labels; invalid sequences become U+FFFD.
std::string path_display(const std::filesystem::path& p);

// The path's file name as display text, empty when it has none.
std::string file_name_display(const std::filesystem::path& p);

// The path's last component, with trailing separators and "." components skipped ("src/a.rs/"
// and "src/a.rs/." both give "a.rs"); empty for a root, an empty path and one ending in "..".
std::filesystem::path last_name(const std::filesystem::path& p);

// True when the path's bytes are valid UTF-8 (on Windows: valid UTF-16).
bool path_is_unicode(const std::filesystem::path& p);

// The path's bytes as UTF-8 (on Linux the native bytes unchanged; on Windows WTF-8, which keeps
// an unpaired surrogate, so that the text converts back to the same path).
std::string path_to_utf8(const std::filesystem::path& p);
std::filesystem::path path_from_utf8(std::string_view text);

// The absolute path with every link resolved and without the Windows extended-length prefix;
// a path that cannot be resolved (missing, unreadable) comes back unchanged. Never fails.
std::filesystem::path canonical_or_unchanged(const std::filesystem::path& p);

}  // namespace kelto
