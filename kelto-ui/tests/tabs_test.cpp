// Editor tabs as the user meets them: opening (and re-activating by path), the strip's entries
// and unsaved dot, closing, saving with the file's line endings, soft wrap, the status bar.

#include "kelto-kit/button.hpp"
#include "kelto-editor/code_editor.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <fmt/format.h>

#include <cmath>

namespace kelto::testing {
namespace {

// The helpers read the view from two sides: editor() and titles() look at the tab model in
// view.tabs, while entry(), dot_shown() and welcome_shown() look at the widgets. Handlers only ask
// for a render, so the widgets catch up with the model when frame() delivers the posted events. A
// test that acts and then looks at the strip therefore needs a frame() in between.
class TabsTest : public ViewTest {
protected:
    // The index is not checked and must be below tabs.size(). A tab that holds something other
    // than an EditorTab makes std::get throw.
    CodeEditor& editor(KeltoAppView& view, std::size_t index) { return *std::get<EditorTab>(view.tabs[index]).editor; }
    // entry_active() and dot_shown() dereference the result without a check, so the index must
    // belong to an entry that the strip has already rendered.
    QWidget* entry(std::size_t index) { return find_element(*visible_root(), "editor-tab", static_cast<int>(index)); }
    bool entry_active(std::size_t index) { return entry(index)->property("active").toBool(); }
    bool dot_shown(std::size_t index) {
        auto* dot = entry(index)->findChild<QWidget*>("tab-dirty");
        // isVisibleTo asks whether the dot would show if the entry did. Plain isVisible would be
        // false in the many tests that never show the window. A dot that does not exist counts as
        // not shown.
        return dot && dot->isVisibleTo(entry(index));
    }
    QString label(const char* id) { return element<QLabel>(id)->text(); }
    bool welcome_shown() {
        auto* welcome = element("welcome-screen");
        return welcome->isVisibleTo(visible_root());
    }
    std::vector<std::string> titles(const KeltoAppView& view) {
        std::vector<std::string> out;
        for (const auto& tab : view.tabs) out.push_back(tab_title(tab));
        return out;
    }
    QWidget* visible_root() { return element("kelto-root"); }
};

TEST_F(TabsTest, ReopeningAnEqualPathActivatesTheOpenTab) {
    auto& view = make_view();
    const auto main_rs = files.write("src/main.rs", "fn main() {}\n");
    files.write("src/lib.rs", "pub fn f() {}\n");
    view.open_file(main_rs);
    view.open_file(files / "src/lib.rs");
    QTest::keyClicks(&editor(view, 0), "x");  // an unsaved edit must survive re-activation
    ASSERT_TRUE(std::get<EditorTab>(view.tabs[0]).dirty);

    // Each spelling differs from the stored path as a string, by a doubled separator, a dot
    // component or a trailing slash, but names the same file. A plain string comparison in
    // open_file would add a third tab.
    for (const std::string spelling : {"src//main.rs", "src/./main.rs", "src/main.rs/"}) {
        SCOPED_TRACE(spelling);
        // Points at the other tab, so that the 0 expected below can only come from open_file.
        view.active_tab = 1;
        view.open_file(files.path().string() + "/" + spelling);
        EXPECT_EQ(view.tabs.size(), 2u);
        EXPECT_EQ(view.active_tab, 0u);
        // The two opens above took ids 1 and 2, so 3 is still the next one: re-activating a tab
        // uses up no id.
        EXPECT_EQ(view.next_tab_id, 3u);
        EXPECT_EQ(std::get<EditorTab>(view.tabs[0]).path, main_rs);  // the first spelling stays
        // The text on disk has no x, so this also shows that the file was not read again into the
        // open editor.
        EXPECT_EQ(editor(view, 0).text(), "xfn main() {}\n");
        EXPECT_TRUE(std::get<EditorTab>(view.tabs[0]).dirty);
    }
}

TEST_F(TabsTest, OpeningGivesTheEditorTheFocus) {
    auto& view = make_view();
    view.show();
    view.activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below mean nothing before this wait succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.open_file(files.write("a.txt", "a\nb\n"));
    view.open_file(files.write("b.txt", "b"));
    frame();
    EXPECT_EQ(QApplication::focusWidget(), &editor(view, 1));
    view.open_file(files / "a.txt", 2);
    frame();
    EXPECT_EQ(QApplication::focusWidget(), &editor(view, 0));
    EXPECT_EQ(editor(view, 0).caret_position(), (CaretPosition{1, 0}));
}

TEST_F(TabsTest, LineGivenOnOpenPlacesTheCaret) {
    auto& view = make_view();
    const auto path = files.write("notes.md", "one\ntwo\nthree\nfour");
    struct Case {
        std::optional<std::size_t> line;
        CaretPosition caret;
    };
    const Case cases[] = {{0, {0, 0}}, {1, {0, 0}}, {3, {2, 0}}, {40, {3, 4}}};
    for (const auto& c : cases) {
        // The first round opens the tab and the later ones find it open, so the caret has to move
        // in an existing editor as well.
        view.open_file(path, c.line);
        EXPECT_EQ(editor(view, 0).caret_position(), c.caret) << *c.line;
    }
    view.open_file(path);  // without a line the caret stays
    EXPECT_EQ(editor(view, 0).caret_position(), (CaretPosition{3, 4}));
    EXPECT_EQ(view.tabs.size(), 1u);

    // A line far down is scrolled into view, in a new tab as in an open one.
    std::string long_text;
    for (int i = 1; i <= 2000; ++i) long_text += fmt::format("line {}\n", i);
    const auto long_path = files.write("long.txt", long_text);
    view.show();
    // 1500 opens the file as the second tab, and 300 then finds it open and has to scroll back up.
    for (const std::size_t line : {1500, 300}) {
        view.open_file(long_path, line);
        frame();
        const auto& shown = editor(view, 1);
        const auto* bar = shown.verticalScrollBar();
        EXPECT_EQ(shown.caret_position().line, line - 1);
        // The scroll bar's value is read as the first line shown and its page step as the number
        // of lines that fit, so the two checks together say that the caret's line lies inside the
        // viewport.
        EXPECT_LE(bar->value(), static_cast<int>(line - 1)) << line;
        EXPECT_LT(static_cast<int>(line - 1), bar->value() + bar->pageStep()) << line;
    }
}

TEST_F(TabsTest, FailedOpenShowsTheOutermostErrorAndChangesNothing) {
    auto& view = make_view();
    view.open_file(files.write("ok.txt", "text"));
    std::string binary(100, 'a');
    // One zero byte among 99 letters is enough for the file to be refused as binary.
    binary[10] = '\0';
    const auto bin = files.write("image.bin", binary);
    struct Case {
        std::filesystem::path path;
        std::string message;
    };
    const Case cases[] = {
        {bin, fmt::format("Cannot open file: file {} appears to be binary", bin.string())},
        {files / "missing.rs", fmt::format("Cannot open file: failed to stat {}", (files / "missing.rs").string())},
    };
    for (const auto& c : cases) {
        // Clearing the active tab makes a stray activation visible: if the failed open selected
        // the remaining tab, the last check of this round would see an index.
        view.active_tab.reset();
        view.open_file(c.path);
        frame();
        ASSERT_TRUE(view.status);
        EXPECT_EQ(view.status->text, c.message);
        EXPECT_TRUE(view.status->status_is_error);
        EXPECT_EQ(view.tabs.size(), 1u);
        // The one successful open took id 1, and neither failure may use up another.
        EXPECT_EQ(view.next_tab_id, 2u);
        EXPECT_FALSE(view.active_tab);
    }
}

TEST_F(TabsTest, ClosingKeepsTheActiveIndexSound) {
    auto& view = make_view();
    for (const char* name : {"A", "B", "C"}) files.write(name, name);
    struct Case {
        std::optional<std::size_t> active_before;
        std::size_t closed;
        std::vector<std::string> after;
        std::optional<std::size_t> active_after;
    };
    // Closing below the active tab shifts its index down with it: with B active at 1, closing A
    // leaves B active at 0. Closing the active tab keeps the index, so C takes over at 1, unless
    // it was the last one: closing C at 2 moves the index to 1. Closing above the active tab
    // changes nothing, and with no active tab none becomes active.
    const Case cases[] = {
        {1, 0, {"B", "C"}, 0},       {1, 1, {"A", "C"}, 1}, {1, 2, {"A", "B"}, 1},
        {2, 2, {"A", "B"}, 1},       {0, 2, {"A", "B"}, 0}, {std::nullopt, 1, {"A", "C"}, std::nullopt},
        {1, 3, {"A", "B", "C"}, 1},  // past the end: nothing happens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed);
        while (!view.tabs.empty()) view.close_tab(0);
        // The loop above has just closed the last tab, on the first round too, where there was
        // none to close. An index left behind here would point into an empty list.
        EXPECT_FALSE(view.active_tab);
        for (const char* name : {"A", "B", "C"}) view.open_file(files / name);
        view.active_tab = c.active_before;
        view.close_tab(c.closed);
        frame();
        EXPECT_EQ(titles(view), c.after);
        EXPECT_EQ(view.active_tab, c.active_after);
        EXPECT_EQ(element("kelto-tab-strip")->findChildren<QWidget*>("editor-tab").size(), c.after.size());
        // An empty optional equals no index, so in the case without an active tab every entry is
        // expected to be inactive.
        for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(entry_active(i), c.active_after == i) << i;
    }
}

TEST_F(TabsTest, StripClicksActivateAndClose) {
    auto& view = make_view();
    for (const char* name : {"a.rs", "b.rs"}) view.open_file(files.write(name, "fn f() {}\n"));
    frame();
    QTest::mouseClick(entry(0), Qt::LeftButton);
    frame();
    EXPECT_EQ(view.active_tab, 0u);
    // Takes the first close button, which belongs to a.rs. b.rs then moves down to index 0.
    find_element_as<Button>(*element("kelto-root"), "tab-close", 0)->click();
    frame();
    EXPECT_EQ(titles(view), std::vector<std::string>{"b.rs"});
    EXPECT_EQ(view.active_tab, 0u);  // the close did not also click the entry under it
    // Takes no index and closes the active tab, here the last one left, which brings back the
    // welcome screen.
    view.on_close_tab();
    frame();
    EXPECT_TRUE(view.tabs.empty());
    EXPECT_TRUE(welcome_shown());
}

TEST_F(TabsTest, TheStripKeepsTheActiveTabInView) {
    auto& view = make_view();
    view.show();
    for (int i = 0; i < 30; ++i) view.open_file(files.write(fmt::format("a_rather_long_file_name_{}.rs", i), ""));
    frame();
    auto* strip = element("kelto-tab-strip");
    // Maps the entry into the strip's coordinates and asks for the whole rectangle, so an entry
    // cut off at either edge does not count as in view.
    const auto in_view = [&](std::size_t index) {
        const QRect shown(entry(index)->mapTo(strip, QPoint(0, 0)), entry(index)->size());
        return strip->rect().contains(shown);
    };
    // Guards the test itself: if all thirty entries fitted, the checks below would pass without
    // any scrolling.
    ASSERT_FALSE(in_view(0) && in_view(29));  // the strip is too narrow for all of them
    // The jumps go to both ends and into the middle, from the left and from the right, so
    // scrolling is needed in both directions.
    for (const std::size_t active : {29u, 0u, 16u, 29u, 5u}) {
        SCOPED_TRACE(active);
        view.on_tab_click(active);
        frame();
        EXPECT_TRUE(in_view(active));
    }
    view.resize(700, 860);  // a narrower window keeps it in view too
    frame();
    EXPECT_TRUE(in_view(5));
    // Closes from the end so that 28 still names the same tab after the first close. 28 tabs
    // remain, and 27 is the new last one, where the strip's content has just become shorter.
    view.close_tab(29);
    view.close_tab(28);
    view.on_tab_click(27);
    frame();
    EXPECT_TRUE(in_view(27));
}

// The window as the user meets it: the side panel open beside the strip and the file names of a
// small project. Each check is made on the frame that opens or switches, and again once the
// entries have been laid out for their titles, as the next paint shows them.
TEST_F(TabsTest, TheOpenedTabIsWhollyInViewInTheWindow) {
    const std::vector<std::string> names = {"main", "config", "routes", "handlers", "database", "migrations",
                                            "auth", "logging", "app", "router", "store"};
    for (const auto& name : names) files.write("src/" + name + ".rs", fmt::format("pub fn {}() {{}}\n", name));
    auto& view = make_view(files.path());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(view.sidebar_visible);
    auto* strip = element("kelto-tab-strip");
    const auto expect_active_in_view = [&] {
        // The strip is cut to the window before the comparison, because a strip wider than the
        // space it has would contain entries that lie beyond the window's edge.
        const QRect visible = QRect(strip->mapTo(&view, QPoint(0, 0)), strip->size()).intersected(view.rect());
        const QWidget* active = entry(*view.active_tab);
        const QRect shown(active->mapTo(&view, QPoint(0, 0)), active->size());
        EXPECT_TRUE(visible.contains(shown)) << "entry " << *view.active_tab << " at " << shown.x() << ".."
                                             << shown.right() << ", visible " << visible.x() << ".." << visible.right();
    };
    // Checks twice because an entry's width can still change once its title has been laid out: a
    // scroll position worked out from the earlier width may be right on the first frame and wrong
    // on a later one.
    const auto expect_in_view_now_and_laid_out = [&] {
        frame();
        expect_active_in_view();
        // Each pass of the event queue carries a layout request one widget up: entry, row, strip.
        for (int pass = 0; pass < 3; ++pass) frame();
        expect_active_in_view();
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        if (i == 9) view.on_nav_tab(SidebarTab::SourceControl);  // the last two beside source control
        view.open_file(files / "src" / (names[i] + ".rs"));
        expect_in_view_now_and_laid_out();
    }
    // Shrinks the window from the 1360 pixels the fixture gives it and then restores that width,
    // with the last opened tab active throughout.
    for (const QSize size : {QSize(1100, 860), QSize(1360, 860)}) {
        SCOPED_TRACE(size.width());
        view.resize(size);
        expect_in_view_now_and_laid_out();
    }
    // Switching panels may change the room left for the strip without any change of tab, so the
    // active entry has to be brought into view again.
    for (const SidebarTab panel : {SidebarTab::Explorer, SidebarTab::Search, SidebarTab::SourceControl}) {
        SCOPED_TRACE(static_cast<int>(panel));
        view.on_nav_tab(panel);
        expect_in_view_now_and_laid_out();
    }
    view.on_tab_click(7);
    expect_in_view_now_and_laid_out();
}

TEST_F(TabsTest, WelcomeShowsWhenNoTabIsActive) {
    auto& view = make_view();
    frame();
    EXPECT_TRUE(welcome_shown());
    EXPECT_EQ(label("welcome-title"), "Kelto");
    view.open_file(files.write("a.txt", "a"));
    frame();
    EXPECT_FALSE(welcome_shown());
    view.on_tab_click(5);  // a stored index past the end shows the welcome screen, no entry active
    frame();
    EXPECT_TRUE(welcome_shown());
    EXPECT_FALSE(entry_active(0));

    // Answers the folder picker with a real folder. The fake records the title of the picker it
    // was asked for, which is how the two buttons are told apart.
    desktop->next_pick = files.path();
    element<Button>("welcome-open-folder")->click();
    EXPECT_EQ(desktop->last_title, "Open Project Folder");
    element<Button>("welcome-open-ws")->click();
    EXPECT_EQ(desktop->last_title, "Open Workspace File");
}

TEST_F(TabsTest, UnsavedDotFollowsEditsAndSaves) {
    auto& view = make_view();
    const auto path = files.write("win.txt", "one\r\ntwo\r\n");
    view.open_file(path);
    frame();
    EXPECT_FALSE(dot_shown(0));  // loading the text is no edit

    QTest::keyClicks(&editor(view, 0), "z");
    QTest::keyClick(&editor(view, 0), Qt::Key_Backspace);  // back to the saved text, still unsaved
    frame();
    EXPECT_TRUE(dot_shown(0));

    // Moves to the end of the first line, so the typed mark lands before its line ending and the
    // saved file shows "one!" followed by an untouched CRLF.
    QTest::keyClick(&editor(view, 0), Qt::Key_End);
    QTest::keyClicks(&editor(view, 0), "!");
    view.run_command("save_file");
    frame();
    EXPECT_FALSE(dot_shown(0));
    EXPECT_EQ(read_all(path), "one!\r\ntwo\r\n");  // the file keeps its CRLF line endings
    EXPECT_EQ(view.status->text, "Saved win.txt");
    EXPECT_FALSE(view.status->status_is_error);
}

TEST_F(TabsTest, TitleAndSaveMessageNameTheFile) {
    auto& view = make_view();
    struct Case {
        std::filesystem::path path;
        std::string title;
    };
    const Case cases[] = {
        {files.write("caf\xE9.txt", "a"), "file"},  // a name that is not valid UTF-8
        {files.write("notes.md", "a"), "notes.md"},
    };
    // Counts alongside the view: each successful open must take exactly the next id, although a
    // failed open comes before it in every round.
    std::uint64_t id = view.next_tab_id;
    for (const auto& c : cases) {
        view.open_file(files / "missing.txt");  // a failed open takes no id
        view.open_file(c.path);
        EXPECT_EQ(tab_id(view.tabs.back()), id++);
        EXPECT_EQ(tab_title(view.tabs.back()), c.title);
        view.on_save_file();
        EXPECT_EQ(view.status->text, "Saved " + c.title);
    }
}

TEST_F(TabsTest, OpenAndSaveWithoutAnEditWritesTheSameBytes) {
    auto& view = make_view();
    const std::string cases[] = {
        "x\r\r\ny\r\n",                           // a lone CR before a CRLF
        "a\rb\nc",                                  // a lone CR in an LF file
        "\xEF\xBB\xBFsep\xE2\x80\xA8par\xE2\x80\xA9end",  // BOM, U+2028, U+2029
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto path = files.write(fmt::format("f{}.txt", i), cases[i]);
        view.open_file(path);
        view.on_save_file();
        // The comparison is byte for byte, so an editor that settled on one kind of line ending
        // for the whole file would fail it.
        EXPECT_EQ(read_all(path), cases[i]) << i;
    }
}

TEST_F(TabsTest, SaveFailureKeepsTheTabUnsaved) {
    auto& view = make_view();
    const auto folder = files.mkdir("gone");
    view.open_file(files.write("gone/a.txt", "a"));
    QTest::keyClicks(&editor(view, 0), "b");
    // Removes the folder under the open tab, so the write has nowhere to go while the editor still
    // holds the edited text. The tab has to stay dirty, as that text now exists only there.
    std::filesystem::remove_all(folder);
    view.on_save_file();
    EXPECT_TRUE(std::get<EditorTab>(view.tabs[0]).dirty);
    EXPECT_EQ(view.status->text, fmt::format("Save failed: failed to write {}", (folder / "a.txt").string()));
    EXPECT_TRUE(view.status->status_is_error);
}

TEST_F(TabsTest, StatusBarFollowsTheCaret) {
    auto& view = make_view();
    view.open_file(files.write("lib.rs", "fn a() {}\nfn b() {}\n"), 2);
    frame();
    EXPECT_EQ(label("status-position"), "Ln 2, Col 1");
    EXPECT_EQ(label("status-language"), "RUST");
    // Despite its id, this label shows the kind of line ending, LF for a file with plain newlines.
    EXPECT_EQ(label("status-encoding"), "LF");
    QTest::keyClick(&editor(view, 0), Qt::Key_Right);
    QTest::keyClick(&editor(view, 0), Qt::Key_Right);
    frame();
    // Two steps right from the line's start reach caret column 2, which is shown counted from 1 as
    // column 3.
    EXPECT_EQ(label("status-position"), "Ln 2, Col 3");
}

TEST_F(TabsTest, SoftWrapReachesEveryEditorAndIsSaved) {
    auto& view = make_view();
    for (const char* name : {"a.txt", "b.txt"}) view.open_file(files.write(name, "x"));
    view.run_command("toggle_soft_wrap");
    EXPECT_TRUE(view.settings.soft_wrap);
    // Reads the settings back from disk, so the toggle must have written them by the time the
    // command returns.
    EXPECT_TRUE(load_settings().soft_wrap);
    EXPECT_TRUE(editor(view, 0).soft_wrap());
    EXPECT_TRUE(editor(view, 1).soft_wrap());
    view.open_file(files.write("c.txt", "x"));  // later editors take the setting
    EXPECT_TRUE(editor(view, 2).soft_wrap());
}

TEST_F(TabsTest, FontSizeOutOfRangeIsClampedWhereTheEditorUsesIt) {
    auto& view = make_view();
    view.open_file(files.write("a.txt", "x"));
    struct Case {
        float stored;
        double shown;
    };
    // Sizes are held between 6 and 96: 200 shows as 96, 2 as 6, and 18 passes unchanged. NaN has
    // no nearest bound, so the editor's default size is used.
    const Case cases[] = {{18, 18}, {200, 96}, {2, 6}, {std::nanf(""), CodeEditor::kDefaultFontSize}};
    for (const auto& c : cases) {
        view.settings.font_size = c.stored;
        // The setting is changed directly, so the view has to be told, and the editor takes the
        // new size in the render that frame() runs.
        view.notify();
        frame();
        EXPECT_EQ(editor(view, 0).font_size(), c.shown) << c.stored;
        // NaN is not equal to itself, so that case needs the second test to pass.
        EXPECT_TRUE(view.settings.font_size == c.stored || std::isnan(c.stored));  // the stored value is kept
    }
}

}  // namespace
}  // namespace kelto::testing
