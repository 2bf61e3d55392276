// The plain rules of the source-control panel: order, filter and choice of the repositories, and
// the texts the panel derives from git's data.

#include "kelto-ui/scm/scm_rules.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

// The path doubles as the name, and a dirty repository gets one untracked file in unstaged while
// staged stays empty, so a test of staged changes has to fill that list itself.
RepoStatus repo(const char* path, bool dirty, const char* branch = "main") {
    RepoStatus r{.name = path, .path = path, .branch = branch};
    if (dirty) r.unstaged.push_back({"a.txt", ChangeKind::Untracked});
    return r;
}

// A (clean), B (changes), C (clean), D (changes).
std::vector<RepoStatus> abcd() { return {repo("/w/A", false), repo("/w/B", true), repo("/w/C", false), repo("/w/D", true)}; }

TEST(ScmRules, RepositoriesWithChangesComeFirstInDiscoveryOrder) {
    // B and D, at 1 and 3, come before the clean A and C, at 0 and 2. The result holds positions
    // in the input, and both groups keep their input order.
    EXPECT_EQ(sort_repo_indices(abcd()), (std::vector<std::size_t>{1, 3, 0, 2}));
    auto repos = abcd();
    // D loses its only unstaged change and gains a staged one, so index 3 keeps its place ahead of
    // A only if the staged list is looked at as well.
    repos[3].unstaged.clear();
    repos[3].staged.push_back({"b.txt", ChangeKind::Added});  // staged changes count too
    repos.push_back(repo("/w/E", false, "error"));            // an unreadable repository sorts as clean
    EXPECT_EQ(sort_repo_indices(repos), (std::vector<std::size_t>{1, 3, 0, 2, 4}));
    EXPECT_TRUE(sort_repo_indices({}).empty());
}

TEST(ScmRules, DirtyFilterKeepsTheActiveRepository) {
    // The rows are indices into abcd() in display order, with the changed repositories in front.
    struct Case {
        std::size_t active;
        bool filter;
        std::vector<std::size_t> rows;
    };
    // With A active and the filter on, C drops out but the clean A stays, after 1 and 3. In the
    // last case D is active and already among the changed rows, so it is not listed twice.
    for (const Case& c : {Case{0, true, {1, 3, 0}}, Case{2, true, {1, 3, 2}}, Case{0, false, {1, 3, 0, 2}},
                          Case{9, true, {1, 3}}}) {  // past the end: the last repository (D) is active
        EXPECT_EQ(visible_repo_rows(abcd(), c.active, c.filter), c.rows) << c.active << c.filter;
    }
    // With no changed repository the filter counts as off even when asked for, so both clean rows
    // stay visible instead of the active one alone.
    const std::vector<RepoStatus> clean = {repo("/w/A", false), repo("/w/C", false)};
    EXPECT_FALSE(repo_filter_on(true, dirty_repo_count(clean)));
    EXPECT_EQ(visible_repo_rows(clean, 0, true), (std::vector<std::size_t>{0, 1}));
    // An index past the end is clamped to the last of the four, 3. An empty list has no last
    // entry, so the result is nullopt rather than 0.
    EXPECT_EQ(display_index(7, 4), 3u);
    EXPECT_EQ(display_index(0, 0), std::nullopt);
}

TEST(ScmRules, ActiveRepositoryFollowsItsPathElseTheFirstWithChanges) {
    const auto repos = abcd();
    EXPECT_EQ(choose_active_repo(std::filesystem::path("/w/C"), repos), 2u);
    EXPECT_EQ(choose_active_repo(std::filesystem::path("/w/./C/"), repos), 2u);  // compared component by component
    // A path that is no longer in the list is treated like no path at all: B, the first with
    // changes, is chosen.
    EXPECT_EQ(choose_active_repo(std::filesystem::path("/w/gone"), repos), 1u);
    EXPECT_EQ(choose_active_repo(std::nullopt, repos), 1u);
    // Without changes the choice falls back to index 0. An empty list gives 0 too, so callers
    // can't take the result as proof that a repository exists.
    EXPECT_EQ(choose_active_repo(std::nullopt, {repo("/w/A", false), repo("/w/C", false)}), 0u);
    EXPECT_EQ(choose_active_repo(std::filesystem::path("/w/A"), {}), 0u);
}

TEST(ScmRules, AgeTexts) {
    // A fixed clock makes the ages exact; the commit time passed in is now minus the age.
    constexpr std::int64_t now = 2'000'000'000;
    // Most pairs sit one second apart around a change of unit. A month is 30 days and a year 365,
    // and divisions round down: 31535999 / 2592000 is 12.17, hence "12mo ago" just before the
    // first year, and 800 days are 2.19 years, hence "2y ago".
    const std::pair<std::int64_t, const char*> cases[] = {
        {59, "now"},          {60, "1m ago"},         {3599, "59m ago"},   {3600, "1h ago"},
        {86399, "23h ago"},   {86400, "1d ago"},      {604799, "6d ago"},  {604800, "1w ago"},
        {2591999, "4w ago"},  {2592000, "1mo ago"},   {31535999, "12mo ago"}, {31536000, "1y ago"},
        {800 * 86400, "2y ago"}, {-3600, "now"},  // a commit an hour in the future
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(commit_age_text(now - age, now), text) << age;
    // A commit time of zero or less means no text at all, unlike a time in the future, which reads
    // "now".
    EXPECT_EQ(commit_age_text(0, now), std::nullopt);
    EXPECT_EQ(commit_age_text(-5, now), std::nullopt);
}

TEST(ScmRules, SmallTexts) {
    // The mark brings its own leading space, and a side with zero commits is left out, so level
    // branches add nothing.
    EXPECT_EQ(ahead_behind_mark(2, 0), " \u21912");
    EXPECT_EQ(ahead_behind_mark(2, 3), " \u21912 \u21933");
    EXPECT_EQ(ahead_behind_mark(0, 1), " \u21931");
    EXPECT_EQ(ahead_behind_mark(0, 0), "");

    EXPECT_EQ(repo_empty_message(false, 0), "No Git repositories detected in the active workspace.");
    // While scanning, a count of 0 is shown as 1; the same count without a scan means that nothing
    // was found.
    EXPECT_EQ(repo_empty_message(true, 0), "Scanning 1 Git repository(ies)...");
    EXPECT_EQ(repo_empty_message(true, 3), "Scanning 3 Git repository(ies)...");
    EXPECT_EQ(repo_empty_message(false, 2), "Found 2 repository root(s), waiting to inspect.");

    // The hunk index counts from 0 and is shown from 1, while the line number is shown as given.
    EXPECT_EQ(hunk_action_label(false, 0, 12), "Stage Hunk #1 (L12)");
    EXPECT_EQ(hunk_action_label(true, 1, 4), "Unstage Hunk #2 (L4)");

    const auto parts = split_change_path("src/app/main.rs");
    EXPECT_EQ(parts.name, "main.rs");
    EXPECT_EQ(parts.folder, "src/app");
    // A path without a slash has an empty folder.
    EXPECT_EQ(split_change_path("README.md").folder, "");
}

TEST(ScmRules, PullAndPushButtonsFollowTheDistanceToTheUpstream) {
    struct Case {
        std::uint64_t ahead, behind;
        RemoteButtonLook pull, push;
    };
    // A distance of zero leaves the label empty and the tooltip a bare verb. When both distances
    // are nonzero the labels shrink to the numbers, and the tooltips still tell which is which.
    const Case cases[] = {
        {0, 0, {false, "", "Pull"}, {false, "", "Push"}},
        {0, 3, {true, "Pull 3", "Pull incoming commits"}, {false, "", "Push"}},
        {2, 0, {false, "", "Pull"}, {true, "Push 2", "Push outgoing commits"}},
        {2, 3, {true, "3", "Pull incoming commits"}, {true, "2", "Push outgoing commits"}},
    };
    for (const Case& c : cases) {
        const auto pull = pull_button_look(c.ahead, c.behind), push = push_button_look(c.ahead, c.behind);
        // Tying the fields compares them by value without needing an equality operator on
        // RemoteButtonLook.
        EXPECT_EQ(std::tie(pull.emphasized, pull.label, pull.tooltip), std::tie(c.pull.emphasized, c.pull.label, c.pull.tooltip));
        EXPECT_EQ(std::tie(push.emphasized, push.label, push.tooltip), std::tie(c.push.emphasized, c.push.label, c.push.tooltip));
    }
}

TEST(ScmRules, CommitStyleAndLanguageSwitches) {
    // The three steps close the cycle, so repeated switching reaches each style and returns to the
    // start.
    EXPECT_EQ(next_commit_style(CommitStyle::Conventional), CommitStyle::ConciseOneLine);
    EXPECT_EQ(next_commit_style(CommitStyle::ConciseOneLine), CommitStyle::DetailedBullets);
    EXPECT_EQ(next_commit_style(CommitStyle::DetailedBullets), CommitStyle::Conventional);
    EXPECT_EQ(commit_style_label(CommitStyle::ConciseOneLine), "1-Line");
    EXPECT_EQ(commit_style_label(CommitStyle::DetailedBullets), "Bullets");
    EXPECT_EQ(commit_language_label(other_commit_language(CommitLanguage::English)), "VI");
}

}  // namespace
}  // namespace kelto
