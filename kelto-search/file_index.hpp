#pragma once
// The workspace file index behind quick open: every file of the workspace folders, in walk order.

#include "kelto-search/file_list.hpp"
#include "kelto-search/walker.hpp"
#include "kelto-config/workspace.hpp"

#include <cstddef>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace kelto {

struct WorkspaceFile {
    std::string root_name;                 // the workspace folder's display name
    std::filesystem::path path;            // as the walker reports it
    std::filesystem::path relative_path;   // below the workspace folder, native separators
    std::string display;                   // relative path with "/", "{root}/{rel}" for 2+ folders
};

// Keeps an entry unless ignored folders are hidden and it is a folder (by its own type) whose name
// is one of the pruned names.
bool walker_entry_filter(bool show_ignored, const WalkEntry& entry);

// The walk shared by the file index and the content search: hidden entries included, ".ignore"
// rules always, ".gitignore" and "info/exclude" rules and the pruned folders only while ignored
// folders are hidden, links not followed.
WalkOptions workspace_walk_options(bool show_ignored);
DirectoryWalker workspace_walker(const std::filesystem::path& root, bool show_ignored);

// The regular files (links resolving to one included) of each folder in order, at most `limit`;
// folders, entries and files that cannot be read are skipped. Never fails; a stop request ends the
// walk early with the files found so far.
WorkspaceFileList index_workspace_files(std::span<const WorkspaceFolder> folders, bool show_ignored, std::size_t limit,
                                        std::stop_token stop = {});

// The same files as records with path objects: costlier to build and to free.
std::vector<WorkspaceFile> list_workspace_files(std::span<const WorkspaceFolder> folders, bool show_ignored,
                                                std::size_t limit);

// True when the workspace folder's metadata can be read (links followed); a folder that fails
// this is skipped by the walks.
bool workspace_folder_exists(const std::filesystem::path& folder);

}  // namespace kelto
