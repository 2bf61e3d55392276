/*
 * Derives what the source-control panel lists and says from repository snapshots and plain
 * numbers. has_changes is the base: the dirty count, the sort order, the filter and the choice
 * after a rescan build on it. visible_repo_rows joins these by sorting first, then checking
 * whether the filter applies, then dropping unchanged rows other than the active one. Nothing is
 * kept between calls, and the age text takes the current time as an argument. Indices refer to the
 * vector passed in, so they lose their meaning once a rescan replaces it.
 */
#include "kelto-ui/scm/scm_rules.hpp"

#include "kelto-platform/paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <numeric>

namespace kelto {

bool has_changes(const RepoStatus& repo) { return !repo.staged.empty() || !repo.unstaged.empty(); }

std::size_t dirty_repo_count(const std::vector<RepoStatus>& repos) {
    return static_cast<std::size_t>(std::ranges::count_if(repos, has_changes));
}

// Sorts indices rather than repositories, so a row still leads back to its place in `repos`. With
// changes only in 1 and 3 of four repositories the result is 1, 3, 0, 2.
std::vector<std::size_t> sort_repo_indices(const std::vector<RepoStatus>& repos) {
    std::vector<std::size_t> order(repos.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The index decides within a group, so no two indices compare equal.
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
        const bool a_dirty = has_changes(repos[a]), b_dirty = has_changes(repos[b]);
        if (a_dirty != b_dirty) return a_dirty;
        return a < b;
    });
    return order;
}

std::optional<std::size_t> display_index(std::size_t active_repo, std::size_t repo_count) {
    if (repo_count == 0) return std::nullopt;
    // An index left over from a longer list lands on the last entry: 5 with three repositories
    // gives 2.
    return std::min(active_repo, repo_count - 1);
}

bool repo_filter_on(bool filter_dirty, std::size_t dirty_count) { return filter_dirty && dirty_count != 0; }

std::vector<std::size_t> visible_repo_rows(const std::vector<RepoStatus>& repos, std::size_t active_repo, bool filter_dirty) {
    std::vector<std::size_t> rows = sort_repo_indices(repos);
    // With no changes anywhere the full list is returned, so a filter left on cannot hide the
    // repositories.
    if (!repo_filter_on(filter_dirty, dirty_repo_count(repos))) return rows;
    const auto shown = display_index(active_repo, repos.size());
    // The active row stays even without changes, so the selection does not vanish from the list.
    std::erase_if(rows, [&](std::size_t i) { return i != shown && !has_changes(repos[i]); });
    return rows;
}

std::size_t choose_active_repo(const std::optional<std::filesystem::path>& remembered, const std::vector<RepoStatus>& repos) {
    if (remembered) {
        // Matched by path because a rescan can add or remove repositories and so shift the
        // indices.
        const auto same = std::ranges::find_if(repos, [&](const RepoStatus& r) { return path_equal(r.path, *remembered); });
        if (same != repos.end()) return static_cast<std::size_t>(same - repos.begin());
    }
    const auto dirty = std::ranges::find_if(repos, has_changes);
    // An empty list also gives 0, so callers must check the index against the size before using
    // it.
    return dirty == repos.end() ? 0 : static_cast<std::size_t>(dirty - repos.begin());
}

std::string ahead_behind_mark(std::uint64_t ahead, std::uint64_t behind) {
    std::string mark;
    if (ahead != 0) mark += fmt::format(" \u2191{}", ahead);
    if (behind != 0) mark += fmt::format(" \u2193{}", behind);
    return mark;
}

std::string repo_empty_message(bool busy, std::size_t root_count) {
    // A scan under way before any root is known reads as 1 instead of 0.
    if (busy) return fmt::format("Scanning {} Git repository(ies)...", std::max<std::size_t>(root_count, 1));
    if (root_count == 0) return "No Git repositories detected in the active workspace.";
    return fmt::format("Found {} repository root(s), waiting to inspect.", root_count);
}

std::optional<std::string> commit_age_text(std::int64_t timestamp, std::int64_t now) {
    if (timestamp <= 0) return std::nullopt;
    const std::int64_t d = now - timestamp;
    struct Step {
        std::int64_t below;
        std::int64_t divisor;
        const char* unit;
    };
    // A month counts 30 days and a year 365.
    constexpr Step kSteps[] = {{3600, 60, "m"},          {86400, 3600, "h"},       {604800, 86400, "d"},
                               {2592000, 604800, "w"},   {31536000, 2592000, "mo"}};
    // A commit time ahead of the clock makes `d` negative and also reads as "now".
    if (d < 60) return "now";
    // The bounds rise, so the first one above `d` picks the unit, and the division rounds down.
    // 5400 seconds gives "1h ago", 29 days "4w ago" and 364 days "12mo ago".
    for (const Step& step : kSteps)
        if (d < step.below) return fmt::format("{}{} ago", d / step.divisor, step.unit);
    return fmt::format("{}y ago", d / 31536000);
}

std::int64_t unix_now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return std::max<std::int64_t>(seconds.count(), 0);
}

// Both parts are views into `path`, so its text must outlive them. "src/ui/a.cpp" splits into
// "a.cpp" and "src/ui".
ChangePathParts split_change_path(std::string_view path) {
    const auto cut = path.rfind('/');
    if (cut == std::string_view::npos) return {path, {}};
    return {path.substr(cut + 1), path.substr(0, cut)};
}

std::string hunk_action_label(bool staged, std::size_t position, std::uint32_t new_start) {
    return fmt::format("{} Hunk #{} (L{})", staged ? "Unstage" : "Stage", position + 1, new_start);
}

namespace {

// `mine` is the count this button would transfer, `other` the opposite direction. The verb is
// dropped from the label when both are nonzero: 2 ahead and 3 behind gives "3" on pull and "2" on
// push, while 0 ahead and 3 behind gives "Pull 3" and a push button without a label.
RemoteButtonLook remote_button_look(std::uint64_t mine, std::uint64_t other, const char* verb, const char* long_tooltip) {
    if (mine == 0) return {false, {}, verb};
    return {true, other == 0 ? fmt::format("{} {}", verb, mine) : fmt::format("{}", mine), long_tooltip};
}

}  // namespace

RemoteButtonLook pull_button_look(std::uint64_t ahead, std::uint64_t behind) {
    return remote_button_look(behind, ahead, "Pull", "Pull incoming commits");
}

RemoteButtonLook push_button_look(std::uint64_t ahead, std::uint64_t behind) {
    return remote_button_look(ahead, behind, "Push", "Push outgoing commits");
}

std::string_view commit_style_label(CommitStyle style) {
    switch (style) {
        case CommitStyle::Conventional: return "Conventional";
        case CommitStyle::ConciseOneLine: return "1-Line";
        case CommitStyle::DetailedBullets: return "Bullets";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "Conventional";
}

CommitStyle next_commit_style(CommitStyle style) {
    switch (style) {
        case CommitStyle::Conventional: return CommitStyle::ConciseOneLine;
        case CommitStyle::ConciseOneLine: return CommitStyle::DetailedBullets;
        case CommitStyle::DetailedBullets: return CommitStyle::Conventional;
    }
    return CommitStyle::Conventional;
}

std::string_view commit_language_label(CommitLanguage language) {
    return language == CommitLanguage::Vietnamese ? "VI" : "EN";
}

CommitLanguage other_commit_language(CommitLanguage language) {
    return language == CommitLanguage::English ? CommitLanguage::Vietnamese : CommitLanguage::English;
}

}  // namespace kelto
