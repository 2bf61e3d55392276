/*
 * Flattens the expanded folders of a workspace into rows and turns paths into workspace-relative
 * text. visible_tree_rows adds a root row per folder and lets collect_tree_rows recurse below the
 * expanded ones; both append to the same vector, so the order of the calls is the order on screen.
 * The cache passed through them is filled on the way. The path functions rest on components_below,
 * which decides whether a path belongs to a root.
 */
#include "kelto-ui/explorer/tree_rows.hpp"

#include <fmt/format.h>

namespace kelto {
namespace fs = std::filesystem;

std::vector<TreeRow> visible_tree_rows(const Workspace* workspace, const ExpandedDirs& expanded, DirCache& cache,
                                       bool show_ignored, std::vector<Error>* read_errors) {
    std::vector<TreeRow> rows;
    if (!workspace) return rows;
    for (const WorkspaceFolder& folder : workspace->folders) {
        const bool is_expanded = expanded.contains(folder.path);
        rows.push_back({.root_path = folder.path,
                        .root_name = folder.name,
                        .depth = 0,
                        .is_dir = true,
                        .is_root = true,
                        .is_git = folder.is_git,
                        .expanded = is_expanded});
        if (is_expanded) collect_tree_rows(folder.path, 1, expanded, cache, show_ignored, rows, read_errors);
    }
    return rows;
}

void collect_tree_rows(const fs::path& dir, std::size_t depth, const ExpandedDirs& expanded, DirCache& cache,
                       bool show_ignored, std::vector<TreeRow>& rows, std::vector<Error>* read_errors) {
    auto cached = cache.find(dir);
    if (cached == cache.end()) {
        // The cache is keyed by folder alone, so show_ignored takes effect just when a listing is
        // read. After it changes, the cache has to be emptied for the rows to follow.
        auto listed = read_dir_entries(dir, show_ignored);
        // A folder that cannot be read shows no children until the cache is emptied.
        if (!listed && read_errors) read_errors->push_back(listed.error());
        cached = cache.emplace(dir, std::make_shared<const std::vector<DirEntry>>(
                                        listed ? std::move(*listed) : std::vector<DirEntry>{}))
                     .first;
    }
    // The recursion below inserts into the cache, and a rehash invalidates the iterator. This copy
    // of the shared pointer keeps the listing, and the entry references into it, valid throughout
    // the loop.
    const DirListing listing = cached->second;
    for (std::size_t i = 0; i < listing->size(); ++i) {
        const DirEntry& entry = (*listing)[i];
        const bool is_expanded = entry.is_dir && expanded.contains(entry.path);
        rows.push_back({.listing = listing,
                        .entry = i,
                        .depth = depth,
                        .is_dir = entry.is_dir,
                        .is_root = false,
                        .is_git = false,
                        .expanded = is_expanded});
        // Bounds the recursion: a folder at depth 13 still adds its entries at depth 14, and those
        // are not opened further.
        if (is_expanded && depth < kMaxTreeDepth)
            collect_tree_rows(entry.path, depth + 1, expanded, cache, show_ignored, rows, read_errors);
    }
}

std::optional<std::vector<fs::path>> components_below(const fs::path& path, const fs::path& root) {
    // A quick text test that rejects most unrelated paths but is not enough: "/w/app2" also starts
    // with "/w/app". The loop below settles such cases on whole components.
    const std::string root_key = path_equality_key(root);
    if (!path_equality_key(path).starts_with(root_key)) return std::nullopt;
    std::vector<fs::path> parts;
    // Drops "." and the empty part that a trailing separator leaves; ".." is kept as it is.
    for (const auto& part : path.relative_path())
        if (!part.empty() && part != ".") parts.push_back(part);
    fs::path prefix = path.root_path();
    // Runs one step past the last part so that the whole path is compared too, which gives an
    // empty result for the root itself. For "/w/app/src/a.cpp" below "/w/app" the prefix grows
    // from "/" to "/w" to "/w/app", matches at i = 2 and leaves "src" and "a.cpp".
    for (std::size_t i = 0; i <= parts.size(); ++i) {
        if (path_equality_key(prefix) == root_key) return std::vector<fs::path>(parts.begin() + i, parts.end());
        if (i < parts.size()) prefix /= parts[i];
    }
    return std::nullopt;
}

namespace {

std::string joined_with_slashes(const std::vector<fs::path>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += '/';
        text += path_display(part);
    }
    return text;
}

}  // namespace

std::string workspace_relative_path(const Workspace* workspace, const fs::path& path) {
    if (workspace) {
        for (const WorkspaceFolder& folder : workspace->folders) {
            const auto below = components_below(path, folder.path);
            if (!below) continue;
            if (below->empty()) return folder.name;
            const std::string text = joined_with_slashes(*below);
            // With a single folder "app" the result is "src/a.cpp"; with two it is
            // "app/src/a.cpp", since the same relative path may exist in both.
            return workspace->folders.size() == 1 ? text : fmt::format("{}/{}", folder.name, text);
        }
    }
    std::string whole = path_display(path);
    // Only the platform's separator: a backslash is an ordinary character in a Linux file name.
    if constexpr (fs::path::preferred_separator != '/')
        for (auto& c : whole)
            if (c == static_cast<char>(fs::path::preferred_separator)) c = '/';
    return whole;
}

}  // namespace kelto
