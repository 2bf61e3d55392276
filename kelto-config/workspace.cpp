/*
 * Turns a path the user opens into a Workspace. load_workspace normalizes the path, then either
 * wraps a directory as a single folder or reads a manifest. A manifest passes through a size
 * limit, a UTF-8 check, comment stripping and JSON parsing, after which each listed folder is
 * resolved against the manifest's own directory. Display names fall back from the given name to
 * the last path component and then to a fixed word. Nothing is cached here, so a result describes
 * the disk as it was at loading.
 */
#include "kelto-config/workspace.hpp"

#include "kelto-platform/files.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

namespace kelto {
namespace fs = std::filesystem;

namespace {

// Far beyond any real workspace file; it keeps a link to a device from filling the memory.
constexpr std::size_t kMaxManifestBytes = 16 * 1024 * 1024;

// The last name of the path, ignoring trailing separators and "." components; none when the
// path ends in "..", is a bare root or is empty.
std::optional<fs::path> last_component(const fs::path& path) {
    // Overwriting `last` on each part makes "/a/b", "/a/b/" and "/a/b/." give "b". The ".." test
    // waits until the loop has ended, so "../x" still gives "x".
    std::optional<fs::path> last;
    for (const auto& part : path.relative_path()) {
        if (part.empty() || part == ".") continue;
        last = part;
    }
    if (last && *last == "..") return std::nullopt;
    return last;
}

// A name with no Unicode form counts as missing, which sends callers to their fallback word.
std::optional<std::string> last_component_text(const fs::path& path) {
    const auto name = last_component(path);
    if (!name || !path_is_unicode(*name)) return std::nullopt;
    return path_to_utf8(*name);
}

// A name splits at its last "." unless that "." is its first character.
struct NameParts {
    std::string stem;
    std::optional<std::string> extension;
};
// "team.code-workspace" splits into "team" and "code-workspace"; ".code-workspace" is all stem;
// "notes." has an extension that is present but empty.
NameParts split_name(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

WorkspaceKind manifest_kind(const fs::path& manifest) {
    const auto name = last_component_text(manifest);
    const auto extension = name ? split_name(*name).extension : std::nullopt;
    if (extension) {
        const std::string lower = ascii_lowercase(*extension);
        if (lower == "sublime-project") return WorkspaceKind::SublimeProject;
        if (lower == "kelto-workspace") return WorkspaceKind::KeltoWorkspace;
    }
    return WorkspaceKind::CodeWorkspace;
}

// A ".git" file counts as well as a folder, as linked worktrees and submodules have one. An error
// while looking reads as false.
bool holds_git_entry(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(folder / ".git", ec);
}

Workspace folder_workspace(const fs::path& root) {
    std::string name = last_component_text(root).value_or("Workspace");
    // `name` is copied here because the next line moves it away.
    WorkspaceFolder folder{name, root, holds_git_entry(root)};
    return Workspace{std::move(name), root, {std::move(folder)}, WorkspaceKind::Folder};
}

Result<std::string> read_manifest_text(const fs::path& root) {
    std::string bytes = KELTO_TRY(read_file(root, kMaxManifestBytes));
    // Checked before strip_jsonc runs, which would turn bad bytes into U+FFFD and so hide them.
    if (!is_valid_utf8(bytes)) return fail("stream did not contain valid UTF-8");
    return bytes;
}

Result<Workspace> manifest_workspace(const fs::path& root) {
    const std::string shown = path_display(root);
    const std::string bytes =
        KELTO_TRY(with_context(read_manifest_text(root), fmt::format("failed to read workspace file {}", shown)));
    RawWorkspaceManifest manifest = KELTO_TRY(
        with_context(parse_workspace_manifest(strip_jsonc(bytes)), fmt::format("failed to parse JSONC manifest {}", shown)));

    // A bare file name has no parent, so its entries resolve against the current directory.
    const fs::path base = root.has_parent_path() ? root.parent_path() : fs::path(".");
    Workspace workspace;
    workspace.path = root;
    workspace.kind = manifest_kind(root);
    for (auto& entry : manifest.folders) {
        // An absolute entry replaces the base; a rooted one without a drive keeps the base's drive.
        fs::path folder_path = normalize_path(base / path_from_utf8(entry.path));
        // An unnamed entry "." in /work/app/x.code-workspace shows as "app", since the name comes
        // from the resolved folder.
        std::string name = entry.name ? std::move(*entry.name) : last_component_text(folder_path).value_or("root");
        // Must come before the push, which moves folder_path away.
        const bool is_git = holds_git_entry(folder_path);
        workspace.folders.push_back({std::move(name), std::move(folder_path), is_git});
    }
    const auto file_name = last_component_text(root);
    workspace.name = manifest.name ? std::move(*manifest.name)
                                   : (file_name ? split_name(*file_name).stem : std::string("Workspace"));
    return workspace;
}


}  // namespace

std::vector<WorkspaceFolder> clone_workspace_folders(const std::vector<WorkspaceFolder>& folders) { return folders; }

std::vector<std::filesystem::path> workspace_folder_paths(const Workspace& workspace) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(workspace.folders.size());
    for (const auto& folder : workspace.folders) paths.push_back(folder.path);
    return paths;
}

fs::path normalize_path(const fs::path& path) { return canonical_or_unchanged(path); }

Result<Workspace> load_workspace(const fs::path& path) {
    const fs::path root = normalize_path(path);
    std::error_code ec;
    // A missing path is no directory either, so it goes on to manifest_workspace and fails there
    // as an unreadable workspace file.
    if (fs::is_directory(root, ec)) return folder_workspace(root);
    return manifest_workspace(root);
}

}  // namespace kelto
