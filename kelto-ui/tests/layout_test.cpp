// The frame as drawn: rail highlight, badge, side panel and status bar texts.

#include "kelto-kit/button.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/panel_group.hpp"
#include "kelto-kit/pill_badge.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QLabel>
#include <QTest>

namespace kelto::testing {
namespace {

// The helpers find elements by object name and read what is drawn, so a test can compare the frame
// with the view's fields. After changing a field directly, a test calls notify() and frame()
// before it reads the frame.
class LayoutTest : public ViewTest {
protected:
    // A dynamic property that was never set reads as an invalid QVariant, which toBool() turns
    // into false. A slot never marked therefore counts as inactive.
    bool slot_active(const char* id) { return element<Button>(id)->property("active").toBool(); }
    // The search starts at the button's parent because the badge need not be a child of the
    // button. Callers use the result without a null check, so the badge has to exist even while it
    // is hidden.
    QWidget* badge() { return element<Button>("nav-git")->parentWidget()->findChild<QWidget*>("nav-badge"); }
    // The text an element shows, also when the element is a row holding the text.
    QString text(const char* id) {
        // A QLabel answers for itself. Otherwise the first ElidedLabel below the element is taken,
        // and last the element itself.
        QWidget* found = element(id);
        if (auto* label = qobject_cast<QLabel*>(found)) return label->text();
        for (QWidget* w : found->findChildren<QWidget*>())
            if (auto* elided = dynamic_cast<ElidedLabel*>(w)) return elided->text();
        // With no label at all the result is an empty string, so a wrong element fails the text
        // comparison instead of crashing the test.
        auto* elided = dynamic_cast<ElidedLabel*>(found);
        return elided ? elided->text() : QString();
    }
    // isVisibleTo() tells whether the element would be visible if the view were, so the answer
    // does not depend on the window being on screen.
    bool shown(const char* id, KeltoAppView& view) { return element(id)->isVisibleTo(&view); }
    // The panel index is the position in the splitter: the side panel is the first part of the
    // main split, and the terminal is the second part of the editor split.
    QWidget* side_panel() { return element<PanelGroup>("kelto-main-split")->widget(0); }
    QWidget* terminal_panel() { return element<PanelGroup>("kelto-editor-terminal-split")->widget(1); }
};

TEST_F(LayoutTest, FreshStart) {
    auto& view = make_view();
    frame();
    EXPECT_TRUE(slot_active("nav-explorer"));
    EXPECT_FALSE(slot_active("nav-search"));
    EXPECT_FALSE(slot_active("nav-git"));
    // The badge widget already exists without any change to count; it is merely hidden.
    EXPECT_FALSE(badge()->isVisibleTo(&view));
    EXPECT_EQ(text("kelto-side-title"), "EXPLORER");
    EXPECT_TRUE(side_panel()->isVisibleTo(&view));
    EXPECT_FALSE(terminal_panel()->isVisibleTo(&view));
    EXPECT_FALSE(element("nav-terminal")->property("active").toBool());
    EXPECT_EQ(text("status-workspace"), "No Workspace");
    EXPECT_EQ(text("status-git-btn"), "Git: Ready");
    EXPECT_EQ(text("status-terminal-btn"), "Terminal");
    EXPECT_EQ(text("status-encoding"), "UTF-8");
    EXPECT_FALSE(shown("status-position", view));
    EXPECT_FALSE(shown("status-language", view));
    EXPECT_FALSE(shown("status-message", view));

    // From here on the fields behind the frame are checked, including counters that the drawn
    // texts do not reveal.
    EXPECT_EQ(view.objectName(), "kelto-root");
    EXPECT_EQ(view.overlay, OverlayKind::None);
    EXPECT_FALSE(view.status);
    EXPECT_EQ(view.ai_status, "Ready");
    EXPECT_TRUE(view.diff_unified);
    EXPECT_TRUE(view.repo_filter_dirty);
    EXPECT_EQ(view.next_tab_id, 1u);
    EXPECT_EQ(view.next_terminal_id, 1u);
    EXPECT_EQ(view.status_generation, 0u);
    // The thread count depends on the machine, so the test can only ask that it was filled in.
    EXPECT_GT(view.hardware.cpu_threads, 0u);
}

TEST_F(LayoutTest, CommitLanguageAndStyleStartFromTheSettings) {
    Settings saved;
    saved.commit_language = CommitLanguage::Vietnamese;
    saved.commit_style = CommitStyle::DetailedBullets;
    // The settings must be on disk before the view is made, because the view takes its starting
    // language and style from them. If saving fails, the comparisons would mean nothing, so the
    // test stops.
    ASSERT_TRUE(save_settings(saved));
    auto& view = make_view();
    EXPECT_EQ(view.commit_language, CommitLanguage::Vietnamese);
    EXPECT_EQ(view.commit_style, CommitStyle::DetailedBullets);
}

TEST_F(LayoutTest, SizesAndLimits) {
    auto& view = make_view();
    // A splitter hands out real sizes once it is laid out, so the window is shown and a frame is
    // run before widths are read.
    view.show();
    frame();
    auto* main_split = element<PanelGroup>("kelto-main-split");
    EXPECT_EQ(main_split->sizes().front(), 300);
    EXPECT_EQ(side_panel()->minimumWidth(), 210);
    EXPECT_EQ(side_panel()->maximumWidth(), 540);
    EXPECT_EQ(main_split->widget(1)->minimumWidth(), 320);
    EXPECT_EQ(terminal_panel()->minimumHeight(), 120);
    EXPECT_EQ(terminal_panel()->maximumHeight(), 650);
    // QSplitter reports size 0 for a hidden part, so the terminal has to be open before its
    // starting height of 260 can be read.
    view.on_toggle_terminal();
    frame();
    EXPECT_EQ(element<PanelGroup>("kelto-editor-terminal-split")->sizes().back(), 260);
    EXPECT_EQ(element("kelto-rail")->width(), 48);
    EXPECT_EQ(element("kelto-status-bar")->height(), 26);
}

TEST_F(LayoutTest, RailClicksToggleTheSidePanel) {
    auto& view = make_view();
    // A step holds one click and the state expected after it. The title is checked even while the
    // panel is hidden, where it keeps the name of the last tab.
    struct Step {
        const char* click;
        bool visible;
        SidebarTab tab;
        const char* title;
        const char* highlighted;  // nullptr: no slot highlighted
    };
    // The steps run on one view and build on each other. The explorer is open at first, so its
    // first click hides it and its second brings it back; a click on git then switches tabs
    // without hiding, and a second click on git hides the panel.
    const Step steps[] = {
        {"nav-explorer", false, SidebarTab::Explorer, "EXPLORER", nullptr},  // the shown tab hides the panel
        {"nav-explorer", true, SidebarTab::Explorer, "EXPLORER", "nav-explorer"},
        {"nav-git", true, SidebarTab::SourceControl, "SOURCE CONTROL", "nav-git"},
        {"nav-git", false, SidebarTab::SourceControl, "SOURCE CONTROL", nullptr},
        {"nav-search", true, SidebarTab::Search, "SEARCH", "nav-search"},  // another tab while hidden shows it
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        element<Button>(step.click)->click();
        frame();
        EXPECT_EQ(view.sidebar_visible, step.visible);
        EXPECT_EQ(view.sidebar_tab, step.tab);
        EXPECT_EQ(side_panel()->isVisibleTo(&view), step.visible);
        EXPECT_EQ(text("kelto-side-title"), step.title);
        // All three slots are checked, so an old highlight left on fails too. The null test comes
        // first because a string_view must not be built from nullptr, and string_view compares
        // characters rather than addresses.
        for (const char* id : {"nav-explorer", "nav-search", "nav-git"})
            EXPECT_EQ(slot_active(id), step.highlighted && std::string_view(id) == step.highlighted) << id;
    }
}

TEST_F(LayoutTest, TerminalPanelIsBuiltWhenFirstShownAndKept) {
    auto& view = make_view();
    frame();
    // findChild is called directly because null is the expected answer before the first showing.
    EXPECT_EQ(view.findChild<QWidget*>("term-panel"), nullptr);
    element<Button>("nav-terminal")->click();
    frame();
    QWidget* panel = element("term-panel");
    EXPECT_TRUE(panel->isVisibleTo(&view));
    EXPECT_TRUE(element("term-tab-strip")->isVisibleTo(&view));
    element<Button>("nav-terminal")->click();
    frame();
    EXPECT_FALSE(panel->isVisibleTo(&view));
    // The same address shows that the hidden panel was kept and not built again, so whatever it
    // holds survives being hidden.
    EXPECT_EQ(element("term-panel"), panel);
}

// The parts the first frame does not show are built the first time they are shown, then kept.
TEST_F(LayoutTest, HiddenPartsAreBuiltWhenFirstShownAndKept) {
    using Step = void (*)(KeltoAppView&);
    // Show and hide are plain function pointers, so the lambdas in the table must not capture
    // anything and reach the view through their parameter.
    struct Part {
        const char* id;  // an element of the part
        Step show;
        Step hide;
    };
    // Four of the parts are overlays and share this way of closing.
    const Step close_overlay = [](KeltoAppView& v) { v.on_dismiss_overlay(); };
    // Each row names an element found only once its part is built. The delete prompt is opened and
    // cancelled, never confirmed, so the file it names need not exist.
    const Part parts[] = {
        {"quick-open-count", [](KeltoAppView& v) { v.on_quick_open(); }, close_overlay},
        {"palette-list", [](KeltoAppView& v) { v.on_command_palette(); }, close_overlay},
        {"settings-close", [](KeltoAppView& v) { v.on_open_settings(); }, close_overlay},
        {"term-picker-card",
         [](KeltoAppView& v) {
             // This overlay is opened by setting the field, so notify() has to ask for the redraw.
             v.overlay = OverlayKind::TerminalFolderPicker;
             v.notify();
         },
         close_overlay},
        {"search-status", [](KeltoAppView& v) { v.on_focus_search(); },
         [](KeltoAppView& v) { v.on_nav_tab(SidebarTab::Explorer); }},
        {"fs-prompt-question",
         [](KeltoAppView& v) { v.open_fs_prompt({FsPromptKind::Delete, v.workspace->path / "gone.txt", false}); },
         [](KeltoAppView& v) { v.cancel_fs_prompt(); }},
        {"commit-diff-hash",
         [](KeltoAppView& v) { v.apply_commit_diff(v.workspace->path, CommitInfo{.short_sha = "abc1234"}, std::string()); },
         [](KeltoAppView& v) { v.on_close_tab(); }},
    };
    auto& view = make_view(files.path());
    frame();
    // The parts share one view, and each is hidden again before the next begins. A part that
    // another one built along the way would fail the null check at the top.
    for (const Part& part : parts) {
        SCOPED_TRACE(part.id);
        EXPECT_EQ(view.findChild<QWidget*>(part.id), nullptr);
        part.show(view);
        frame();
        QWidget* built = element(part.id);
        EXPECT_TRUE(built->isVisibleTo(&view));
        part.hide(view);
        frame();
        EXPECT_FALSE(built->isVisibleTo(&view));
        part.show(view);
        frame();
        // The second showing must find the element of the first. A part built anew would have lost
        // its state, and built would point to a deleted widget.
        EXPECT_EQ(element(part.id), built);
        EXPECT_TRUE(built->isVisibleTo(&view));
        part.hide(view);
        frame();
    }
}

// The explorer builds the start card only without a workspace, and the tree only with one.
TEST_F(LayoutTest, ExplorerBuildsTheCardItShows) {
    auto& view = make_view();
    frame();
    QWidget* start_card = element("exp-start-card");
    EXPECT_TRUE(start_card->isVisibleTo(&view));
    EXPECT_EQ(view.findChild<QWidget*>("explorer-tree-scroll"), nullptr);
    // The same view now gets a workspace: the tree is built, while the card already there is
    // hidden and not deleted, so start_card can still be asked.
    view.open_workspace(files.path());
    frame();
    EXPECT_TRUE(element("explorer-tree-scroll")->isVisibleTo(&view));
    EXPECT_FALSE(start_card->isVisibleTo(&view));

    // A second view is needed because the first has already built the card. The references into
    // the first view must not be used after this call.
    destroy_view();
    auto& opened = make_view(files.path());
    frame();
    EXPECT_TRUE(element("explorer-tree-scroll")->isVisibleTo(&opened));
    EXPECT_EQ(opened.findChild<QWidget*>("exp-start-card"), nullptr);
}

TEST_F(LayoutTest, StatusBarButtons) {
    auto& view = make_view();
    QTest::mouseClick(element("status-git-btn"), Qt::LeftButton);
    frame();
    EXPECT_EQ(view.sidebar_tab, SidebarTab::SourceControl);
    EXPECT_TRUE(view.sidebar_visible);
    // The status bar opens the terminal and the rail button then closes it, which shows that both
    // work on the same state and that the rail highlight follows it.
    QTest::mouseClick(element("status-terminal-btn"), Qt::LeftButton);
    frame();
    EXPECT_TRUE(view.terminal_visible);
    EXPECT_TRUE(terminal_panel()->isVisibleTo(&view));
    EXPECT_TRUE(element("nav-terminal")->property("active").toBool());
    element<Button>("nav-terminal")->click();
    frame();
    EXPECT_FALSE(view.terminal_visible);
    // The overlay field is set while the click is handled, so no frame is needed before reading
    // it.
    element<Button>("nav-palette")->click();
    EXPECT_EQ(view.overlay, OverlayKind::CommandPalette);
    element<Button>("nav-settings")->click();
    EXPECT_EQ(view.overlay, OverlayKind::Settings);
}

TEST_F(LayoutTest, BadgeCountsEveryChange) {
    auto& view = make_view();
    // The entries are left at their defaults, since just their number matters for the badge.
    auto changes = [](std::size_t n) { return std::vector<FileChange>(n); };
    struct Case {
        std::vector<std::pair<std::size_t, std::size_t>> repos;  // staged, unstaged
        const char* badge;                                      // nullptr: no badge
    };
    // Staged and unstaged changes are added over the repositories: 3 + 2 + 0 + 1 gives 6. The sum
    // 12000 + 345 is written out in full as 12345, and a sum of zero hides the badge the earlier
    // cases showed.
    const Case cases[] = {
        {{{3, 2}, {0, 1}}, "6"},
        {{{12000, 345}}, "12345"},
        {{{0, 0}, {0, 0}}, nullptr},
    };
    for (const auto& c : cases) {
        // Without this the repositories of the case before would be counted again.
        view.repos.clear();
        for (auto [staged, unstaged] : c.repos)
            view.repos.push_back({.name = "r", .staged = changes(staged), .unstaged = changes(unstaged)});
        view.notify();
        frame();
        EXPECT_EQ(badge()->isVisibleTo(&view), c.badge != nullptr);
        if (c.badge) {
            // The text is read only when a badge is expected, because a hidden badge may hold any
            // text.
            EXPECT_EQ(dynamic_cast<PillBadge*>(badge())->text(), c.badge);
        }
    }
}

TEST_F(LayoutTest, StatusTexts) {
    auto& view = make_view();
    view.repos.push_back({.name = "kelto", .branch = "main"});
    view.new_terminal(files.path());
    view.new_terminal(files.path());
    // The name gives the language shown, and the line ends in the content make the encoding slot
    // read CRLF.
    view.open_file(files.write("Cargo.toml", "[package]\r\nname = \"k\"\r\n"));
    frame();
    EXPECT_EQ(text("status-git-btn"), "kelto: main");
    EXPECT_EQ(text("status-terminal-btn"), "Terminal (2)");
    EXPECT_EQ(text("status-position"), "Ln 1, Col 1");
    EXPECT_EQ(text("status-language"), "TOML");
    EXPECT_EQ(text("status-encoding"), "CRLF");

    view.active_repo = 1;  // past the end after a rescan found fewer repositories
    // The diff becomes the active tab, so the position, language and line end slots stop
    // describing Cargo.toml.
    view.apply_commit_diff(files.path(), CommitInfo{.short_sha = "abc1234"}, std::string());
    // A new view starts in unified mode, so one toggle gives the split mode named below.
    view.toggle_diff_mode();
    view.terminals.clear();
    // Repository index and terminals were changed directly. After the redraw the git text falls
    // back to its neutral form instead of reading past the end, and the terminal text loses its
    // count.
    view.notify();
    frame();
    EXPECT_EQ(text("status-git-btn"), "Git: Ready");
    EXPECT_EQ(text("status-terminal-btn"), "Terminal");
    EXPECT_EQ(text("status-position"), "Diff Split");
    EXPECT_EQ(text("status-language"), "DIFF");
    EXPECT_EQ(text("status-encoding"), "LF");
}

}  // namespace
}  // namespace kelto::testing

namespace kelto::testing {
namespace {

// Handlers that switch the side panel or close an overlay redraw even when the operation they then
// run has nothing to do (no repository to scan, a cancelled picker).
TEST_F(LayoutTest, SwitchingHandlersAlwaysRedraw) {
    for (const char* id : {"refresh_git", "ai_generate_commit"}) {
        // A fresh view for each command keeps the second from starting with the panel the first
        // one opened.
        auto& view = make_view();
        // The hidden panel is drawn first, so finding it visible later can only come from the
        // command.
        view.sidebar_visible = false;
        view.notify();
        frame();
        // The test does not call notify() after the command, so the redraw has to be requested by
        // the handler itself.
        view.run_command(id);
        frame();
        EXPECT_TRUE(side_panel()->isVisibleTo(&view)) << id;
        EXPECT_EQ(text("kelto-side-title"), "SOURCE CONTROL") << id;
        EXPECT_TRUE(slot_active("nav-git")) << id;
    }
}

}  // namespace
}  // namespace kelto::testing
