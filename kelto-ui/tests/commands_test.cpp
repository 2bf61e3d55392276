// The palette's command table: each id's effect, Enter's choice of row, unknown ids.

#include "kelto-config/settings.hpp"
#include "kelto-ui/shell/commands.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include "kelto-kit/text_input.hpp"

#include <QTest>

#include <set>

namespace kelto::testing {
namespace {

using CommandsTest = ViewTest;

// Replaces the input's text the way a user does, so its change event fires.
void type_into(TextInput& input, const QString& text) {
    // Selecting everything and pressing Delete clears the old text first; the new text then goes
    // in one key at a time, so the input passes through every partial text on the way. With an
    // empty string nothing is typed and the input is left blank.
    input.selectAll();
    QTest::keyClick(&input, Qt::Key_Delete);
    QTest::keyClicks(&input, text);
}

TEST(CommandTable, IdsAreUniqueAndTitledByCategory) {
    std::set<std::string_view> ids;
    for (const auto& c : COMMANDS) {
        // insert() returns false in second when the id is already in the set, so a repeated id
        // fails here and is printed.
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        // The category is spelled out again at the start of the title, as in "Git" and "Git:
        // Refresh All Repositories", so moving a row to another category means changing both
        // fields.
        EXPECT_TRUE(c.title.starts_with(std::string(c.category) + ": ")) << c.id;
    }
    // The first row is what Enter runs on a blank query, so its place in the table is behaviour
    // and not just layout.
    EXPECT_EQ(COMMANDS.front().id, "open_folder");
}

TEST(CommandTable, PinsEveryRowInOrder) {
    struct Row {
        std::string_view id, title, shortcut, category;
    };
    // Row order decides which command wins when several titles match: "git" fits refresh_git,
    // git_stage_all and toggle_diff_mode, and the earliest one runs. Adding, moving or renaming a
    // command needs the same edit here.
    const Row expected[] = {
        {"open_folder", "Workspace: Open Folder...", "", "Workspace"},
        {"open_workspace", "Workspace: Open .code-workspace / .sublime-project...", "", "Workspace"},
        {"quick_open", "File: Quick Open", "Ctrl+P", "File"},
        {"save_file", "File: Save Active File", "Ctrl+S", "File"},
        {"close_tab", "View: Close Active Tab", "Ctrl+W", "View"},
        {"toggle_sidebar", "View: Toggle Sidebar", "Ctrl+B", "View"},
        {"toggle_terminal", "Terminal: Toggle Integrated Terminal", "Ctrl+`", "Terminal"},
        {"new_terminal", "Terminal: New Terminal in Active Repo", "Ctrl+Shift+`", "Terminal"},
        {"new_terminal_in_folder", "Terminal: Open Terminal in Folder / Repo...", "", "Terminal"},
        {"toggle_soft_wrap", "Editor: Toggle Soft Wrap", "", "Editor"},
        {"toggle_ignored", "Explorer: Toggle Ignored Folders (node_modules / .next)", "", "Explorer"},
        {"search_workspace", "Search: Find in Workspace", "Ctrl+Shift+F", "Search"},
        {"refresh_git", "Git: Refresh All Repositories", "Ctrl+Shift+G", "Git"},
        {"git_stage_all", "Git: Stage All Changes in Active Repo", "", "Git"},
        {"ai_generate_commit", "AI: Generate Commit Message (GPU / CPU)", "Ctrl+Alt+G", "AI"},
        {"ai_free_vram", "AI: Free GPU VRAM / Unload Model Now", "", "AI"},
        {"toggle_diff_mode", "Git: Toggle Diff View (Unified / Split)", "", "Git"},
        {"open_settings", "Preferences: Open Kelto Settings", "Ctrl+,", "Preferences"},
    };
    // This has to stop the test on a mismatch, because the loop runs to the size of COMMANDS and
    // would read past the end of expected if the table had grown.
    ASSERT_EQ(COMMANDS.size(), std::size(expected));
    for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(COMMANDS[i].id, expected[i].id);
        EXPECT_EQ(COMMANDS[i].title, expected[i].title);
        EXPECT_EQ(COMMANDS[i].shortcut, expected[i].shortcut);
        EXPECT_EQ(COMMANDS[i].category, expected[i].category);
    }
}

TEST(CommandTable, EnterChoosesTheFirstMatchingRow) {
    struct Case {
        std::string_view query;
        const char* id;  // nullptr: nothing runs
    };
    // Blank and all-space queries give the first row. " GIT " shows that outer spaces and case are
    // ignored, and "soft" that a match may start in the middle of a title. "ctrl+p" and
    // "open_settings" find nothing because shortcuts and ids are not searched.
    const Case cases[] = {
        {"", "open_folder"},      {"   ", "open_folder"},  {" GIT ", "refresh_git"},
        {"soft", "toggle_soft_wrap"}, {"preferences", "open_settings"}, {"ctrl+p", nullptr},
        {"open_settings", nullptr},   {"zzz", nullptr},
    };
    for (const auto& c : cases) {
        const auto* row = first_matching_command(c.query);
        EXPECT_EQ(row ? row->id : std::string_view("<none>"), c.id ? c.id : "<none>") << c.query;
    }
}

TEST_F(CommandsTest, EachIdHasItsEffect) {
    const auto folder = files.mkdir("proj");
    struct Case {
        const char* id;
        std::function<void(KeltoAppView&)> check;
    };
    const Case cases[] = {
        {"open_folder", [&](KeltoAppView& v) { ASSERT_TRUE(v.workspace); EXPECT_EQ(v.workspace->name, "proj"); }},
        {"quick_open", [](KeltoAppView& v) { EXPECT_EQ(v.overlay, OverlayKind::QuickOpen); }},
        {"toggle_sidebar", [](KeltoAppView& v) { EXPECT_FALSE(v.sidebar_visible); }},
        {"toggle_terminal", [](KeltoAppView& v) { EXPECT_TRUE(v.terminal_visible); }},
        {"new_terminal_in_folder", [](KeltoAppView& v) { EXPECT_EQ(v.overlay, OverlayKind::TerminalFolderPicker); }},
        {"toggle_ignored", [](KeltoAppView& v) {
             EXPECT_TRUE(v.settings.show_ignored_files);
             // Loading the settings again shows that the toggle was also stored, not just changed
             // in the view's own copy.
             EXPECT_TRUE(load_settings().show_ignored_files);
         }},
        {"search_workspace", [](KeltoAppView& v) {
             EXPECT_EQ(v.sidebar_tab, SidebarTab::Search);
             // The loop below puts "kept" into the search input before the command runs, so this
             // shows that switching to the search tab leaves an earlier query alone.
             EXPECT_EQ(v.search_input->text(), "kept");
         }},
        {"refresh_git", [](KeltoAppView& v) { EXPECT_EQ(v.sidebar_tab, SidebarTab::SourceControl); }},
        {"ai_generate_commit", [](KeltoAppView& v) { EXPECT_EQ(v.sidebar_tab, SidebarTab::SourceControl); }},
        {"open_settings", [](KeltoAppView& v) { EXPECT_EQ(v.overlay, OverlayKind::Settings); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A view is made for each case, so an overlay or a hidden sidebar left by one command
        // cannot satisfy or spoil the check of the next.
        auto& view = make_view();
        view.search_input->set_value("kept");
        // The folder that the picker answers with must be set before run_command, or open_folder
        // would act like a cancelled pick and leave no workspace.
        desktop->next_pick = folder;
        view.run_command(c.id);
        c.check(view);
    }
}

TEST_F(CommandsTest, IdsThatChangeNothing) {
    auto& view = make_view();
    // Unknown ids, and commands with nothing to act on (no tab, no repository).
    for (const char* id : {"Open_Folder", "open_folder ", "palette", "", "close_tab", "save_file", "git_stage_all"}) {
        // Ids are compared exactly: a capital letter or a trailing space is enough to make
        // "open_folder" unknown.
        view.run_command(id);
        EXPECT_EQ(view.overlay, OverlayKind::None) << id;
        EXPECT_TRUE(view.sidebar_visible) << id;
        EXPECT_EQ(view.sidebar_tab, SidebarTab::Explorer) << id;
        EXPECT_FALSE(view.status) << id;
    }
    // An empty title means no picker was asked for, which the view's state alone would not reveal,
    // as a cancelled picker leaves that unchanged too.
    EXPECT_TRUE(desktop->last_title.isEmpty());
}

TEST_F(CommandsTest, PickersAreTitledAndCancellable) {
    auto& view = make_view();
    // No next_pick is set in this test, so both pickers come back without a choice while still
    // recording the title they were given.
    view.run_command("open_folder");
    EXPECT_EQ(desktop->last_title, "Open Project Folder");
    view.run_command("open_workspace");
    EXPECT_EQ(desktop->last_title, "Open Workspace File");
    // The filter is optional and is dereferenced below, so the test must stop here if none was
    // passed.
    ASSERT_TRUE(desktop->last_filter);
    EXPECT_EQ(desktop->last_filter->name, "Workspaces");
    EXPECT_EQ(desktop->last_filter->extensions,
              (std::vector<QString>{"code-workspace", "sublime-project", "kelto-workspace"}));
    // Cancelling is not an error: no workspace is opened and no status message appears.
    EXPECT_FALSE(view.workspace);
    EXPECT_FALSE(view.status);
}

TEST_F(CommandsTest, PaletteEnterClosesTheOverlayAndRuns) {
    auto& view = make_view();
    view.on_command_palette();
    type_into(*view.palette_input, " GIT ");
    // The stored query keeps the typed spaces and case; both are disregarded only when a row is
    // looked up.
    EXPECT_EQ(view.palette_query, " GIT ");
    QTest::keyClick(view.palette_input, Qt::Key_Return);
    EXPECT_EQ(view.overlay, OverlayKind::None);
    EXPECT_EQ(view.sidebar_tab, SidebarTab::SourceControl);

    view.on_command_palette();
    type_into(*view.palette_input, "zzz");
    QTest::keyClick(view.palette_input, Qt::Key_Return);
    // With no matching row Enter does nothing, and the palette stays open so the query can be
    // corrected.
    EXPECT_EQ(view.overlay, OverlayKind::CommandPalette);

    type_into(*view.palette_input, "");  // a blank query runs the first row; its picker is cancelled
    QTest::keyClick(view.palette_input, Qt::Key_Return, Qt::ControlModifier);  // the secondary Enter too
    // The palette closes although the command's picker was cancelled, so closing does not depend
    // on how the command ends.
    EXPECT_EQ(view.overlay, OverlayKind::None);
    EXPECT_EQ(desktop->last_title, "Open Project Folder");
}

}  // namespace
}  // namespace kelto::testing
