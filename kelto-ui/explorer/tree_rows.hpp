#pragma once
// The explorer's tree as a flat list of visible rows, rebuilt on every frame from the set of
// expanded folders and the cache of folder listings. A listing is read the first time an
// expanded folder has to be shown and then served from the cache until the cache is emptied.

#include "kelto-config/dir_listing.hpp"
#include "kelto-config/workspace.hpp"
#include "kelto-platform/paths.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelto {

// One folder's entries as listed, shared between the cache and the rows drawn from it.
using DirListing = std::shared_ptr<const std::vector<DirEntry>>;

struct TreeRow {
    // A row of an entry shares the listing it comes from, so building a frame's rows copies no
    // path or name; a root row holds its workspace folder's path and name.
    DirListing listing;
    std::size_t entry = 0;
    std::filesystem::path root_path;
    std::string root_name;

    std::size_t depth = 0;  // 0 for a workspace folder
    bool is_dir = false;
    bool is_root = false;
    bool is_git = false;    // root rows only: the folder held a ".git" entry
    bool expanded = false;  // folders only: the path is in the expanded set

    const std::filesystem::path& path() const { return listing ? (*listing)[entry].path : root_path; }
    const std::string& name() const { return listing ? (*listing)[entry].name : root_name; }

    // Listings compare by identity: a listing read again counts as changed.
    bool operator==(const TreeRow&) const = default;
};

using ExpandedDirs = std::unordered_set<std::filesystem::path, PathHash, PathEqual>;
using DirCache = std::unordered_map<std::filesystem::path, DirListing, PathHash, PathEqual>;

// Rows stop at this depth: a folder row there may show as expanded but is never listed.
inline constexpr std::size_t kMaxTreeDepth = 14;

// Every root row, each expanded one followed by its visible descendants, depth first. Listings
// missing from the cache are read (a folder that cannot be read is cached as empty, and its error
// added to `read_errors` when given: only the read that fills the cache reports it).
std::vector<TreeRow> visible_tree_rows(const Workspace* workspace, const ExpandedDirs& expanded, DirCache& cache,
                                       bool show_ignored, std::vector<Error>* read_errors = nullptr);

// Appends the rows of dir's entries at this depth, and below every expanded folder among them.
void collect_tree_rows(const std::filesystem::path& dir, std::size_t depth, const ExpandedDirs& expanded,
                       DirCache& cache, bool show_ignored, std::vector<TreeRow>& rows,
                       std::vector<Error>* read_errors = nullptr);

// The components of path below root (empty when path is root itself), or nothing when path is
// neither root nor below it. Compared component by component.
std::optional<std::vector<std::filesystem::path>> components_below(const std::filesystem::path& path,
                                                                   const std::filesystem::path& root);

// True when path is root or lies below it.
inline bool is_at_or_below(const std::filesystem::path& path, const std::filesystem::path& root) {
    return components_below(path, root).has_value();
}

// The path as the user reads it in the workspace: below the first workspace folder that holds it,
// with "/" between the parts and the folder's name in front when there are several folders; a
// folder itself gives its name; any other path its whole text with "/" separators.
std::string workspace_relative_path(const Workspace* workspace, const std::filesystem::path& path);

}  // namespace kelto
