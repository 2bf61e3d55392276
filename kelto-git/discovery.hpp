#pragma once
// Finding the repositories of a workspace and inspecting all of them at once.

#include "kelto-git/status.hpp"

#include <filesystem>
#include <vector>

namespace kelto {

// For each workspace folder in order: the folder itself when it holds ".git", else each direct
// subfolder that holds one. Roots are canonical (links resolved) and listed once. Never fails.
std::vector<std::filesystem::path> discover_repos(const std::vector<std::filesystem::path>& folders);

// The status of the root, or its placeholder (branch "error") after a line on standard error.
RepoStatus inspect_repo(const std::filesystem::path& root, const RunControl& control = {});

// One thread per root, all started before any is joined; entry i belongs to root i.
std::vector<RepoStatus> inspect_repos(const std::vector<std::filesystem::path>& roots, const RunControl& control = {});

}  // namespace kelto
