#include "kelto-config/dir_listing.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"
#include "kelto-platform/windows_links.hpp"

#include <algorithm>
#include <functional>
#include <fmt/format.h>

namespace kelto {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The listing's own attributes decide: a junction or a symbolic link is never a folder.
Status list_folder(const fs::path& dir, const std::function<void(fs::path, bool)>& add) {
    std::wstring pattern = dir.native();
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return {};  // an empty drive root
        return fail(Error::from_error_code(std::error_code(static_cast<int>(error), std::system_category())));
    }
    do {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        add(dir / name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link_entry(entry));
    } while (FindNextFileW(handle, &entry));
    FindClose(handle);
    return {};
}
#else
// From the type the listing reported, without following links; only a file system that reports
// no type costs a query.
bool is_real_directory(const fs::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_symlink(ec) || ec) return false;
    return entry.is_directory(ec);
}

Status list_folder(const fs::path& dir, const std::function<void(fs::path, bool)>& add) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return fail(Error::from_error_code(ec));
    // A failed increment leaves the iterator at its end: what was read so far stands.
    for (; it != fs::directory_iterator(); it.increment(ec)) add(it->path(), is_real_directory(*it));
    return {};
}
#endif

// The entry's file name as display text; on POSIX straight from the native text, which is
// cheaper than building the file name as a path of its own.
std::string entry_name(const fs::path& path) {
#ifdef _WIN32
    return file_name_display(path);
#else
    const std::string_view native = path.native();
    return to_valid_utf8(native.substr(native.rfind('/') + 1));
#endif
}

// The listing order over names already lower-cased; std::string compares bytes as unsigned.
bool listing_less(bool a_is_dir, const std::string& a_key, bool b_is_dir, const std::string& b_key) {
    if (a_is_dir != b_is_dir) return a_is_dir;
    return a_key < b_key;
}

// Lower-cases each name once rather than once per comparison.
std::vector<DirEntry> sorted_for_listing(std::vector<DirEntry> entries) {
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& e : entries) keys.push_back(ascii_lowercase(e.name));
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return listing_less(entries[a].is_dir, keys[a], entries[b].is_dir, keys[b]);
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order) sorted.push_back(std::move(entries[i]));
    return sorted;
}

}  // namespace

bool is_ignored_dir_name(std::string_view name) {
    return std::any_of(IGNORED_DIR_NAMES.begin(), IGNORED_DIR_NAMES.end(),
                       [&](std::string_view ignored) { return ascii_iequals(name, ignored); });
}

Result<std::vector<DirEntry>> read_dir_entries(const fs::path& dir, bool show_ignored) {
    std::vector<DirEntry> entries;
    const Status listed = list_folder(dir, [&](fs::path path, bool is_dir) {
        DirEntry entry{entry_name(path), std::move(path), is_dir, false};
        entry.is_ignored = entry.is_dir && is_ignored_dir_name(entry.name);
        if (!entry.is_ignored || show_ignored) entries.push_back(std::move(entry));
    });
    if (!listed) return fail(Error(listed.error()).context(fmt::format("failed to read directory {}", path_display(dir))));
    return sorted_for_listing(std::move(entries));
}

bool dir_entry_before(const DirEntry& a, const DirEntry& b) {
    return listing_less(a.is_dir, ascii_lowercase(a.name), b.is_dir, ascii_lowercase(b.name));
}

}  // namespace kelto
