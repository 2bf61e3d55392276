// Quick open, the command palette, the search panel and the settings card as the user meets them,
// found by element id in the real window: typing, Enter, row clicks, buttons, backdrop and Escape.

#include "kelto-kit/button.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-kit/virtual_list.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QLabel>
#include <QTest>

#include <fstream>
#include <sstream>

namespace kelto::testing {
namespace {

// The tests drive a shown window with real key and mouse events, then read both the painted rows
// and the view's fields. Indexing and searching finish later than the call that starts them, so
// tests wait for their result before looking at the lists.
class OverlayTest : public ViewTest {
protected:
    // A shown window on a small workspace whose file index has been built.
    KeltoAppView& shown_view() {
        files.write("app/src/main.rs", "fn main() {}\n");
        files.write("app/src/lib.rs", "pub fn lib() {}\n");
        files.write("app/docs/guide.md", "# Guide\n\nhello world\nHello again\n");
        files.write("app/README.md", "hello\n");
        auto& view = shown_with_keys(make_view(files / "app"));
        // The index arrives while events are processed, so the wait keeps the event loop running.
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a reference.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.file_index.size() == 4; }));
        return view;
    }
    static void type_into(TextInput& input, const QString& text) {
        // Selecting and deleting removes the old text first. The new text is then sent as one key
        // event per character, so handlers see the growing query as they would with a user typing.
        input.selectAll();
        QTest::keyClick(&input, Qt::Key_Delete);
        QTest::keyClicks(&input, text);
        frame();
    }
    // The texts each row of a painted list shows, cell by cell.
    std::vector<QString> row_texts(const char* list_id) {
        // Texts are joined by a bar and a badge is put in brackets: the cells "app/README.md :1"
        // and "hello" give "app/README.md :1 | hello", and a shortcut badge gives "... [Ctrl+,]".
        // Cells of other kinds are skipped.
        std::vector<QString> out;
        for (const ListRow& row : element<VirtualList>(list_id)->rows()) {
            QString text;
            for (const auto& line : row.lines)
                for (const auto& cell : line) {
                    if (const auto* t = std::get_if<RowText>(&cell)) text += (text.isEmpty() ? "" : " | ") + t->text;
                    if (const auto* b = std::get_if<RowBadge>(&cell)) text += " [" + b->text + "]";
                }
            out.push_back(text);
        }
        return out;
    }
    void click_row(const char* list_id, int index) {
        auto* list = element<VirtualList>(list_id);
        // The rows are painted and are not widgets, so a click needs the position of the row and
        // goes to the viewport, which receives the mouse events of a scroll area.
        const QPoint at = list->row_rect(index).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        frame();
    }
    void click(const char* id) {
        QTest::mouseClick(element<Button>(id), Qt::LeftButton);
        frame();
    }
    static std::filesystem::path active_path(KeltoAppView& view) {
        // A tab must be active, and it must be an editor tab: at() throws on a bad index and
        // std::get on a tab of another kind.
        return std::get<EditorTab>(view.tabs.at(*view.active_tab)).path;
    }
    static std::size_t active_line(KeltoAppView& view) {
        // The caret counts lines from 0, while the expected values count from 1 as the search
        // results do.
        return std::get<EditorTab>(view.tabs.at(*view.active_tab)).editor->caret_position().line + 1;
    }
    // isVisible() is true only if the window itself is shown, so this helper needs a view from
    // shown_with_keys.
    bool layer_open() { return element("kelto-overlay-backdrop")->isVisible(); }
};

TEST_F(OverlayTest, QuickOpenRanksAsYouTypeAndOpensTheBestMatch) {
    auto& view = shown_view();
    QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier);
    frame();
    EXPECT_TRUE(layer_open());
    EXPECT_TRUE(view.quick_open_input->hasFocus());
    EXPECT_EQ(element<QLabel>("quick-open-count")->text(), "4 indexed files");
    EXPECT_EQ(row_texts("quick-open-list").size(), 4u);  // a blank query lists the index in order

    // The letters of a query must occur in order but need not touch. src/main.rs has an r after
    // its m; README.md has no r after its m and drops out.
    type_into(*view.quick_open_input, "mr");
    EXPECT_EQ(row_texts("quick-open-list"), (std::vector<QString>{"src/main.rs"}));
    // The order of the two rows is part of the check, because Return opens the first one.
    type_into(*view.quick_open_input, "md");
    EXPECT_EQ(row_texts("quick-open-list"), (std::vector<QString>{"README.md", "docs/guide.md"}));
    // The count tells how many files are indexed, not how many match, so it stays at 4.
    EXPECT_EQ(element<QLabel>("quick-open-count")->text(), "4 indexed files");

    QTest::keyClick(view.quick_open_input, Qt::Key_Return);
    frame();
    EXPECT_EQ(view.overlay, OverlayKind::None);
    EXPECT_FALSE(layer_open());
    EXPECT_EQ(active_path(view), files / "app/README.md");
}

// Each keystroke ranks among what the query before matched; an index replaced in between is ranked
// afresh, new files and all.
TEST_F(OverlayTest, QuickOpenRanksANewIndexAfresh) {
    auto& view = shown_view();
    view.on_quick_open();
    frame();
    // This first letter leaves a set of matches from the old index, which the next letter could
    // narrow.
    type_into(*view.quick_open_input, "r");
    files.write("app/aaa/run.rs", "fn run() {}\n");
    view.rebuild_file_index();
    // The letter s must come after the new index is in place, or the test would rank the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.file_index.size() == 5; }));
    // One key is sent without clearing the input, so the query grows from r to rs. Narrowing the
    // old matches here would miss aaa/run.rs.
    QTest::keyClick(view.quick_open_input, Qt::Key_S);
    frame();
    std::vector<QString> fresh;
    // The expected rows come from ranking the whole new index with the same query, so the test
    // does not fix the order by hand.
    for (const FileMatch& match : fuzzy_rank_file_list(view.file_index, "rs", 30))
        fresh.push_back(QString::fromStdString(std::string(view.file_index.display(match.index))));
    // The three are run.rs, main.rs and lib.rs. The count also keeps two empty lists from passing
    // as equal.
    EXPECT_EQ(fresh.size(), 3u);
    EXPECT_EQ(row_texts("quick-open-list"), fresh);
}

TEST_F(OverlayTest, QuickOpenRowClickAndNoMatch) {
    auto& view = shown_view();
    view.on_quick_open();
    frame();
    type_into(*view.quick_open_input, "guide");
    click_row("quick-open-list", 0);
    EXPECT_EQ(view.overlay, OverlayKind::None);
    EXPECT_EQ(active_path(view), files / "app/docs/guide.md");

    view.on_quick_open();
    frame();
    EXPECT_TRUE(view.quick_open_input->text().isEmpty());  // every opening starts unfiltered
    type_into(*view.quick_open_input, "zzz");
    // The message has no id and is found by its text. Starting from some other label keeps the
    // pointer usable, so a missing message fails the ASSERT below with a readable difference.
    auto* empty = view.findChild<QLabel*>();
    for (auto* label : view.findChildren<QLabel*>())
        if (label->text() == "No matching files found in workspace.") empty = label;
    ASSERT_EQ(empty->text(), "No matching files found in workspace.");
    EXPECT_TRUE(empty->isVisible());
    QTest::keyClick(view.quick_open_input, Qt::Key_Return);  // nothing to open: stays open
    EXPECT_EQ(view.overlay, OverlayKind::QuickOpen);
    // The one tab is guide.md from the click above, so Return on an empty list opened nothing.
    EXPECT_EQ(view.tabs.size(), 1u);
}

TEST_F(OverlayTest, QuickOpenWithoutAWorkspaceListsNothing) {
    auto& view = shown_with_keys(make_view());
    view.on_quick_open();
    frame();
    EXPECT_EQ(element<QLabel>("quick-open-count")->text(), "0 indexed files");
    // With no rows Return has nothing to act on, and the overlay must stay open.
    EXPECT_EQ(element<VirtualList>("quick-open-list")->row_count(), 0);
    EXPECT_FALSE(element("quick-open-list")->isVisible());  // the empty text stands in its place
    QTest::keyClick(view.quick_open_input, Qt::Key_Return);
    EXPECT_EQ(view.overlay, OverlayKind::QuickOpen);
}

TEST_F(OverlayTest, QuickOpenOverTwoFoldersNamesTheFolderAndShowsThirtyRows) {
    // 40 notes and one file in the second folder make 41, enough to go past the 30 rows shown.
    for (int i = 0; i < 40; ++i) files.write("one/note" + std::to_string(i) + ".txt", "x\n");
    files.write("two/deep/note.md", "y\n");
    // The folder paths are relative to the manifest. With two folders a row starts with the folder
    // name, as in one/note7.txt, while a workspace of one folder shows paths without it.
    const auto manifest = files.write("both.code-workspace", R"({"folders": [{"path": "one"}, {"path": "two"}]})");
    auto& view = shown_with_keys(make_view(manifest));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.file_index.size() == 41; }));
    view.on_quick_open();
    frame();
    EXPECT_EQ(element<QLabel>("quick-open-count")->text(), "41 indexed files");
    // The limit holds for a blank query too, while the count above still gives the full 41.
    EXPECT_EQ(row_texts("quick-open-list").size(), 30u);

    type_into(*view.quick_open_input, "note");  // all 41 match; the 30 best are shown
    const auto rows = row_texts("quick-open-list");
    ASSERT_EQ(rows.size(), 30u);
    // The test leaves open which 30 files win and checks only that the rows carry their folder
    // name.
    for (const QString& row : rows) EXPECT_TRUE(row.startsWith("one/note") || row == "two/deep/note.md") << row.toStdString();

    type_into(*view.quick_open_input, "deep");
    EXPECT_EQ(row_texts("quick-open-list"), (std::vector<QString>{"two/deep/note.md"}));
    click_row("quick-open-list", 0);
    EXPECT_EQ(active_path(view), files / "two/deep/note.md");

    view.on_quick_open();
    frame();
    // note17, note27 and note37 match as well, so Return opens the right file only if the closest
    // match is ranked first.
    type_into(*view.quick_open_input, "note7");
    QTest::keyClick(view.quick_open_input, Qt::Key_Return);
    EXPECT_EQ(active_path(view), files / "one/note7.txt");
}

TEST_F(OverlayTest, PaletteFiltersRowsAndRunsThem) {
    auto& view = shown_view();
    QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    frame();
    EXPECT_TRUE(view.palette_input->hasFocus());
    const auto all = row_texts("palette-list");
    // The rows are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all[0], "Workspace: Open Folder...");
    EXPECT_EQ(all[11], "Search: Find in Workspace [Ctrl+Shift+F]");

    QTest::keyClick(view.palette_input, Qt::Key_Return);  // blank query: "open_folder"
    // The title recorded by the fixture's desktop shows that the first row's command ran and asked
    // for a folder.
    EXPECT_EQ(desktop->last_title, "Open Project Folder");
    EXPECT_EQ(view.overlay, OverlayKind::None);

    view.on_command_palette();
    frame();
    type_into(*view.palette_input, "prefer");
    EXPECT_EQ(row_texts("palette-list"), (std::vector<QString>{"Preferences: Open Kelto Settings [Ctrl+,]"}));
    // The palette closes when it runs a command, but this must not close the overlay the command
    // has just opened.
    click_row("palette-list", 0);  // "open_settings": its own overlay stays open
    EXPECT_EQ(view.overlay, OverlayKind::Settings);
    EXPECT_TRUE(element("set-wrap")->isVisible());
    EXPECT_FALSE(element("palette-list")->isVisible());
    // Both overlays use the same card element, so its width has to follow the change of content.
    EXPECT_EQ(element("kelto-overlay-card")->width(), 520);  // placed at the new card's size at once
}

TEST_F(OverlayTest, SearchPanelSearchesOnEnterAndOpensAHitAtItsLine) {
    auto& view = shown_view();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    frame();
    EXPECT_TRUE(view.search_input->hasFocus());
    QTest::keyClicks(view.search_input, "hello");
    frame();
    // No background job is running, so the text has not started a search before Return is pressed.
    EXPECT_TRUE(view.jobs.idle());  // typing alone never searches
    QTest::keyClick(view.search_input, Qt::Key_Return);
    // This wait works only if the key handler sets search_running before it returns. Otherwise it
    // would end at once and the old rows would be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.search_running; }));
    frame();
    auto rows = row_texts("search-results-scroll");
    // Sorting keeps the check independent of the order in which files are searched.
    std::ranges::sort(rows);
    EXPECT_EQ(rows, (std::vector<QString>{"app/README.md :1 | hello", "app/docs/guide.md :3 | hello world",
                                          "app/docs/guide.md :4 | Hello again"}));
    EXPECT_EQ(element<QLabel>("search-status")->text(), "3 result(s) (capped at 250)");

    // With case matching on, hello no longer finds "Hello again", so three results become two.
    click("search-case");  // "Match Case" searches again at once
    EXPECT_EQ(element<Button>("search-case")->button_style(), ButtonStyle::Primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.search_running; }));
    frame();
    EXPECT_EQ(row_texts("search-results-scroll").size(), 2u);

    type_into(*view.search_input, "Hello");
    click("search-go");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.search_running; }));
    frame();
    EXPECT_EQ(row_texts("search-results-scroll"), (std::vector<QString>{"app/docs/guide.md :4 | Hello again"}));
    click_row("search-results-scroll", 0);
    EXPECT_EQ(active_path(view), files / "app/docs/guide.md");
    EXPECT_EQ(active_line(view), 4u);
    EXPECT_EQ(view.sidebar_tab, SidebarTab::Search);  // the panel stays as it was
}

TEST_F(OverlayTest, SettingsCardButtonsChangeAndSaveAtOnce) {
    auto& view = shown_view();
    QTest::keyClick(&view, Qt::Key_Comma, Qt::ControlModifier);
    frame();
    EXPECT_EQ(view.overlay, OverlayKind::Settings);
    // The two switches show their state in the label, while the keep-alive and engine groups mark
    // the chosen button with the primary style.
    EXPECT_EQ(element<Button>("set-wrap")->label(), "Disabled");
    EXPECT_EQ(element<Button>("set-ignored")->label(), "Hidden");
    EXPECT_EQ(element<Button>("ka-30")->button_style(), ButtonStyle::Primary);
    EXPECT_EQ(element<Button>("eng-auto")->button_style(), ButtonStyle::Primary);

    for (int i = 0; i < 4; ++i) click("font-dec");
    EXPECT_FLOAT_EQ(view.settings.font_size, 11.0f);
    click("ka-120");
    click("eng-standalone");
    click("set-wrap");
    click("set-ignored");
    click("eng-free-vram");  // changes no setting

    EXPECT_EQ(element<Button>("set-wrap")->label(), "Enabled");
    EXPECT_EQ(element<Button>("set-ignored")->label(), "Shown");
    EXPECT_EQ(element<Button>("ka-120")->button_style(), ButtonStyle::Primary);
    // The choice made before must lose its mark, or the group would show two values as chosen.
    EXPECT_EQ(element<Button>("ka-30")->button_style(), ButtonStyle::Secondary);
    EXPECT_EQ(element<Button>("eng-standalone")->button_style(), ButtonStyle::Primary);
    EXPECT_EQ(view.overlay, OverlayKind::Settings);  // no button but close closes the card

    // The file is read while the card is still open, so the values can only have been saved by the
    // clicks and not by closing.
    std::stringstream saved;
    saved << std::ifstream(config_dir() / "settings.toml").rdbuf();
    for (const char* line : {"font_size = 11", "soft_wrap = true", "show_ignored_files = true", "keep_alive_secs = 120",
                             "ManagedSidecar"})
        EXPECT_NE(saved.str().find(line), std::string::npos) << line << "\n" << saved.str();
    // Loading must give back the settings held in memory, which also covers fields the text search
    // above does not name.
    EXPECT_EQ(load_settings(), view.settings);

    click("settings-close");
    EXPECT_EQ(view.overlay, OverlayKind::None);
    EXPECT_FALSE(layer_open());
}

TEST_F(OverlayTest, SettingsFromTheFileShowUnchanged) {
    // These values lie outside what the card offers: 45 seconds has no button, this backend has
    // none either, and 30 is above the size the plus button stops at.
    Settings odd;
    odd.font_size = 30.0f;
    odd.keep_alive_secs = 45;
    odd.backend_mode = BackendMode::OpenAiCompatible;
    ASSERT_TRUE(save_settings(odd));
    auto& view = shown_with_keys(make_view());
    view.on_open_settings();
    frame();
    // The label has no id and is found by its beginning. The cast gives both returns the same
    // type, which the lambda needs to deduce its result.
    auto* font = [&] {
        for (auto* label : view.findChildren<QLabel*>())
            if (label->text().startsWith("Editor Font Size")) return label;
        return static_cast<QLabel*>(nullptr);
    }();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->text(), "Editor Font Size: 30 px");
    // No button may be marked, since marking the nearest one would show a value that is not in
    // effect.
    for (const char* id : {"ka-15", "ka-30", "ka-120", "eng-auto", "eng-ollama", "eng-standalone"})
        EXPECT_EQ(element<Button>(id)->button_style(), ButtonStyle::Secondary) << id;
    // A click brings the size into the buttons' range, so 30 becomes 24 and not 31. The label is
    // updated in place, and font stays valid.
    click("font-inc");
    EXPECT_EQ(font->text(), "Editor Font Size: 24 px");
    EXPECT_TRUE(element<QLabel>("settings-config-dir")->text().startsWith("Config directory: "));
}

TEST_F(OverlayTest, BackdropClickAndEscapeCloseAnyOverlay) {
    auto& view = shown_view();
    // The three handlers are called through member pointers, so the overlays go through the same
    // steps on one view, each starting from a closed layer.
    for (auto open : {&KeltoAppView::on_open_settings, &KeltoAppView::on_quick_open, &KeltoAppView::on_command_palette}) {
        (view.*open)();
        frame();
        QWidget* card = element("kelto-overlay-card");
        // The card lies over the backdrop, and a click on its padding must not pass through and
        // close it.
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));  // the card's own padding
        frame();
        EXPECT_NE(view.overlay, OverlayKind::None);
        // The top edge is the same for the three overlays, whatever the height of their content.
        EXPECT_EQ(card->mapTo(&view, QPoint(0, 0)).y(), 64);

        QWidget* backdrop = element("kelto-overlay-backdrop");
        // The card starts at y 64, so a point at y 20 is certain to miss it.
        QTest::mouseClick(backdrop, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));  // the dimmed area
        frame();
        EXPECT_EQ(view.overlay, OverlayKind::None);
        EXPECT_FALSE(layer_open());

        (view.*open)();
        frame();
        // The key goes to the view itself, so closing does not depend on which input inside the
        // overlay has the focus.
        QTest::keyClick(&view, Qt::Key_Escape);
        frame();
        EXPECT_EQ(view.overlay, OverlayKind::None);
        EXPECT_FALSE(layer_open());
    }
}

}  // namespace
}  // namespace kelto::testing
