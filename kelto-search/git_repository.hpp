#pragma once
// Recognising a repository by its ".git" entry, and where its exclude file lives.

#include <filesystem>
#include <optional>

namespace kelto {

// The git folder that the ".git" entry at `dot_git` stands for: the folder itself, or the folder a
// "gitdir: <path>" file names (relative to the file's folder); nullopt for anything else.
std::optional<std::filesystem::path> resolve_git_dir(const std::filesystem::path& dot_git);

// The repository's "info/exclude" file; a linked worktree shares the one of its common folder.
std::filesystem::path info_exclude_path(const std::filesystem::path& git_dir);

}  // namespace kelto
