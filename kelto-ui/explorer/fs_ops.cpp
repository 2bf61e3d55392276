/*
 * Checks a typed name, makes one change on disk and returns either what changed or the text that
 * explains the refusal. Both create functions go through new_entry, which validates the name and
 * looks for an existing entry, while rename_entry does its own checks because it takes a single
 * name without folders. That early look gives a clear message; for new files and renames the
 * system call itself also refuses an existing target, so one that appears in between is reported
 * and not overwritten. The helpers that differ by platform have the same names and results on both
 * sides, which keeps the functions at the end free of conditions.
 */
#include "kelto-ui/explorer/fs_ops.hpp"

#include "kelto-platform/paths.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/windows_names.hpp"
#include "kelto-ui/explorer/tree_rows.hpp"

#include <fmt/format.h>

#include <optional>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelto {
namespace fs = std::filesystem;

std::string entry_display_name(const fs::path& entry) {
    const fs::path name = last_name(entry);
    return name.empty() || !path_is_unicode(name) ? "item" : path_to_utf8(name);
}

std::optional<fs::path> path_after_rename(const fs::path& path, const fs::path& from, const fs::path& to, bool is_dir) {
    // An empty result means path is from itself, and no result means it lies elsewhere. A file has
    // nothing below it, so without is_dir only the exact match counts.
    const auto below = components_below(path, from);
    if (!below || (!below->empty() && !is_dir)) return std::nullopt;
    fs::path moved = to;
    // Renaming /w/a to /w/b with path /w/a/x/y.txt appends x and y.txt to /w/b and gives
    // /w/b/x/y.txt. For the entry itself the loop adds nothing and the result is the new path.
    for (const auto& part : *below) moved /= part;
    return moved;
}

bool removed_by_delete(const fs::path& path, const fs::path& entry, bool is_dir) {
    const auto below = components_below(path, entry);
    return below && (below->empty() || is_dir);
}

namespace {

// A system error as the prompt's messages show it.
std::string os_error_text(const std::error_code& ec) { return fmt::format("{} (os error {})", ec.message(), ec.value()); }

// The number must be paired with the category it came from: GetLastError values belong to the
// system category on Windows, errno values to the generic one elsewhere. Mixing them would show
// the text of an unrelated error.
std::string os_error_text(int code) {
#ifdef _WIN32
    return os_error_text(std::error_code(code, std::system_category()));
#else
    return os_error_text(std::error_code(code, std::generic_category()));
#endif
}

// One name that, joined to a folder, names an entry directly inside it.
bool is_plain_name(std::string_view part) {
    // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
    // end before it. A NUL inside a name would cut it short once it is passed on as a C string.
    if (part.empty() || part == "." || part == ".." || part.find_first_of(std::string_view("/\\\0", 3)) != part.npos)
        return false;
    const fs::path path = path_from_utf8(part);
    return !path.has_root_path() && path.filename() == path;  // "C:x" has a root name on Windows
}

// Whether the system stores an entry under that very name. Windows drops a final dot or space,
// hides what follows a ":" in a stream of the file and opens device names ("con.txt") instead.
bool keeps_its_name(std::string_view part) {
#ifdef _WIN32
    return is_valid_windows_name(part);
#else
    (void)part;
    return true;
#endif
}

// The typed name of a new entry as "/"-separated parts, or nothing when it would not stay inside
// its folder.
std::optional<std::string> relative_new_name(std::string_view typed) {
    std::string relative(text::trim(typed));
    // Done on every platform, so a backslash never ends up in a new entry's name, even where the
    // file system would allow one.
    for (auto& c : relative)
        if (c == '\\') c = '/';
    if (relative.empty()) return std::nullopt;
    std::size_t start = 0;
    while (true) {
        // For "src/a.cpp" the first pass finds the slash at 3 and checks "src"; the second starts
        // at 4, finds none and checks the rest, since substr cuts an overlong length to the end.
        // "/a", "a//b" and "a/" each produce an empty part, which is_plain_name refuses.
        const std::size_t end = relative.find('/', start);
        const std::string_view part = std::string_view(relative).substr(start, end - start);
        if (!is_plain_name(part) || !keeps_its_name(part)) return std::nullopt;
        if (end == relative.npos) return relative;
        start = end + 1;
    }
}

// Lists nothing and follows nothing: a link is an entry like a file.
bool entry_exists(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing. Passing ec keeps a failed lookup from throwing.
    return fs::exists(fs::symlink_status(path, ec));
}

// How a change that must not replace an existing entry ended.
enum class Outcome { Done, Exists, Failed };

#ifdef _WIN32

Outcome create_new_file(const fs::path& target, int& error) {
    // CREATE_NEW makes the check and the creation one step: the call fails if the name is taken,
    // so an existing file is never opened or emptied.
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = static_cast<int>(GetLastError());
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Outcome::Exists
                                                                           : Outcome::Failed;
    }
    CloseHandle(file);
    return Outcome::Done;
}

Outcome rename_no_replace(const fs::path& from, const fs::path& to, int& error) {
    // With no flags the move fails when the target exists; replacing it would need
    // MOVEFILE_REPLACE_EXISTING.
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return Outcome::Done;
    error = static_cast<int>(GetLastError());
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Outcome::Exists : Outcome::Failed;
}

// Removes what a folder holds; a junction or link inside is removed itself, never entered.
int remove_contents(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    // The listing is completed and its handle closed before anything is removed, so deletions do
    // not disturb the search and the folder is not held open when the caller removes it.
    std::vector<WIN32_FIND_DATAW> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back(found);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const auto& entry : entries) {
        const std::wstring path = dir + L"\\" + entry.cFileName;
        const bool is_dir = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        const bool is_link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        // A junction or folder link has both attributes: it is not entered, but RemoveDirectoryW
        // below still takes it away. Real folders are emptied first because that call accepts only
        // empty ones.
        if (is_dir && !is_link)
            if (const int error = remove_contents(path)) return error;
        if (!(is_dir ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())))
            return static_cast<int>(GetLastError());
    }
    return 0;
}

int remove_file(const fs::path& path) { return DeleteFileW(path.c_str()) ? 0 : static_cast<int>(GetLastError()); }

int remove_folder(const fs::path& path) {
    // The attributes are those of the link itself, so a linked folder skips the emptying and its
    // target keeps its contents.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        if (const int error = remove_contents(path.native())) return error;
    return RemoveDirectoryW(path.c_str()) ? 0 : static_cast<int>(GetLastError());
}

#else

Outcome create_new_file(const fs::path& target, int& error) {
    // O_EXCL together with O_CREAT fails with EEXIST for any existing name, a dangling link
    // included. The process's umask narrows the 0666 permissions.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return error == EEXIST ? Outcome::Exists : Outcome::Failed;
    }
    ::close(fd);
    return Outcome::Done;
}

Outcome rename_no_replace(const fs::path& from, const fs::path& to, int& error) {
    // A plain rename would silently replace an existing file. A file system that does not support
    // RENAME_NOREPLACE reports an error, which ends as Failed and not as an unprotected rename.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Outcome::Done;
    error = errno;
    return error == EEXIST ? Outcome::Exists : Outcome::Failed;
}

// Removes what the open folder holds, entry by entry relative to the folder itself, so a link
// (or an entry swapped for one meanwhile) is removed and never followed.
int remove_contents(int dir_fd) {
    // closedir closes the descriptor that fdopendir took over, so the listing works on a duplicate
    // and dir_fd stays usable for the removals below.
    const int list_fd = ::dup(dir_fd);
    if (list_fd < 0) return errno;
    DIR* dir = ::fdopendir(list_fd);
    if (!dir) {
        const int error = errno;
        ::close(list_fd);
        return error;
    }
    // Names are copied out first, since an entry from readdir may be overwritten by the next call
    // and removing entries during the listing could upset it.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names) {
        // This open is also the type test: it succeeds only for a real folder. A file or link
        // gives ENOTDIR or ELOOP and is unlinked, while any other error, such as a denied
        // permission, ends the removal.
        const int child = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            if (errno != ENOTDIR && errno != ELOOP) return errno;
            if (::unlinkat(dir_fd, name.c_str(), 0) != 0) return errno;
            continue;
        }
        // One descriptor stays open for each level of nesting. The first error stops everything,
        // and what was removed before it stays removed.
        const int error = remove_contents(child);
        ::close(child);
        if (error) return error;
        if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0) return errno;
    }
    return 0;
}

int remove_file(const fs::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int remove_folder(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A link to a folder is removed itself.
        struct stat st {};
        // The error for a link can be ENOTDIR, the same as for a plain file, so lstat settles
        // which it is. The error was saved beforehand because lstat may change errno.
        if (error == ELOOP || (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) return remove_file(path);
        return error;
    }
    const int error = remove_contents(fd);
    ::close(fd);
    if (error) return error;
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

#endif

// Where a typed new name lands in the folder, or why nothing can be made there; invalid_name is
// the message for a name that is not one.
std::expected<CreatedEntry, PromptMessage> new_entry(const fs::path& folder, std::string_view typed,
                                                     const char* invalid_name) {
    const auto relative = relative_new_name(typed);
    if (!relative) return std::unexpected(invalid_name);
    const fs::path target = folder / path_from_utf8(*relative);
    // create_directories reports no error for a folder that is already there, so for a new folder
    // this check is what produces the message.
    if (entry_exists(target)) return std::unexpected(fmt::format("Already exists: {}", *relative));
    return CreatedEntry{target, *relative};
}

}  // namespace

std::expected<CreatedEntry, PromptMessage> create_file_in(const fs::path& folder, std::string_view typed) {
    auto entry = new_entry(folder, typed, "Invalid file name.");
    if (!entry) return entry;
    std::error_code ec;
    // Folders named in the typed path are made first, as creating a file does not make its
    // parents. They remain if the file then fails.
    fs::create_directories(entry->target.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("Failed to create folders: {}", os_error_text(ec)));
    int error = 0;
    switch (create_new_file(entry->target, error)) {
        case Outcome::Done: return entry;
        case Outcome::Exists: return std::unexpected(fmt::format("Already exists: {}", entry->relative_name));
        case Outcome::Failed: break;
    }
    return std::unexpected(fmt::format("Failed to create file: {}", os_error_text(error)));
}

std::expected<CreatedEntry, PromptMessage> create_folder_in(const fs::path& folder, std::string_view typed) {
    auto entry = new_entry(folder, typed, "Invalid folder name.");
    if (!entry) return entry;
    std::error_code ec;
    fs::create_directories(entry->target, ec);
    if (ec) return std::unexpected(fmt::format("Failed to create folder: {}", os_error_text(ec)));
    return entry;
}

std::expected<RenamedEntry, PromptMessage> rename_entry(const fs::path& entry, std::string_view typed) {
    const std::string name(text::trim(typed));
    // Unlike a new name, a rename is not split at separators: "a/b" is refused here, so renaming
    // cannot move an entry to another folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != name.npos || !keeps_its_name(name))
        return std::unexpected("Invalid name (cannot contain path separators).");
    if (!is_plain_name(name)) return std::unexpected("Invalid file name.");
    // A path such as "/" has nothing after its root, so there is no name to change.
    if (entry.relative_path().empty()) return std::unexpected("Cannot rename root directory.");
    const fs::path target = entry.parent_path() / path_from_utf8(name);
    // Must come before the existence check, which would find the entry itself and report its own
    // name as taken.
    if (path_equal(target, entry)) return RenamedEntry{target, name, true};
    if (entry_exists(target)) return std::unexpected(fmt::format("Target already exists: {}", name));
    int error = 0;
    switch (rename_no_replace(entry, target, error)) {
        case Outcome::Done: return RenamedEntry{target, name, false};
        case Outcome::Exists: return std::unexpected(fmt::format("Target already exists: {}", name));
        case Outcome::Failed: break;
    }
    return std::unexpected(fmt::format("Rename failed: {}", os_error_text(error)));
}

std::expected<std::string, PromptMessage> delete_entry(const fs::path& entry, bool is_dir) {
    if (const int error = is_dir ? remove_folder(entry) : remove_file(entry))
        return std::unexpected(fmt::format("Delete failed: {}", os_error_text(error)));
    // The name comes from the path's text alone, so it can still be given once the entry is gone.
    return entry_display_name(entry);
}

}  // namespace kelto
