// The source-control panel off screen, found by element id: its states, filter, rows, buttons,
// branch chips, the hunk buttons of a diff tab and the commit buttons, on real repositories.

#include "kelto-kit/button.hpp"
#include "kelto-kit/pill_badge.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-ui/scm/git_panel.hpp"
#include "kelto-ui/scm/tests/scm_fixture.hpp"

#include <QLabel>
#include <QTest>

#include <fmt/format.h>

namespace kelto::testing {
namespace {

// Clicks the source-control panel's widgets, found by element id and key, and compares what they
// show with the view's state and the repositories on disk. Changes to the view reach the widgets
// on frame(); after a click that starts git work, settle() waits for the jobs and then draws one.
// Checks of a passing state, such as a button disabled by a running commit, draw a frame without
// settling. Rows of a ChangeList and their buttons are clicked by position, using the rectangles
// the list reports.
class GitPanelTest : public ScmTest {
protected:
    QWidget& root() { return *element("kelto-root"); }
    Button* button(const char* id, std::optional<int> key = std::nullopt) { return find_element_as<Button>(root(), id, key); }
    // Visibility is asked relative to the root, so the window itself need not be on screen. A null
    // widget counts as not shown, which lets a test ask for keys that may not exist.
    bool shown(QWidget* w) { return w && w->isVisibleTo(&root()); }
    GitPanel& panel() { return *find_element_as<GitPanel>(root(), "git-panel"); }
    void click(QWidget* w) {
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Row and button rectangles are taken as viewport coordinates, so the event is sent there and
    // not to the list itself.
    void click_in_list(ChangeList& list, QPoint at) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at); }
    // On the row's kind letter, away from its buttons.
    static QPoint on_row(ChangeList& list, int row) { return {list.row_rect(row).left() + 8, list.row_rect(row).center().y()}; }
    std::string status_text(const KeltoAppView& view) { return view.status ? view.status->text : std::string(); }
    std::vector<int> visible_repo_rows() {
        std::vector<int> keys;
        for (auto* row : root().findChildren<QWidget*>("git-repo-item"))
            if (shown(row)) keys.push_back(*element_key(*row));
        // Sorted, so that callers compare which repositories are listed and not their order in the
        // panel.
        std::ranges::sort(keys);
        return keys;
    }
};

TEST_F(GitPanelTest, EmptyStateScansAndThenListsTheRepositories) {
    auto& view = make_view();
    view.on_status_git();
    frame();
    EXPECT_EQ(element<QLabel>("git-empty-message")->text(), "No Git repositories detected in the active workspace.");
    EXPECT_EQ(button("git-empty-refresh")->label(), "Scan Repositories");
    EXPECT_FALSE(button("git-empty-refresh")->is_loading());

    add_repo("one");
    add_repo("two");
    view.open_workspace(files / "ws");
    // No settle() yet: the scan's results are still out, and the loading texts belong to that
    // state.
    frame();
    EXPECT_EQ(element<QLabel>("git-empty-message")->text(), "Scanning 2 Git repository(ies)...");
    EXPECT_EQ(button("git-empty-refresh")->label(), "Scanning...");
    EXPECT_TRUE(button("git-empty-refresh")->is_loading());
    settle(view);
    EXPECT_FALSE(shown(button("git-empty-refresh")));
    EXPECT_EQ(visible_repo_rows(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(button("git-refresh-all")->is_loading());
}

TEST_F(GitPanelTest, FilterChipsNarrowTheListToRepositoriesWithChanges) {
    for (const char* name : {"a", "b", "c", "d"}) add_repo(name);
    // The second repository gets one change and the fourth two, one staged and one untracked,
    // which makes the three on the rail's badge.
    repos_[1]->write("x.txt", "x\n");
    repos_[3]->write("a.txt", "changed\n");
    repos_[3]->git({"add", "a.txt"});
    repos_[3]->write("y.txt", "y\n");
    auto& view = open_workspace_view();
    // repos_ is in order of creation, while row keys are indices into view.repos, whose order the
    // scan decides.
    const auto index = [&](int i) { return static_cast<int>(index_of(view, repos_[i]->path())); };
    // Selecting a clean repository shows that the active one stays listed under the filter: a, b
    // and d make three rows, and only c is hidden.
    view.on_select_repo(static_cast<std::size_t>(index(0)));
    frame();
    auto* dirty = element<QAbstractButton>("git-filter-dirty");
    auto* all = element<QAbstractButton>("git-filter-all");
    EXPECT_EQ(panel().repo_list().drawn().rows.size(), 3u);
    std::vector<int> expected{index(0), index(1), index(3)};
    std::ranges::sort(expected);
    EXPECT_EQ(visible_repo_rows(), expected);
    EXPECT_TRUE(panel().repo_list().drawn().filter_on);
    // The rail counts every change of every repository.
    EXPECT_EQ(find_element_as<PillBadge>(*element("nav-git")->parentWidget(), "nav-badge")->text(), "3");

    click(all);
    frame();
    EXPECT_FALSE(view.repo_filter_dirty);
    EXPECT_EQ(visible_repo_rows().size(), 4u);
    click(dirty);
    frame();
    EXPECT_TRUE(view.repo_filter_dirty);
    EXPECT_EQ(visible_repo_rows().size(), 3u);

    // A click on a row selects its repository, whatever its place in the list.
    click(find_element(root(), "git-repo-item", index(3)));
    frame();
    EXPECT_EQ(view.active_repo, static_cast<std::size_t>(index(3)));
    EXPECT_EQ(panel().commit_box().drawn().repo_name, "d");
    EXPECT_EQ(panel().staged_list().entries().size(), 1u);
    EXPECT_EQ(panel().unstaged_list().entries().size(), 1u);
}

TEST_F(GitPanelTest, RowButtonsActAloneAndTheRowOpensTheDiff) {
    GitRepo& repo = add_repo("app");
    repo.write("a.txt", "two\n");
    repo.write("notes/new.txt", "new\n");
    auto& view = open_workspace_view();
    ChangeList& unstaged = panel().unstaged_list();
    ASSERT_EQ(unstaged.entries().size(), 2u);
    EXPECT_EQ(unstaged.entries()[1].name, "new.txt");
    EXPECT_EQ(unstaged.entries()[1].folder, "notes");

    // Discarding the untracked file deletes it; no diff of it is read afterwards.
    click_in_list(unstaged, unstaged.button_rect(1, ChangeButton::Discard).center());
    settle(view);
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "notes/new.txt"));
    EXPECT_EQ(status_text(view), "Discarded notes/new.txt");
    EXPECT_TRUE(view.tabs.empty());

    click_in_list(unstaged, unstaged.button_rect(0, ChangeButton::Stage).center());
    settle(view);
    EXPECT_TRUE(view.tabs.empty());
    ASSERT_EQ(panel().staged_list().entries().size(), 1u);
    EXPECT_FALSE(shown(&panel().unstaged_list()));
    EXPECT_TRUE(panel().staged_list().button_rect(0, ChangeButton::Discard).isEmpty());  // no discard when staged

    ChangeList& staged = panel().staged_list();
    click_in_list(staged, staged.button_rect(0, ChangeButton::Open).center());
    ASSERT_EQ(view.tabs.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<EditorTab>(view.tabs[0]));
    click_in_list(staged, on_row(staged, 0));
    ASSERT_EQ(view.tabs.size(), 2u);
    const auto& diff = std::get<FileDiffTab>(view.tabs[1]);
    EXPECT_TRUE(diff.staged);
    EXPECT_EQ(diff.path, "a.txt");
}

TEST_F(GitPanelTest, BranchChipsShowTwelveAndCheckOut) {
    GitRepo& repo = add_repo("app");
    // With main this makes twenty branches, more than the panel shows. Two-digit numbers keep name
    // order and number order the same, so topic-01 comes first after main.
    for (int i = 1; i <= 19; ++i) repo.git({"branch", fmt::format("topic-{:02}", i)});
    auto& view = open_workspace_view();
    EXPECT_FALSE(shown(button("br-chip", 0)));
    click(element("git-toggle-branches"));
    frame();
    int chips = 0;
    // Asks for all twenty keys, so that a thirteenth chip would be counted.
    for (int i = 0; i < 20; ++i) chips += shown(button("br-chip", i)) ? 1 : 0;
    EXPECT_EQ(chips, 12);
    EXPECT_EQ(button("br-chip", 0)->label(), "main");
    EXPECT_EQ(button("br-chip", 0)->button_style(), ButtonStyle::Primary);
    EXPECT_EQ(button("br-chip", 1)->label(), "topic-01");
    EXPECT_EQ(button("br-chip", 11)->button_style(), ButtonStyle::Secondary);

    click(button("br-chip", 1));
    settle(view);
    EXPECT_EQ(status_text(view), "Switched to branch topic-01");
    EXPECT_EQ(view.repos[0].branch, "topic-01");
    EXPECT_EQ(button("br-chip", 0)->label(), "topic-01");
}

TEST_F(GitPanelTest, StagingAHunkFromTheDiffTabUpdatesBothLists) {
    GitRepo& repo = add_repo("app");
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += fmt::format("line {}\n", i);
    repo.write("a.txt", lines);
    repo.commit_all("Forty lines");
    std::string changed = lines;
    changed.replace(changed.find("line 2\n"), 7, "line 2 changed\n");
    changed.replace(changed.find("line 35\n"), 8, "line 35 changed\n");
    repo.write("a.txt", changed);
    auto& view = open_workspace_view();
    ChangeList& unstaged = panel().unstaged_list();
    click_in_list(unstaged, on_row(unstaged, 0));
    frame();
    ASSERT_EQ(view.tabs.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<FileDiffTab>(view.tabs[0]));
    EXPECT_EQ(std::get<FileDiffTab>(view.tabs[0]).hunks.size(), 2u);
    EXPECT_EQ(view.active_tab, 0u);
    auto* hunk = button("hunk-act", 0);
    EXPECT_EQ(hunk->label(), "Stage Hunk #1 (L1)");
    click(hunk);
    // Read before settle(): the hunk is staged within the click, and the wait that follows is for
    // the rescan behind the two lists.
    EXPECT_EQ(status_text(view), "Staged hunk #1");
    settle(view);
    EXPECT_EQ(panel().staged_list().entries().size(), 1u);
    EXPECT_EQ(panel().unstaged_list().entries().size(), 1u);
    EXPECT_EQ(element<QLabel>("git-staged-title")->text(), "STAGED CHANGES (1)");
    EXPECT_EQ(element<QLabel>("git-unstaged-title")->text(), "CHANGES (1)");
    EXPECT_EQ(button("hunk-act", 0)->label(), "Stage Hunk #1 (L32)");
}

TEST_F(GitPanelTest, CommitButtonsEndInTheirTexts) {
    GitRepo& repo = add_repo("app");
    add_remote(repo);
    auto& view = open_workspace_view();

    repo.write("b.txt", "b\n");
    view.refresh_git();
    settle(view);
    view.commit_input->set_value("Add b");
    click(button("git-commit-btn"));
    frame();
    EXPECT_TRUE(button("git-commit-btn")->is_disabled());
    settle(view);
    // Asks git at each call, so the same helper gives the new hash after the second commit.
    const auto head = [&] { return repo.git({"rev-parse", "--short", "HEAD"}).substr(0, 7); };
    EXPECT_EQ(status_text(view), fmt::format("Committed ({})", head()));
    // The number counts commits the remote lacks. After the commit with push below there are none,
    // and the label is empty.
    EXPECT_EQ(button("git-push")->label(), "Push 1");

    repo.write("c.txt", "c\n");
    view.commit_input->set_value("Add c");
    click(button("git-commit-push-btn"));
    settle(view);
    EXPECT_EQ(status_text(view), fmt::format("Committed & pushed ({})", head()));
    EXPECT_TRUE(view.commit_input->value().isEmpty());
    EXPECT_EQ(button("git-push")->label(), "");

    click(element("git-toggle-commits"));
    frame();
    EXPECT_EQ(element<QLabel>("git-commits-title")->text(), "RECENT COMMITS (3)");
    click(button("git-copy-sha", 0));  // the copy button does not open the commit
    EXPECT_EQ(desktop->clipboard, QString::fromStdString(head()));
    EXPECT_EQ(status_text(view), fmt::format("Copied {}", head()));
    // A commit's diff opens through the event loop, so these rounds give an unwanted tab time to
    // appear before the list is checked.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(view.tabs.empty());
    click(find_element(root(), "git-commit-row", 0));
    ASSERT_TRUE(wait_until([&] { return !view.tabs.empty(); }));
    EXPECT_TRUE(std::holds_alternative<CommitDiffTab>(view.tabs[0]));
}

TEST_F(GitPanelTest, StyleAndLanguageSwitchesAreSavedAtOnce) {
    add_repo("app");
    auto& view = open_workspace_view();
    // Fixes the starting style so that one click has a known result, here from Bullets to
    // Conventional. notify() lets the panel pick up a value set directly.
    view.commit_style = CommitStyle::DetailedBullets;
    view.notify();
    frame();
    EXPECT_EQ(button("git-ai-style")->label(), "Bullets");
    EXPECT_EQ(button("git-ai-lang")->label(), "EN");
    click(button("git-ai-style"));
    click(button("git-ai-lang"));
    frame();
    EXPECT_EQ(button("git-ai-style")->label(), "Conventional");
    EXPECT_EQ(button("git-ai-lang")->label(), "VI");
    // Loaded while the view is still open, so the values must have been stored by the clicks and
    // not on closing.
    const Settings saved = load_settings();
    EXPECT_EQ(saved.commit_style, CommitStyle::Conventional);
    EXPECT_EQ(saved.commit_language, CommitLanguage::Vietnamese);
    EXPECT_FALSE(shown(element("git-ai-status")));  // only while a message is generated
    EXPECT_EQ(button("git-ai-gen")->label(), "AI Commit");
}

}  // namespace
}  // namespace kelto::testing
