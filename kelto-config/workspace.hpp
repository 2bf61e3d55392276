#pragma once
// What the user opens: one folder, or a manifest (JSON with comments) listing several folders.

#include "kelto-platform/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

enum class WorkspaceKind : std::uint8_t { Folder, CodeWorkspace, SublimeProject, KeltoWorkspace };

struct WorkspaceFolder {
    std::string name;            // display name
    std::filesystem::path path;  // as normalize_path gives it
    bool is_git = false;         // the folder held an entry named ".git" when loaded

    bool operator==(const WorkspaceFolder&) const = default;
};

struct Workspace {
    std::string name;
    std::filesystem::path path;  // the folder, or the manifest file
    std::vector<WorkspaceFolder> folders;
    WorkspaceKind kind = WorkspaceKind::Folder;

    // A deep copy for background jobs and drawing; nothing is shared with the original.
    Workspace clone() const { return *this; }

    bool operator==(const Workspace&) const = default;
};

std::vector<WorkspaceFolder> clone_workspace_folders(const std::vector<WorkspaceFolder>& folders);

// The paths of the workspace's folders, in order.
std::vector<std::filesystem::path> workspace_folder_paths(const Workspace& workspace);

// A folder gives a one-folder workspace; anything else is read as a manifest. Fails with
// "failed to read workspace file {}" or "failed to parse JSONC manifest {}".
Result<Workspace> load_workspace(const std::filesystem::path& path);

// The canonical absolute form (links resolved, no verbatim prefix); the input when the path
// cannot be canonicalised. Never fails.
std::filesystem::path normalize_path(const std::filesystem::path& path);

// Removes "//" and "/* */" comments and commas before "]" or "}", outside strings; invalid
// UTF-8 in the result becomes U+FFFD.
std::string strip_jsonc(std::string_view bytes);

struct RawWorkspaceFolder {
    std::string path;
    std::optional<std::string> name;
};

struct RawWorkspaceManifest {
    std::optional<std::string> name;
    std::vector<RawWorkspaceFolder> folders;
};

// Reads a manifest's text, already stripped of comments, as strict JSON.
Result<RawWorkspaceManifest> parse_workspace_manifest(std::string_view json_text);

}  // namespace kelto
