// The explorer as the user meets it, by element id: tree rows that expand and open, the context
// menu at the pointer and its invisible backdrop, the prompt card, Escape, and the start card's
// recent workspaces.

#include "kelto-kit/button.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/tests/input_events.hpp"
#include "kelto-kit/tests/paint_counter.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/virtual_list.hpp"
#include "kelto-ui/scm/tests/scm_fixture.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QLabel>
#include <QTest>

namespace kelto::testing {
namespace {

namespace fs = std::filesystem;

// Drives a KeltoAppView window with clicks, right presses and keys, then compares the widgets, the
// view's state and the disk. shown_view() fills the folder, opens it and runs a first frame; a
// test then acts on a tree row or an element id and calls frame() again, so that the widgets have
// caught up with the state before they are read. Row indexes follow what the tree shows at that
// moment: 0 is the root, 1 is dir, and 2 is top.txt as long as dir is collapsed. The last test
// takes a fixture with a repository instead.
class ExplorerUiTest : public ViewTest {
protected:
    // A shown view on a folder holding dir/inner.txt and top.txt.
    KeltoAppView& shown_view() {
        // The folder is filled before the view opens it, so the first listing holds both entries.
        // Files written later stay out of the tree until a refresh, which the toolbar test relies
        // on.
        files.write("dir/inner.txt", "inner");
        files.write("top.txt", "top");
        auto& view = make_view(files.path());
        // isVisible() is false for widgets in a window that was never shown, so shown() can only
        // succeed after this.
        view.show();
        frame();
        return view;
    }
    // Looked up by id on each call and dereferenced at once, so the tree must already be built:
    // call shown_view() first.
    VirtualList& tree() { return *element<VirtualList>("explorer-tree-scroll"); }
    // Row rectangles are in the viewport's coordinates while presses are aimed at the window,
    // hence the mapping. The point holds only for the present layout: after rows above it come or
    // go, ask again.
    QPoint row_point(KeltoAppView& view, int index) {
        return tree().viewport()->mapTo(&view, tree().row_rect(index).center());
    }
    // False both when no element has the id and when the element is there but hidden, so a test
    // need not know which way a card goes away.
    bool shown(const char* id) {
        QWidget* widget = element(id);
        return widget && widget->isVisible();
    }
    // The key tells apart elements that share one id, such as the recent-ws rows 0 and 1.
    // ASSERT_NE leaves only this helper: when the element is not found the failure is recorded and
    // the calling test runs on.
    void click_element(KeltoAppView& view, const char* id, std::optional<int> key = std::nullopt) {
        QWidget* widget = find_element(view, id, key);
        ASSERT_NE(widget, nullptr) << id;
        click_at(view, centre_in_window(*widget));
        frame();
    }
};

TEST_F(ExplorerUiTest, AFolderRowTogglesAndAFileRowOpensATab) {
    auto& view = shown_view();
    ASSERT_EQ(tree().row_count(), 3);  // the root, dir, top.txt
    EXPECT_EQ(tree().row_id(), "tree-row");

    click_at(view, row_point(view, 1));
    frame();
    EXPECT_TRUE(view.expanded_dirs.contains(files / "dir"));
    // Expanding dir puts inner.txt at index 2, so 3 rows become 4 and top.txt moves down to index
    // 3.
    EXPECT_EQ(tree().row_count(), 4);

    click_at(view, row_point(view, 2));  // inner.txt
    frame();
    ASSERT_EQ(view.tabs.size(), 1u);
    EXPECT_EQ(tab_title(view.tabs[0]), "inner.txt");

    click_at(view, row_point(view, 0));  // the workspace folder collapses like any folder
    frame();
    // dir, inner.txt and top.txt all lie below the root, so of 4 rows only the root's own is left.
    EXPECT_EQ(tree().row_count(), 1);
}

// A zero on the tree's counter proves something only if a paint pass has taken place, so the
// toolbar is made to paint as a witness.
TEST_F(ExplorerUiTest, AFrameThatLeavesTheTreeAloneDoesNotRepaintIt) {
    auto& view = shown_view();
    auto* tree_paints = new PaintCounter(*tree().viewport());
    QWidget& toolbar = *element("exp-toolbar");
    auto* toolbar_paints = new PaintCounter(toolbar);
    // The window paints all that waits in one pass: once the toolbar has painted, so has the tree
    // if it was due.
    const auto paint_pending = [&] {
        // Counting from zero makes the wait end on a paint delivered from here on, not on an
        // earlier one.
        toolbar_paints->paints = 0;
        toolbar.update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar_paints->paints > 0; }));
    };
    paint_pending();  // the first frame's
    // What the first frame painted is not under test; from here on the count belongs to the
    // notify() below.
    tree_paints->paints = 0;

    view.notify();  // a frame for some other change: the rows and their marks stay as they were
    frame();
    paint_pending();
    EXPECT_EQ(tree_paints->paints, 0);

    // The counter-check: new rows do repaint the tree, so the zero above does not come from a
    // counter that never counts.
    view.toggle_dir_expanded(files / "dir");
    frame();
    EXPECT_EQ(tree().row_count(), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree_paints->paints > 0; }));
}

TEST_F(ExplorerUiTest, ARightPressOpensTheMenuAtThePointerAndHighlightsTheRow) {
    auto& view = shown_view();
    const QPoint at = row_point(view, 1);
    press_at(view, at, Qt::RightButton);
    frame();
    // Fatal, because the next line dereferences the optional. std::get would throw if the press
    // had opened a RepoMenu instead.
    ASSERT_TRUE(view.context_menu);
    const auto& menu = std::get<EntryMenu>(*view.context_menu);
    EXPECT_EQ(menu.path, files / "dir");
    EXPECT_TRUE(menu.is_dir);
    EXPECT_FALSE(view.expanded_dirs.contains(files / "dir"));  // the press neither toggles nor opens
    ASSERT_TRUE(shown("kelto-ctx-card"));
    // The card's top left corner lands on the pressed point itself; near the window's edge it is
    // moved, as the card test further down works out.
    EXPECT_EQ(element("kelto-ctx-card")->mapTo(&view, QPoint(0, 0)), at);
    EXPECT_TRUE(tree().row(1).background.has_value());
    EXPECT_FALSE(tree().row(2).background.has_value());
    EXPECT_TRUE(find_element(view, "ctx-rename") && find_element(view, "ctx-delete"));

    press_at(view, row_point(view, 0), Qt::RightButton);  // the root's menu replaces it
    frame();
    EXPECT_TRUE(std::get<EntryMenu>(*view.context_menu).is_root);
    // The root's menu has no rename row at all: the lookup gives null, not a hidden widget.
    EXPECT_EQ(find_element(view, "ctx-rename"), nullptr);
}

TEST_F(ExplorerUiTest, TheRootBadgeCountsRepositoryChangesAndARepositoryMenuHighlightsNoRow) {
    auto& view = shown_view();
    // The repositories are set by hand below, so no scan may still be running that could replace
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.git_busy() == 0; }));  // the opening scan is over
    RepoStatus changed{.path = files.path()};
    changed.staged = {{"a", ChangeKind::Modified}, {"b", ChangeKind::Added}};
    changed.unstaged = {{"c", ChangeKind::Untracked}};
    // The second repository has no changes and adds nothing to the root's badge: 2 staged and 1
    // unstaged from the first make the "3".
    view.repos = {changed, RepoStatus{.path = files / "dir"}};
    view.open_repo_context_menu(files / "dir", QPoint(40, 40));
    frame();
    const ListRow root = tree().row(0);
    const auto& root_cells = root.lines.at(0);
    // The badge is the fifth and last cell of the root's line; dir's line ends after three cells
    // although dir is a repository here.
    ASSERT_EQ(root_cells.size(), 5u);
    EXPECT_EQ(std::get<RowText>(root_cells[4]).text, "3");
    EXPECT_EQ(tree().row(1).lines.at(0).size(), 3u);  // no badge below the roots
    // The menu's repository, dir, is also a row of the tree, and still it gets no highlight as it
    // would from an entry menu.
    for (int i = 0; i < tree().row_count(); ++i) EXPECT_FALSE(tree().row(i).background) << i;
}

TEST_F(ExplorerUiTest, TheMenuCardStaysInsideTheWindowAsItChangesSize) {
    auto& view = shown_view();
    view.open_entry_context_menu(files / "top.txt", false, false, QPoint(1300, 800));
    frame();
    // Looks the card up anew each time, so the position is always that of the latest frame.
    auto card_at = [&] { return element("kelto-ctx-card")->mapTo(&view, QPoint(0, 0)); };
    // The card is 240 by 315 and keeps 8 pixels from the edge. In a window of 1360 by 860 that
    // allows at most (1112, 537), so the press at (1300, 800) is pulled back on both axes.
    EXPECT_EQ(card_at(), QPoint(1360 - 240 - 8, 860 - 315 - 8));
    view.resize(900, 700);
    frame();
    // The menu was not opened again: the frame after the resize places it anew, at 900 - 240 - 8 =
    // 652 and 700 - 315 - 8 = 377.
    EXPECT_EQ(card_at(), QPoint(652, 377));
    // The press position keeps its fractions; the card goes to the nearest whole pixel.
    view.open_entry_context_menu(files / "top.txt", false, false, QPointF(100.25, 120.75));
    frame();
    // Quarters are exact in binary floating point, so comparing for equality holds. The card then
    // rounds 100.25 down to 100 and 120.75 up to 121.
    EXPECT_EQ(std::get<EntryMenu>(*view.context_menu).position, (MenuPoint{100.25f, 120.75f}));
    EXPECT_EQ(card_at(), QPoint(100, 121));
}

TEST_F(ExplorerUiTest, AFolderThatCannotBeReadStaysEmptyAndSaysWhyOnce) {
    auto& view = shown_view();
    ASSERT_EQ(tree().row_count(), 3);  // the root's listing is read and cached with dir in it
    fs::remove_all(files / "dir");     // gone before it is expanded: its listing fails
    click_at(view, row_point(view, 1));
    frame();
    EXPECT_TRUE(view.expanded_dirs.contains(files / "dir"));
    EXPECT_EQ(tree().row_count(), 3);  // expanded, with nothing below it
    ASSERT_TRUE(view.status);
    EXPECT_TRUE(view.status->status_is_error);
    EXPECT_TRUE(view.status->text.starts_with("Cannot list folder: failed to read directory ")) << view.status->text;
    EXPECT_NE(view.status->text.find("dir"), std::string::npos);
    // The same message told again would leave the text equal, so the generation is compared: it
    // shows whether a status was set anew.
    const auto generation = view.status_generation;
    view.notify();
    frame();
    EXPECT_EQ(view.status_generation, generation);  // told once, not on every frame
}

TEST_F(ExplorerUiTest, TheMenuBackdropClosesTheMenuAndLetsThePressThrough) {
    auto& view = shown_view();
    press_at(view, row_point(view, 2), Qt::RightButton);
    frame();
    QWidget* card = element("kelto-ctx-card");
    click_at(view, card->mapTo(&view, QPoint(2, 2)));  // the card's padding keeps it open
    frame();
    EXPECT_TRUE(view.context_menu);

    click_at(view, row_point(view, 1));  // a left click beside the card closes it and reaches the row
    frame();
    EXPECT_FALSE(view.context_menu);
    EXPECT_FALSE(shown("kelto-ctx-backdrop"));
    EXPECT_TRUE(view.expanded_dirs.contains(files / "dir"));

    // dir is expanded by now, so row 2 is inner.txt; which row opens the menu does not matter
    // here.
    press_at(view, row_point(view, 2), Qt::RightButton);
    frame();
    press_at(view, element("kelto-ctx-card")->mapTo(&view, QPoint(2, 2)), Qt::RightButton);  // right on the card
    frame();
    // The same padding that kept the menu open under a left click closes it under a right press,
    // and no new menu opens in its place.
    EXPECT_FALSE(view.context_menu);
}

TEST_F(ExplorerUiTest, CopyRowsFillTheClipboardAndCloseTheMenu) {
    auto& view = shown_view();
    press_at(view, row_point(view, 2), Qt::RightButton);  // top.txt
    frame();
    click_element(view, "ctx-copy-rel");
    EXPECT_EQ(desktop->clipboard, "top.txt");
    EXPECT_EQ(view.status->text, "Copied relative path");
    EXPECT_FALSE(view.context_menu);
    EXPECT_FALSE(shown("kelto-ctx-backdrop"));

    press_at(view, row_point(view, 2), Qt::RightButton);
    frame();
    click_element(view, "ctx-copy-path");
    EXPECT_EQ(desktop->clipboard, QString::fromStdString((files / "top.txt").string()));
    EXPECT_EQ(view.status->text, "Copied path");

    // Opened by call with a path and a position; the copy row must give back that very path.
    view.open_repo_context_menu(files.path(), QPoint(40, 40));
    frame();
    click_element(view, "ctx-git-copy");
    EXPECT_EQ(desktop->clipboard, QString::fromStdString(files.path().string()));
    EXPECT_EQ(view.status->text, "Copied repository path");

    view.open_repo_context_menu(files.path(), QPoint(40, 40));
    frame();
    click_element(view, "ctx-git-term");  // drawn, acting once the terminal is there; it closes the menu
    EXPECT_FALSE(view.context_menu);
}

TEST_F(ExplorerUiTest, ThePromptCardCreatesRenamesAndDeletesThroughItsButtons) {
    auto& view = shown_view();
    press_at(view, row_point(view, 2), Qt::RightButton);  // top.txt: its folder is the root
    frame();
    click_element(view, "ctx-new-file");
    ASSERT_TRUE(shown("kelto-fs-prompt-card"));
    EXPECT_EQ(element<QLabel>("fs-prompt-title")->text(), "NEW FILE");
    // For a file in the root, the location line shows the workspace's name instead of a path.
    EXPECT_EQ(element<ElidedLabel>("fs-prompt-location")->text(),
              QString::fromStdString("In: " + view.workspace->name));
    EXPECT_EQ(element<Button>("fs-prompt-submit")->label(), "Create File");
    QTest::keyClicks(view.fs_prompt_input, "made.txt");
    click_element(view, "fs-prompt-submit");
    EXPECT_TRUE(fs::exists(files / "made.txt"));
    EXPECT_FALSE(shown("kelto-fs-prompt-backdrop"));

    // made.txt has joined the root, but dir is listed ahead of both files and keeps index 1.
    press_at(view, row_point(view, 1), Qt::RightButton);  // dir
    frame();
    click_element(view, "ctx-delete");
    EXPECT_EQ(element<QLabel>("fs-prompt-title")->text(), "DELETE FOLDER");
    EXPECT_EQ(element<QLabel>("fs-prompt-question")->text(), "Permanently delete 'dir' and all its contents?");
    // A delete prompt asks a question and takes no name, so the input is hidden.
    EXPECT_FALSE(view.fs_prompt_input->isVisible());
    click_element(view, "fs-delete-cancel");
    EXPECT_FALSE(view.fs_prompt);
    EXPECT_TRUE(fs::exists(files / "dir"));

    press_at(view, row_point(view, 1), Qt::RightButton);
    frame();
    click_element(view, "ctx-rename");
    EXPECT_EQ(element<QLabel>("fs-prompt-title")->text(), "RENAME FOLDER");
    EXPECT_EQ(view.fs_prompt_input->value(), "dir");
    // Replaces the whole prefilled name, where typed keys would depend on the caret and the
    // selection.
    view.fs_prompt_input->set_value("renamed");
    click_element(view, "fs-rename-submit");
    EXPECT_TRUE(fs::is_directory(files / "renamed"));

    press_at(view, row_point(view, 1), Qt::RightButton);
    frame();
    click_element(view, "ctx-new-folder");
    click_at(view, QPoint(5, view.height() - 40));  // the dimmed backdrop cancels
    frame();
    EXPECT_FALSE(view.fs_prompt);
}

TEST_F(ExplorerUiTest, EscapeClosesTheMenuThenThePrompt) {
    auto& view = shown_view();
    // Escape works through the key bindings, which shown_view() does not register.
    register_key_bindings(view);
    view.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    press_at(view, row_point(view, 1), Qt::RightButton);
    frame();
    click_element(view, "ctx-new-file");
    EXPECT_EQ(QApplication::focusWidget(), view.fs_prompt_input);
    press_at(view, row_point(view, 2), Qt::RightButton);  // over the prompt's backdrop: the row lies beneath
    frame();
    view.open_entry_context_menu(files / "top.txt", false, false, QPoint(30, 30));
    frame();
    // Both cards must be up for the order of closing to mean anything. It also shows that the
    // right press on the prompt's backdrop did not cancel the prompt, as a left click there would.
    ASSERT_TRUE(shown("kelto-ctx-card") && shown("kelto-fs-prompt-card"));

    // The prompt's input holds the keyboard for both Escapes, and still the first one takes only
    // the menu.
    view.fs_prompt_input->setFocus();
    QTest::keyClick(view.fs_prompt_input, Qt::Key_Escape);
    frame();
    EXPECT_FALSE(shown("kelto-ctx-backdrop"));
    EXPECT_TRUE(shown("kelto-fs-prompt-card"));
    QTest::keyClick(view.fs_prompt_input, Qt::Key_Escape);
    frame();
    EXPECT_FALSE(shown("kelto-fs-prompt-backdrop"));
}

TEST_F(ExplorerUiTest, TheToolbarRefreshesAndShowsIgnoredFolders) {
    auto& view = shown_view();
    files.mkdir("node_modules");
    files.write("late.txt", "");
    // The tree still shows its earlier listing. After the refresh late.txt makes 4 rows, not 5,
    // because node_modules stays hidden until the toggle.
    EXPECT_EQ(tree().row_count(), 3);
    click_element(view, "exp-refresh");
    EXPECT_EQ(tree().row_count(), 4);
    // Kept across the click on purpose: the same button changes its icon and tooltip, which name
    // what the next click will do.
    auto* toggle = element<Button>("exp-toggle-ignored");
    EXPECT_EQ(toggle->icon_path(), "icons/eye-off.svg");
    EXPECT_EQ(toggle->toolTip(), "Show ignored folders");
    click_element(view, "exp-toggle-ignored");
    EXPECT_EQ(tree().row_count(), 5);
    EXPECT_EQ(toggle->icon_path(), "icons/eye.svg");
    EXPECT_EQ(toggle->toolTip(), "Hide node_modules / .next / target");
    EXPECT_EQ(element<QLabel>("exp-root-count")->text(), "1 root(s)");
}

TEST_F(ExplorerUiTest, TheStartCardListsRecentWorkspacesThatOpenOnAClick) {
    const fs::path app = files.mkdir("app");
    auto& view = make_view();
    view.show();
    frame();
    EXPECT_TRUE(shown("exp-open-folder") && shown("exp-open-ws"));
    // The line has no id to look up, so it is found by its text, and only a visible label counts.
    bool says_none = false;
    for (auto* label : view.findChildren<QLabel*>())
        says_none |= label->isVisible() && label->text() == "No recent workspaces yet.";
    EXPECT_TRUE(says_none);

    view.session.recent_workspaces = {files / "gone", app};
    view.notify();
    frame();
    click_element(view, "recent-ws", 0);  // a workspace that no longer exists stays listed
    // The second click on key 0 proves that the entry stayed. Had the failed opening removed it,
    // app would have moved up to key 0, and this click would have opened it.
    click_element(view, "recent-ws", 0);
    ASSERT_TRUE(view.status);
    EXPECT_TRUE(view.status->status_is_error);
    EXPECT_FALSE(view.workspace);
    EXPECT_TRUE(shown("exp-open-folder"));

    click_element(view, "recent-ws", 1);
    ASSERT_TRUE(view.workspace);
    EXPECT_EQ(view.workspace->path, app);
    EXPECT_TRUE(shown("explorer-tree-scroll"));
}

// ScmTest supplies add_repo() and a workspace view with a repository item to press.
class RepoMenuTest : public ScmTest {};

TEST_F(RepoMenuTest, ARightPressOnARepositoryItemOpensItsMenu) {
    add_repo("one");
    auto& view = open_workspace_view();
    view.show();
    frame();
    QWidget* item = find_element(view, "git-repo-item", 0);
    ASSERT_NE(item, nullptr);
    const QPoint at = centre_in_window(*item);
    press_at(view, at, Qt::RightButton);
    frame();
    ASSERT_TRUE(view.context_menu);
    const auto& menu = std::get<RepoMenu>(*view.context_menu);
    EXPECT_EQ(menu.repo, view.repos[0].path);
    // The menu keeps the press point as floats, so the whole pixels of the press are converted
    // before comparing.
    EXPECT_EQ(menu.position, (MenuPoint{static_cast<float>(at.x()), static_cast<float>(at.y())}));
    EXPECT_TRUE(find_element(view, "ctx-git-copy") && find_element(view, "ctx-git-copy")->isVisible());
}

}  // namespace
}  // namespace kelto::testing
