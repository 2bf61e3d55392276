// Diff tabs on real repositories: file diffs opened and refreshed, the unified / split switch,
// commit diffs read in the background, and the header's buttons.

#include "kelto-git/tests/git_fixture.hpp"
#include "kelto-kit/button.hpp"
#include "kelto-editor/diff_view.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QLabel>
#include <QTest>

#include <fmt/format.h>

namespace kelto::testing {
namespace {

class DiffTabsTest : public ViewTest {
protected:
    void SetUp() override {
        // The skip comes before the rest of the setup because everything after it relies on a
        // working git, starting with the commit below.
        KELTO_SKIP_WITHOUT_GIT();
        ViewTest::SetUp();
        repo.write("src/main.rs", numbered_lines(1, 90));
        repo.write("README.md", "hello\n");
        // This commit is the baseline: a test that writes to a file afterwards gets a working tree
        // diff against it.
        repo.commit_all("Start the project with a numbered file and a readme");
    }

    static std::string numbered_lines(int first, int last, int changed_every = 0) {
        std::string text;
        for (int i = first; i <= last; ++i)
            text += fmt::format("line {}{}\n", i, changed_every && i % changed_every == 0 ? " changed" : "");
        return text;
    }

    // Gives the diff widget of a file or commit tab alike. The reference points into the tab, so
    // it must not be used after that tab is closed; asking for an editor tab throws and fails the
    // test.
    const DiffView& diff_view(KeltoAppView& view, std::size_t index) {
        return std::visit(
            [](const auto& tab) -> const DiffView& {
                // if constexpr drops the other branch for an EditorTab, so that type does not need
                // a diff member to compile.
                if constexpr (std::is_same_v<std::decay_t<decltype(tab)>, EditorTab>) {
                    throw std::logic_error("not a diff tab");
                } else {
                    return *tab.diff;
                }
            },
            view.tabs[index]);
    }
    // The hunk buttons share one object name and are told apart by their zero-based index.
    Button* hunk_button(int i) { return find_element_as<Button>(*element("kelto-root"), "hunk-act", i); }
    // isVisibleTo asks whether the widget would show if the root did, so it also works in tests
    // that never show the window.
    bool shown(QWidget* w) { return w->isVisibleTo(element("kelto-root")); }
    QString label(const char* id) { return element<QLabel>(id)->text(); }

    // Must stay above repo, whose path is built from it: members are constructed in the order they
    // are declared and destroyed in reverse.
    TempDir repo_dir;
    GitRepo repo{repo_dir / "repo"};
};

TEST_F(DiffTabsTest, FileDiffOpensOnceAndShowsItsHeader) {
    auto& view = make_view();
    repo.write("src/main.rs", numbered_lines(1, 90, 10));  // nine hunks
    view.open_file_diff(repo.path(), "src/main.rs", false, false);
    frame();
    // The tab is fetched by index right after this, so a wrong count has to end the test here.
    ASSERT_EQ(view.tabs.size(), 1u);
    const auto& tab = std::get<FileDiffTab>(view.tabs[0]);
    EXPECT_EQ(tab.title, "main.rs (Working)");
    EXPECT_EQ(tab.hunks.size(), 9u);
    EXPECT_EQ(element<ElidedLabel>("diff-path")->text(), "src/main.rs");
    EXPECT_EQ(label("diff-side"), "Working Tree");
    // The header offers six hunk buttons at most. Nine hunks fill them all, and the lookup of
    // index 6 below shows that the remaining three get no button.
    for (int i = 0; i < 6; ++i) {
        const bool expected = static_cast<std::size_t>(i) < tab.hunks.size();
        EXPECT_EQ(shown(hunk_button(i)), expected) << i;
        if (expected) {
            // The label counts hunks from 1 while the index starts at 0, and it adds the line
            // where the hunk starts in the new text.
            EXPECT_EQ(hunk_button(i)->label(),
                      QString::fromStdString(fmt::format("Stage Hunk #{} (L{})", i + 1, tab.hunks[i].new_start)));
        }
    }
    EXPECT_EQ(find_element(*element("kelto-root"), "hunk-act", 6), nullptr);
    EXPECT_FALSE(diff_view(view, 0).patches().empty());

    view.open_file_diff(repo.path(), "README.md", true, false);  // nothing staged: an empty diff
    EXPECT_EQ(tab_title(view.tabs[1]), "README.md (Staged)");
    // The path is written differently but names the same repository, so the existing tab must be
    // found, refreshed and made active instead of a third one being added.
    view.open_file_diff(repo.path() / "." / "", "src/main.rs", false, false);  // an equal repository path
    frame();
    EXPECT_EQ(view.tabs.size(), 2u);
    EXPECT_EQ(view.active_tab, 0u);
    // Two tabs have taken two ids; opening the first one again used up none.
    EXPECT_EQ(view.next_tab_id, 3u);

    // A diff that cannot be made reports through the status and adds no tab. The line break and
    // the quote in the name make it an awkward path to pass on as well.
    view.open_file_diff(repo.path(), "missing\n\"quote", false, true);
    EXPECT_TRUE(view.status->text.starts_with("Diff error: "));
    EXPECT_EQ(view.tabs.size(), 2u);
}

TEST_F(DiffTabsTest, ToggleSwitchesEveryDiffTabAndItsLabel) {
    auto& view = make_view();
    repo.write("README.md", "hello\nworld\n");
    // This puts an editor tab at index 0, so the switch has to pass over a tab that has no diff,
    // and the diff tab sits at index 1.
    view.open_file(repo.path() / "README.md");
    view.open_file_diff(repo.path(), "README.md", false, false);
    frame();
    EXPECT_EQ(element<Button>("diff-toggle-mode")->label(), "View: Unified");
    EXPECT_EQ(label("status-position"), "Diff Unified");
    // The layout starts as unified, so the first click gives split and the second returns to
    // unified. The view's flag, the tab's copy, the widget and both labels must agree after each
    // click.
    for (bool unified : {false, true}) {
        element<Button>("diff-toggle-mode")->click();
        frame();
        EXPECT_EQ(view.diff_unified, unified);
        EXPECT_EQ(std::get<FileDiffTab>(view.tabs[1]).unified, unified);
        EXPECT_EQ(diff_view(view, 1).unified(), unified);
        EXPECT_EQ(element<Button>("diff-toggle-mode")->label(), unified ? "View: Unified" : "View: Split");
        EXPECT_EQ(label("status-position"), unified ? "Diff Unified" : "Diff Split");
        EXPECT_EQ(label("status-language"), "DIFF");
    }
    // The command flips the same flag as the button, leaving split as the layout that the next tab
    // opens with.
    view.run_command("toggle_diff_mode");
    view.open_file_diff(repo.path(), "README.md", true, false);  // new tabs take the current layout
    EXPECT_FALSE(diff_view(view, 2).unified());
}

TEST_F(DiffTabsTest, HunkButtonActsOnItsTabAfterAnEarlierTabCloses) {
    auto& view = make_view();
    repo.write("README.md", "hello\nthere\n");
    repo.write("src/main.rs", numbered_lines(1, 90, 90));
    view.open_file_diff(repo.path(), "README.md", false, false);
    view.open_file_diff(repo.path(), "src/main.rs", false, false);
    frame();  // the header's buttons now belong to the main.rs tab
    // Closing the first tab moves main.rs from index 1 to 0. There is no frame() before the click,
    // so the button still has what it was given earlier; had it remembered an index, it would now
    // miss its tab.
    view.close_tab(0);
    hunk_button(0)->click();
    EXPECT_EQ(view.status->text, "Staged hunk #1");
    EXPECT_EQ(repo.staged_content("src/main.rs"), numbered_lines(1, 90, 90));
    // The README still has its committed text in the index, so the click did not reach the hunk of
    // the closed tab.
    EXPECT_EQ(repo.staged_content("README.md"), "hello\n");
    const auto& tab = std::get<FileDiffTab>(view.tabs[0]);
    EXPECT_TRUE(tab.hunks.empty());  // refreshed in place
    EXPECT_EQ(tab.title, "main.rs (Working)");
}

// A staged tab left open across a commit shows a hunk that is no longer staged: its button must
// not unstage what the commit holds. The diff is read again, the action refused, the tab shows
// what is staged now.
TEST_F(DiffTabsTest, AHunkOfAStaleTabIsRefusedAndTheTabShowsTheFreshDiff) {
    auto& view = make_view();
    repo.write("src/main.rs", numbered_lines(1, 90, 30));  // three hunks
    view.open_file_diff(repo.path(), "src/main.rs", false, false);
    frame();
    hunk_button(1)->click();
    ASSERT_EQ(view.status->text, "Staged hunk #2");
    view.open_file_diff(repo.path(), "src/main.rs", true, false);
    frame();
    // The id is kept to show later that the same tab was refreshed and not replaced by a new one.
    const auto staged_tab = std::get<FileDiffTab>(view.tabs[1]).id;
    ASSERT_EQ(std::get<FileDiffTab>(view.tabs[1]).hunks.size(), 1u);

    repo.git({"commit", "-q", "-m", "The second change"});  // in a terminal: the tab does not know
    // The header was last drawn before the commit, so the button still offers a hunk that the
    // index no longer differs by.
    hunk_button(0)->click();  // "Unstage Hunk #1" of the old staged tab
    EXPECT_EQ(view.status->text, "Hunk #1 has changed since it was shown; the diff now shows the current changes.");
    EXPECT_TRUE(view.status->status_is_error);
    EXPECT_EQ(repo.git({"diff", "--cached"}), "");  // the committed line is not staged for removal
    const auto& tab = std::get<FileDiffTab>(view.tabs[1]);
    EXPECT_EQ(tab.id, staged_tab);
    EXPECT_TRUE(tab.hunks.empty());
    EXPECT_TRUE(diff_view(view, 1).patches().empty());
}

TEST_F(DiffTabsTest, CommitDiffRunsInTheBackgroundAndOpensOnce) {
    auto& view = make_view();
    repo.write("README.md", "hello\nworld\n");
    repo.commit_all("A subject that runs past twenty-four characters");
    // Cutting to seven characters drops the line break after git's output and any extra digits of
    // a longer abbreviation.
    const std::string sha = repo.git({"rev-parse", "--short", "HEAD"}).substr(0, 7);
    const CommitInfo commit{.short_sha = sha, .subject = "A subject that runs past twenty-four characters",
                            .author = "Kelto Tester"};
    view.open_commit_diff(repo.path(), commit);
    view.open_commit_diff(repo.path(), commit);  // a second job for the same commit
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.tabs.empty(); }));
    // The wait above ends as soon as one tab exists. This pause gives the second job time to
    // finish too; without it the count of one could pass before a duplicate arrives.
    QTest::qWait(50);
    frame();
    ASSERT_EQ(view.tabs.size(), 1u);
    // The title is the hash, a middle dot and the first 24 characters of the subject, with an
    // ellipsis since more follows.
    EXPECT_EQ(tab_title(view.tabs[0]), sha + " \u00b7 A subject that runs past\u2026");
    EXPECT_EQ(diff_view(view, 0).patches().size(), 1u);
    EXPECT_EQ(label("commit-diff-hash").toStdString(), sha);
    EXPECT_EQ(element<ElidedLabel>("commit-diff-subject")->text(), QString::fromStdString(commit.subject));
    EXPECT_EQ(element<Button>("commit-diff-toggle-mode")->label(), "View: Unified");

    element<Button>("commit-diff-copy-hash")->click();
    EXPECT_EQ(desktop->clipboard, QString::fromStdString(sha));
    EXPECT_EQ(view.status->text, "Copied " + sha);

    view.open_commit_diff(repo.path(), {.short_sha = "0000000"});
    // The failure arrives from the background job, and the status still holds the "Copied" message
    // until then, so the wait looks for the error flag and not just for a status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.status && view.status->status_is_error; }));
    EXPECT_TRUE(view.status->text.starts_with("Commit diff failed: "));
    EXPECT_EQ(view.tabs.size(), 1u);
}

TEST_F(DiffTabsTest, CommitTitleCutsCharactersNotBytes) {
    auto& view = make_view();
    struct Case {
        std::string subject;
        std::string title;
    };
    // Exactly 24 characters stay whole, and the 25th brings the cut and the ellipsis. The
    // Vietnamese subject is also cut after 24 characters, although many of them take two or three
    // bytes in UTF-8; counting bytes would cut it sooner and could split a letter. An empty
    // subject leaves the separator with nothing after it.
    const Case cases[] = {
        {"exactly twenty-four char", "abc \u00b7 exactly twenty-four char"},
        {"exactly twenty-five chars", "abc \u00b7 exactly twenty-five char\u2026"},
        {"", "abc \u00b7 "},
        {"Sửa lỗi đường dẫn khi mở tệp tin", "abc \u00b7 Sửa lỗi đường dẫn khi mở\u2026"},
    };
    for (const auto& c : cases) {
        // All cases use the hash "abc", and a commit that is already open is not opened twice, so
        // the previous tab has to go first.
        view.tabs.clear();
        // Handing over the text directly skips the background read. Text that is not a diff still
        // opens a tab, just without patches.
        view.apply_commit_diff(repo.path(), {.short_sha = "abc", .subject = c.subject}, std::string("not a diff"));
        EXPECT_EQ(tab_title(view.tabs[0]), c.title);
        EXPECT_TRUE(diff_view(view, 0).patches().empty());
    }
}

TEST_F(DiffTabsTest, NarrowFileHeaderCutsThePathAndKeepsEveryButtonWhole) {
    // The long folder name makes the path too wide for a 900 pixel window, so something in the
    // header has to give way.
    const std::string path = "src/" + std::string(60, 'p') + "/deeply/nested/folder/main.rs";
    repo.write(path, numbered_lines(1, 90));
    repo.commit_all("Add a file under a long path");
    repo.write(path, numbered_lines(1, 90, 10));  // nine hunks: six buttons
    auto& view = make_view();
    view.resize(900, 700);
    // The window is shown because this test compares real sizes and positions, which depend on the
    // layout having run.
    view.show();
    view.open_file_diff(repo.path(), path, false, false);
    frame();
    auto* header = element("diff-toggle-mode")->parentWidget();
    std::vector<QWidget*> buttons;
    for (int i = 0; i < 6; ++i) buttons.push_back(hunk_button(i));
    buttons.push_back(element("diff-toggle-mode"));
    for (QWidget* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(shown(button));
        // Equality with the size hint means that the layout neither squeezed nor stretched the
        // button.
        EXPECT_EQ(button->size(), button->sizeHint());
        EXPECT_TRUE(header->rect().contains(button->geometry())) << button->x() << " " << button->y();
    }
    auto* path_label = element<ElidedLabel>("diff-path");
    EXPECT_EQ(path_label->text(), QString::fromStdString(path));
    // text() keeps the full path while shown_text() is what fits, here ending in an ellipsis
    // (U+2026).
    EXPECT_TRUE(path_label->shown_text().endsWith(QChar(0x2026)));
    EXPECT_GT(path_label->width(), 0);

    // With room to spare the whole path shows and the badge follows it at the group's gap.
    view.resize(4000, 700);
    frame();
    EXPECT_EQ(path_label->shown_text().toStdString(), path);
    // In Qt right() is x + width - 1, so one more is taken off to get the true gap of 8 pixels.
    // The distance runs to the parent of the "diff-side" label, since that parent is the badge's
    // outer box.
    EXPECT_EQ(element("diff-side")->parentWidget()->x() - path_label->geometry().right() - 1, 8);
}

TEST_F(DiffTabsTest, CommitHeaderCutsOnlyTheSubject) {
    auto& view = make_view();
    view.show();
    const std::string long_subject(400, 'w');
    for (const std::string& subject : {std::string("Short subject"), long_subject}) {
        SCOPED_TRACE(subject.size());
        // Both rounds use the same hash, so the first tab must be closed for the second subject to
        // get a tab of its own.
        view.tabs.clear();
        view.apply_commit_diff(repo.path(), {.short_sha = "abc1234", .subject = subject, .author = "Kelto Tester"},
                               std::string());
        frame();
        auto* subject_label = element<ElidedLabel>("commit-diff-subject");
        auto* author = element<QLabel>("commit-diff-author");
        auto* copy = element<Button>("commit-diff-copy-hash");
        // The author follows the subject at the group's gap, whatever room is left after them.
        EXPECT_EQ(author->x() - subject_label->geometry().right() - 1, 8);
        // The author and the copy button keep their natural width for both subjects, so the
        // subject is what gives up room.
        EXPECT_EQ(author->width(), author->sizeHint().width());
        EXPECT_EQ(copy->width(), copy->sizeHint().width());
        EXPECT_EQ(element<QLabel>("commit-diff-hash")->text(), "abc1234");
        const bool cut = subject == long_subject;
        EXPECT_EQ(subject_label->shown_text().endsWith(QChar(0x2026)), cut);
        // A short subject takes just the width it needs; if it stretched to fill the header, the
        // author would be pushed away from the text.
        if (!cut) EXPECT_EQ(subject_label->width(), subject_label->sizeHint().width());
    }
}

}  // namespace
}  // namespace kelto::testing
