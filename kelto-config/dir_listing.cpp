#include "kelto-config/dir_listing.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kelto {
namespace fs = std::filesystem;

namespace {

// From the type the listing reported, without following links; only a file system that reports
// no type costs a query.
bool is_real_directory(const fs::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_symlink(ec) || ec) return false;
    return entry.is_directory(ec);
}

}  // namespace

bool is_ignored_dir_name(std::string_view name) {
    return std::any_of(IGNORED_DIR_NAMES.begin(), IGNORED_DIR_NAMES.end(),
                       [&](std::string_view ignored) { return ascii_iequals(name, ignored); });
}

Result<std::vector<DirEntry>> read_dir_entries(const fs::path& dir, bool show_ignored) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return fail(Error::from_error_code(ec).context(fmt::format("failed to read directory {}", path_display(dir))));

    std::vector<DirEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        DirEntry entry{file_name_display(path), path, is_real_directory(*it), false};
        entry.is_ignored = entry.is_dir && is_ignored_dir_name(entry.name);
        if (!entry.is_ignored || show_ignored) entries.push_back(std::move(entry));
    }
    // A failed increment leaves the iterator at its end: what was read so far stands.
    std::stable_sort(entries.begin(), entries.end(), dir_entry_before);
    return entries;
}

bool dir_entry_before(const DirEntry& a, const DirEntry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
    });
}

}  // namespace kelto
