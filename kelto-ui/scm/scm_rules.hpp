#pragma once
// The plain rules of the source-control panel: which repository is active after a rescan, in
// which order and under which filter the repositories are listed, and the small texts the panel
// derives from git's data (ahead / behind marks, ages, button labels).

#include "kelto-config/settings.hpp"
#include "kelto-git/status.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelto {

// Staged or unstaged entries, untracked and conflicted ones included; the list lengths count.
bool has_changes(const RepoStatus& repo);
std::size_t dirty_repo_count(const std::vector<RepoStatus>& repos);

// The indices of `repos`, repositories with changes first, each group in discovery order.
std::vector<std::size_t> sort_repo_indices(const std::vector<RepoStatus>& repos);

// The repository the panel treats as active: `active_repo` clamped to the last index; none when
// the list is empty.
std::optional<std::size_t> display_index(std::size_t active_repo, std::size_t repo_count);

// The dirty filter only narrows the list while some repository has changes.
bool repo_filter_on(bool filter_dirty, std::size_t dirty_count);

// The rows of the repository list, in display order; the filter keeps the active repository.
std::vector<std::size_t> visible_repo_rows(const std::vector<RepoStatus>& repos, std::size_t active_repo, bool filter_dirty);

// After a rescan: the repository at the remembered path, else the first with changes, else 0.
std::size_t choose_active_repo(const std::optional<std::filesystem::path>& remembered, const std::vector<RepoStatus>& repos);

// " ↑2 ↓3", " ↑2", " ↓3" or nothing.
std::string ahead_behind_mark(std::uint64_t ahead, std::uint64_t behind);

// The message of the panel while no repository has been inspected.
std::string repo_empty_message(bool busy, std::size_t root_count);

// "now", "5m ago" ... "2y ago"; nothing for a commit whose time is unknown (0 or negative).
std::optional<std::string> commit_age_text(std::int64_t timestamp, std::int64_t now);
// The current UTC time in whole seconds since 1970, 0 before it.
std::int64_t unix_now();

// The file name after the last "/" and the folder before it (empty without a "/").
struct ChangePathParts {
    std::string_view name;
    std::string_view folder;
};
ChangePathParts split_change_path(std::string_view path);

// "Stage Hunk #1 (L12)" or "Unstage Hunk #1 (L12)": the position counts from 1.
std::string hunk_action_label(bool staged, std::size_t position, std::uint32_t new_start);

// How the pull and push buttons look for the active repository's distance to its upstream.
struct RemoteButtonLook {
    bool emphasized = false;  // the secondary style with a label, else an icon-only ghost button
    std::string label;
    std::string tooltip;
};
RemoteButtonLook pull_button_look(std::uint64_t ahead, std::uint64_t behind);
RemoteButtonLook push_button_look(std::uint64_t ahead, std::uint64_t behind);

std::string_view commit_style_label(CommitStyle style);
CommitStyle next_commit_style(CommitStyle style);
std::string_view commit_language_label(CommitLanguage language);
CommitLanguage other_commit_language(CommitLanguage language);

}  // namespace kelto
