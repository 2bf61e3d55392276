#include "kelto-search/file_index.hpp"

#include "kelto-search/file_access.hpp"
#include "kelto-search/parallel_chunks.hpp"
#include "kelto-search/walked_path.hpp"
#include "kelto-config/dir_listing.hpp"

namespace kelto {
namespace {

constexpr std::size_t chunk_size = 2048;
// Listing folders is mostly waiting for the file system: two threads keep ahead of the walk
// (measured with bench/compare_rg.sh).
constexpr std::size_t listing_threads = 2;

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

}  // namespace

bool walker_entry_filter(bool show_ignored, const WalkEntry& entry) {
    if (show_ignored || entry.type != EntryType::Directory) return true;
    // A name that is not valid UTF-8 can never equal one of the ASCII names, so the raw bytes do.
    return !is_ignored_dir_name(entry.name);
}

WalkOptions workspace_walk_options(bool show_ignored) {
    WalkOptions options;
    options.ignore_files = true;
    options.git_ignore = !show_ignored;
    options.entry_filter = [show_ignored](const WalkEntry& entry) { return walker_entry_filter(show_ignored, entry); };
    options.listing_threads = listing_threads;
    return options;
}

DirectoryWalker workspace_walker(const std::filesystem::path& root, bool show_ignored) {
    return DirectoryWalker(root, workspace_walk_options(show_ignored));
}

bool workspace_folder_exists(const std::filesystem::path& folder) {
    return followed_file_kind(walked_text(folder)) != FileKind::Missing;
}

WorkspaceFileList index_workspace_files(std::span<const WorkspaceFolder> folders, bool show_ignored, std::size_t limit,
                                        std::stop_token stop) {
    std::vector<std::string> names;
    for (const WorkspaceFolder& folder : folders) names.push_back(folder.name);
    WorkspaceFileList files(std::move(names));
    for (std::size_t folder = 0; folder < folders.size() && files.size() < limit && !stop.stop_requested(); ++folder) {
        if (!workspace_folder_exists(folders[folder].path)) continue;
        DirectoryWalker walker = workspace_walker(folders[folder].path, show_ignored);
        while (const WalkEntry* entry = walker.next()) {
            if (files.size() >= limit || stop.stop_requested()) break;
            if (is_regular_file(*entry)) files.add(folder, entry->path, walker.relative_offset());
        }
    }
    return files;
}

std::vector<WorkspaceFile> list_workspace_files(std::span<const WorkspaceFolder> folders, bool show_ignored,
                                                std::size_t limit) {
    const WorkspaceFileList list = index_workspace_files(folders, show_ignored, limit);
    std::vector<WorkspaceFile> files(list.size());
    for_each_chunk(list.size(), chunk_size, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) files[i] = list.file(i);
    });
    return files;
}

}  // namespace kelto
