#include "kelto-search/file_index.hpp"

#include "kelto-platform/utf8.hpp"
#include "kelto-search/pruned_dir_names.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>

namespace kelto {

bool walker_entry_filter(bool show_ignored, const WalkEntry& entry) {
    if (show_ignored || entry.type != EntryType::Directory) return true;
    // A name that is not valid UTF-8 can never equal one of the ASCII names, so the raw bytes do.
    return !is_pruned_dir_name(entry.name);
}

DirectoryWalker workspace_walker(const std::filesystem::path& root, bool show_ignored) {
    WalkOptions options;
    options.ignore_files = true;
    options.git_ignore = !show_ignored;
    options.entry_filter = [show_ignored](const WalkEntry& entry) { return walker_entry_filter(show_ignored, entry); };
    return DirectoryWalker(root, std::move(options));
}

namespace walk_support {

bool folder_exists(const std::filesystem::path& folder) {
    struct stat info;
    return stat(folder.c_str(), &info) == 0;
}

bool is_regular_file(const WalkEntry& entry) {
    switch (entry.type) {
    case EntryType::File: return true;
    case EntryType::Directory: return false;
    case EntryType::Symlink:
    case EntryType::Other: break;
    }
    struct stat info;
    return stat(std::string(entry.path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string display_of(const std::string& root_name, std::string_view relative, bool several_folders) {
    std::string text = to_valid_utf8(relative);
    std::replace(text.begin(), text.end(), '\\', '/');
    return several_folders ? fmt::format("{}/{}", root_name, text) : text;
}

}  // namespace walk_support

std::vector<WorkspaceFile> list_workspace_files(std::span<const WorkspaceFolder> folders, bool show_ignored,
                                                std::size_t limit) {
    std::vector<WorkspaceFile> files;
    const bool several_folders = folders.size() >= 2;
    for (const WorkspaceFolder& folder : folders) {
        if (!walk_support::folder_exists(folder.path)) continue;
        DirectoryWalker walker = workspace_walker(folder.path, show_ignored);
        while (const WalkEntry* entry = walker.next()) {
            if (files.size() >= limit) return files;
            if (!walk_support::is_regular_file(*entry)) continue;
            const std::string_view relative = entry->path.substr(walker.relative_offset());
            files.push_back({folder.name, std::filesystem::path(std::string(entry->path)),
                             std::filesystem::path(std::string(relative)),
                             walk_support::display_of(folder.name, relative, several_folders)});
        }
    }
    return files;
}

}  // namespace kelto
