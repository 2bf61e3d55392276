#include "kelto-search/file_index.hpp"

#include "kelto-search/file_access.hpp"
#include "kelto-search/parallel_chunks.hpp"
#include "kelto-search/walked_path.hpp"
#include "kelto-config/dir_listing.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelto {
namespace {

constexpr std::size_t chunk_size = 2048;

// True when the entry is a regular file once links are followed; a plain file needs no lookup.
bool is_regular_file(const WalkEntry& entry) {
    switch (entry.type) {
    case EntryType::File: return true;
    case EntryType::Directory: return false;
    case EntryType::Symlink:
    case EntryType::Other: break;
    }
    return followed_file_kind(std::string(entry.path)) == FileKind::Regular;
}

std::string display_of(const std::string& root_name, std::string_view relative, bool several_folders) {
    std::string text = walked_display(relative);
    std::replace(text.begin(), text.end(), '\\', '/');
    return several_folders ? fmt::format("{}/{}", root_name, text) : text;
}

}  // namespace

bool walker_entry_filter(bool show_ignored, const WalkEntry& entry) {
    if (show_ignored || entry.type != EntryType::Directory) return true;
    // A name that is not valid UTF-8 can never equal one of the ASCII names, so the raw bytes do.
    return !is_ignored_dir_name(entry.name);
}

DirectoryWalker workspace_walker(const std::filesystem::path& root, bool show_ignored) {
    WalkOptions options;
    options.ignore_files = true;
    options.git_ignore = !show_ignored;
    options.entry_filter = [show_ignored](const WalkEntry& entry) { return walker_entry_filter(show_ignored, entry); };
    return DirectoryWalker(root, std::move(options));
}

bool workspace_folder_exists(const std::filesystem::path& folder) {
    return followed_file_kind(walked_text(folder)) != FileKind::Missing;
}

std::vector<WorkspaceFile> list_workspace_files(std::span<const WorkspaceFolder> folders, bool show_ignored,
                                                std::size_t limit) {
    // The walk only gathers the paths, back to back in one buffer; building the path objects, the
    // costly part, is shared out afterwards.
    struct Found {
        std::size_t folder;
        std::size_t begin, relative, end;  // the path and its part below the folder, in `paths`
    };
    std::string paths;
    std::vector<Found> found;
    for (std::size_t folder = 0; folder < folders.size() && found.size() < limit; ++folder) {
        if (!workspace_folder_exists(folders[folder].path)) continue;
        DirectoryWalker walker = workspace_walker(folders[folder].path, show_ignored);
        while (const WalkEntry* entry = walker.next()) {
            if (found.size() >= limit) break;
            if (!is_regular_file(*entry)) continue;
            const std::size_t begin = paths.size();
            paths.append(entry->path);
            found.push_back({folder, begin, begin + walker.relative_offset(), paths.size()});
        }
    }
    std::vector<WorkspaceFile> files(found.size());
    const bool several_folders = folders.size() >= 2;
    for_each_chunk(found.size(), chunk_size, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Found& file = found[i];
            const std::string_view path = std::string_view(paths).substr(file.begin, file.end - file.begin);
            const std::string_view relative = std::string_view(paths).substr(file.relative, file.end - file.relative);
            const std::string& root_name = folders[file.folder].name;
            files[i] = {root_name, walked_path(path), walked_path(relative),
                        display_of(root_name, relative, several_folders)};
        }
    });
    return files;
}

}  // namespace kelto
