// The terminal tabs and panel with real shells: starting, the tab strip, closing, the folder
// picker, copying the visible text and keys typed into the surface.

#include "kelto-editor/terminal_surface.hpp"
#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-platform/tests/live_processes.hpp"
#include "kelto-ui/shell/actions.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kelto::testing {
namespace {

// Each test drives a real /bin/sh, whose output arrives at its own pace. Checks on that output
// therefore go through eventually, while checks on the view's own state can follow directly or
// after one frame.
class TerminalTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // An empty old_shell_ stands for a variable that was not set, and TearDown then unsets it
        // again instead of leaving an empty value.
        if (const char* shell = std::getenv("SHELL")) old_shell_ = shell;
        setenv("SHELL", "/bin/sh", 1);  // a quiet, predictable prompt
    }
    void TearDown() override {
        ViewTest::TearDown();
        if (old_shell_.empty()) unsetenv("SHELL");
        else setenv("SHELL", old_shell_.c_str(), 1);
    }

    // Runs the event loop until done() holds (the shells answer on their own time).
    static bool eventually(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Each pass runs a frame before it asks, because some conditions read widgets that change
        // only when the view renders. The steady clock keeps the limit of 15 seconds independent
        // of changes to the system time.
        while (std::chrono::steady_clock::now() < until) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One last look after the deadline, for a condition that came true during the final sleep.
        return done();
    }

    KeltoAppView& shown_view(std::optional<std::filesystem::path> start = std::nullopt) {
        return shown_with_keys(make_view(std::move(start)));
    }

    QString tab_label(int index) {
        auto* tab = find_element(*view(), "term-tab", index);
        // A missing tab gives an empty string, so a comparison fails or keeps waiting instead of
        // following a null pointer.
        return tab ? find_element_as<ElidedLabel>(*tab, "term-tab-label")->text() : QString();
    }
    // The search starts at the active window, so a view must have been shown before this is
    // called.
    KeltoAppView* view() { return dynamic_cast<KeltoAppView*>(find_element(*QApplication::activeWindow(), "kelto-root")); }

    std::string old_shell_;
};

TEST_F(TerminalTest, NewTerminalOpensATabInTheWorkspaceAndFocusesItsSurface) {
    const auto folder = files.mkdir("proj");
    auto& view = shown_view(folder);
    // The command names no folder, so the terminal starts in the default one, which is the folder
    // the view was opened with.
    view.run_command("new_terminal");
    frame();
    ASSERT_EQ(view.terminals.size(), 1u);
    EXPECT_EQ(view.terminals[0].title, "proj \u00b7 sh");
    EXPECT_EQ(view.terminals[0].cwd, folder);
    EXPECT_EQ(view.terminals[0].id, 1u);
    EXPECT_EQ(view.next_terminal_id, 2u);
    EXPECT_EQ(view.active_terminal, 0u);
    EXPECT_TRUE(view.terminal_visible);
    auto* surface = element<TerminalSurface>("kelto-terminal-surface");
    EXPECT_TRUE(surface->isVisible());
    // new_terminal only notes the wish for focus; the frame above carried it out once the surface
    // was shown.
    EXPECT_EQ(QApplication::focusWidget(), surface);
    EXPECT_EQ(tab_label(0), "proj \u00b7 sh");
    EXPECT_FALSE(element<QWidget>("term-empty-start")->isVisible());

    // The grid follows the surface inside its padding.
    const auto grid = view.terminals[0].session->size();
    // The size is a pair of rows and columns, so second is checked against the width. A surface
    // 800 wide gives 784 / 7.35 = 106 columns after truncation, and one 300 high gives 288 / 18 =
    // 16 rows. The limits apply to very small and very large surfaces.
    EXPECT_EQ(grid.second, std::clamp(static_cast<int>((surface->width() - 16) / 7.35f), 30, 260));
    EXPECT_EQ(grid.first, std::clamp((surface->height() - 12) / 18, 4, 120));

    // Typed keys reach the shell; the application's chords still reach the application.
    QTest::keyClicks(surface, "echo kelto-$((6*7))");
    QTest::keyClick(surface, Qt::Key_Return);
    // The typed line shows the sum unevaluated, so kelto-42 can come only from the shell having
    // run it.
    EXPECT_TRUE(eventually([&] { return view.terminals[0].session->visible_text().find("kelto-42") != std::string::npos; }));
    const bool sidebar = view.sidebar_visible;
    QTest::keyClick(surface, Qt::Key_B, Qt::ControlModifier);
    frame();
    EXPECT_NE(view.sidebar_visible, sidebar);
    // Escape and tab are the shell's while the terminal has the focus.
    view.overlay = OverlayKind::Settings;
    QTest::keyClick(surface, Qt::Key_Escape);
    EXPECT_EQ(view.overlay, OverlayKind::Settings);
    QTest::keyClick(surface, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), surface);
    view.overlay = OverlayKind::None;
    QTest::keyClick(surface, Qt::Key_U, Qt::ControlModifier);  // clears what escape and tab left on the line

    // A shell that ends keeps its tab, marked.
    QTest::keyClicks(surface, "exit");
    QTest::keyClick(surface, Qt::Key_Return);
    // The mark is added while the tabs are rendered, so the wait needs both the end of the shell
    // and a later frame.
    EXPECT_TRUE(eventually([&] { return tab_label(0) == "proj \u00b7 sh [exited]"; }));
    EXPECT_EQ(view.terminals.size(), 1u);
}

TEST_F(TerminalTest, WheelScrollsBackAndTheBarJumpsToTheBottom) {
    auto& view = shown_view();
    view.new_terminal(files.path());
    frame();
    auto& session = *view.terminals[0].session;
    // The text goes straight to the session, so it ends in a carriage return, as the Return key
    // would send. 200 lines are more than the 120 rows a grid may have, which guarantees some
    // scrollback.
    session.write_input("seq 1 200\r");
    // The line breaks on both sides matter: in the echoed command 200 follows a space, so only the
    // last line of output matches.
    ASSERT_TRUE(eventually([&] { return session.visible_text().find("\n200\n") != std::string::npos; }));
    auto* surface = element<QWidget>("kelto-terminal-surface");
    auto* bar = element<QWidget>("term-scrollback-bar");
    EXPECT_FALSE(bar->isVisible());
    // An angle delta of 120 is one notch of a common wheel, and a positive value turns it away
    // from the user, towards older output.
    QWheelEvent wheel(QPointF(20, 20), surface->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &wheel);
    frame();
    // Three rows back; the bar then takes a row from the surface, whose top row joins the
    // scrollback while the rows on view stay where they are.
    const auto offset = session.snapshot().scrollback;
    EXPECT_TRUE(offset == 3u || offset == 4u) << offset;
    EXPECT_TRUE(bar->isVisible());
    view.notify();  // the refit itself asks for no redraw; the next one shows the new offset
    frame();
    // The expected number is read from the session again, since it may be 3 or 4 depending on the
    // refit.
    EXPECT_EQ(bar->findChild<QLabel*>()->text(), QString("Scrollback (+%1 lines)").arg(session.snapshot().scrollback));
    element<Button>("term-jump-bottom")->click();
    frame();
    EXPECT_EQ(session.snapshot().scrollback, 0u);
    // At offset 0 the view is back at the live output, and the frame hides the bar.
    EXPECT_FALSE(bar->isVisible());

    // Only a left press moves the focus to the terminal.
    view.focus_handle->setFocus();
    QTest::mousePress(surface, Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseRelease(surface, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_NE(QApplication::focusWidget(), surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(QApplication::focusWidget(), surface);
}

TEST_F(TerminalTest, TitlesAndStartFolders) {
    auto& view = shown_view();
    // The root has no last component to name the tab after, so the title falls back to "shell".
    view.new_terminal(std::filesystem::path("/"));
    // Neither gone nor away is created, so the shell cannot start there. The title still uses the
    // last part of the requested path.
    const auto missing = files.path() / "gone" / "away";
    view.new_terminal(missing);
    ASSERT_EQ(view.terminals.size(), 2u);
    EXPECT_EQ(view.terminals[0].title, "shell \u00b7 sh");
    EXPECT_EQ(view.terminals[1].title, "away \u00b7 sh");
    EXPECT_EQ(view.terminals[1].cwd, missing);  // as requested
    EXPECT_EQ(view.terminals[1].session->cwd, std::filesystem::current_path());  // where it started

    // The "Open in Integrated Terminal" entry of a context menu.
    view.context_menu = RepoMenu{.repo = files.path()};
    view.open_terminal_at(files.path());
    // Opening from the menu must also close the menu.
    EXPECT_FALSE(view.context_menu);
    ASSERT_EQ(view.terminals.size(), 3u);
    EXPECT_EQ(view.terminals[2].cwd, files.path());
    EXPECT_EQ(view.active_terminal, 2u);
}

TEST_F(TerminalTest, FailuresReachTheStatusLine) {
    auto& view = shown_view();
    // The variable changes after the view is built and still takes effect, because the shell is
    // looked up at each start.
    setenv("SHELL", "/nonexistent/kelto-shell", 1);
    view.run_command("toggle_terminal");
    frame();
    EXPECT_TRUE(view.terminals.empty());
    EXPECT_TRUE(view.terminal_visible);  // with its empty state
    EXPECT_TRUE(element<QWidget>("term-empty-start")->isVisible());
    ASSERT_TRUE(view.status);
    EXPECT_EQ(view.status->text, "Failed to start terminal: failed to spawn shell '/nonexistent/kelto-shell'");
    EXPECT_TRUE(view.status->status_is_error);
    // With a working shell again, the button of the empty state must recover without any other
    // step.
    setenv("SHELL", "/bin/sh", 1);
    element<Button>("term-empty-start")->click();
    ASSERT_EQ(view.terminals.size(), 1u);
    EXPECT_EQ(view.terminals[0].id, 1u);  // the failed start used no id

    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv replaces the variable.
    const std::string path = std::getenv("PATH");
    setenv("TERMINAL", "no-such-terminal", 1);
    // With the search path reduced to the test's own folder, no terminal program can be found.
    // Both variables are put back right after the click, before the results are checked.
    setenv("PATH", files.path().c_str(), 1);
    element<Button>("term-external")->click();
    setenv("PATH", path.c_str(), 1);
    unsetenv("TERMINAL");
    EXPECT_EQ(view.status->text, "External terminal failed: failed to launch external terminal window");
    EXPECT_TRUE(view.status->status_is_error);
}

TEST_F(TerminalTest, ToggleStartsATerminalOnlyWhenThereIsNone) {
    auto& view = shown_view();
    view.run_command("toggle_terminal");
    frame();
    // The first toggle found no tabs and started one. The next hides the panel and leaves the
    // session running, so the third shows the same tab and the count stays at 1.
    EXPECT_EQ(view.terminals.size(), 1u);
    EXPECT_TRUE(view.terminal_visible);
    view.run_command("toggle_terminal");
    frame();
    EXPECT_FALSE(view.terminal_visible);
    view.run_command("toggle_terminal");
    frame();
    EXPECT_EQ(view.terminals.size(), 1u);
    EXPECT_TRUE(view.terminal_visible);
    EXPECT_EQ(QApplication::focusWidget(), element<QWidget>("kelto-terminal-surface"));
    element<Button>("term-hide")->click();
    frame();
    EXPECT_FALSE(view.terminal_visible);
}

TEST_F(TerminalTest, TabStripAndClosingKeepTheRightTabActive) {
    auto& view = shown_view();
    // These starts take the ids 1 to 3 and leave the last tab, t2, active.
    for (int i = 0; i < 3; ++i) view.new_terminal(files.mkdir("t" + std::to_string(i)));
    frame();
    ASSERT_EQ(view.terminals.size(), 3u);
    EXPECT_EQ(view.active_terminal, 2u);
    EXPECT_TRUE(find_element(view, "term-tab", 2)->property("active").toBool());
    EXPECT_FALSE(find_element(view, "term-tab", 0)->property("active").toBool());

    view.close_terminal(5);  // out of range: nothing
    EXPECT_EQ(view.terminals.size(), 3u);
    view.close_terminal(2);  // C active: B becomes active
    EXPECT_EQ(view.active_terminal, 1u);
    // Calling the signal runs the connected handlers directly, without a mouse event or a position
    // on the tab strip.
    dynamic_cast<ClickableRow*>(find_element(view, "term-tab", 0))->clicked();
    frame();
    EXPECT_EQ(view.active_terminal, 0u);
    // Closing another tab with its button does not select it first.
    view.new_terminal(files.mkdir("t3"));
    // Tab 0 is made active so that the close button is pressed on a tab that is not. The strip now
    // holds t0, t1 and t3, and button 1 belongs to t1.
    view.on_terminal_tab_click(0);
    frame();
    dynamic_cast<Button*>(find_element(view, "term-tab-close", 1))->click();
    frame();
    ASSERT_EQ(view.terminals.size(), 2u);
    EXPECT_EQ(view.terminals[0].title, "t0 \u00b7 sh");
    EXPECT_EQ(view.terminals[1].title, "t3 \u00b7 sh");
    EXPECT_EQ(view.active_terminal, 1u);  // the tab that moved into the closed place
    // The strip must also drop its third entry, or a click on it would carry an index without a
    // terminal.
    EXPECT_EQ(find_element(view, "term-tab", 2), nullptr);

    // The higher index goes first, so the remaining tab is still at 0 for the next call.
    view.close_terminal(1);
    view.close_terminal(0);
    frame();
    EXPECT_TRUE(view.terminals.empty());
    EXPECT_FALSE(view.active_terminal);
    EXPECT_FALSE(view.terminal_visible);
    // Four terminals were started in all, with the ids 1 to 4. Closing them returns none, so the
    // next is 5.
    EXPECT_EQ(view.next_terminal_id, 5u);
}

TEST_F(TerminalTest, ClosingATabEndsTheJobsItsShellStarted) {
    auto& view = shown_view();
    view.new_terminal(files.path());
    frame();
    auto& session = *view.terminals[0].session;
    // The ampersand puts the sleep in the background, and $! is the shell's variable for the
    // process id of that job. The test can then follow a process it did not start itself.
    session.write_input("sleep 777 & echo job:$!\r");
    ASSERT_TRUE(eventually([&] { return session.visible_text().find("job:") != std::string::npos; }));
    const std::string text = session.visible_text();
    const long pid = std::stol(text.substr(text.rfind("job:") + 4));
    // The job must be alive before the tab closes, or the last check would prove nothing.
    ASSERT_FALSE(process_ended(pid));
    // The tab gives up its share of the session here, so the reference above must not be used
    // after this line.
    view.close_terminal(0);
    frame();
    EXPECT_TRUE(eventually([&] { return process_ended(pid); }));
}

TEST_F(TerminalTest, FolderPickerListsTheWorkspaceFoldersAndStartsTerminals) {
    files.mkdir("repo/.git");
    files.mkdir("plain");
    // The folder paths are relative to the manifest, which lies beside them. The rows follow its
    // order, so repo is row 0 and plain is row 1.
    const auto manifest = files.write("team.kelto-workspace", R"({"folders": [{"path": "repo"}, {"path": "plain"}]})");
    auto& view = shown_view(manifest);
    view.run_command("new_terminal_in_folder");
    frame();
    EXPECT_EQ(view.overlay, OverlayKind::TerminalFolderPicker);
    // The card is built once, so this call returns the one already on screen and serves the test
    // as a way to reach it.
    QWidget* card = view.render_terminal_picker();
    EXPECT_TRUE(card->isVisible());  // in the overlay host, over the backdrop
    EXPECT_EQ(find_element_as<QLabel>(*card, "term-picker-count")->text(), "2 root(s)");
    ASSERT_NE(find_element(*card, "term-pick-root", 1), nullptr);
    dynamic_cast<ClickableRow*>(find_element(*card, "term-pick-root", 1))->clicked();
    frame();
    EXPECT_EQ(view.overlay, OverlayKind::None);
    ASSERT_EQ(view.terminals.size(), 1u);
    EXPECT_EQ(view.terminals[0].cwd, files.path() / "plain");

    // Browse: the dialog's folder, or nothing when it is cancelled.
    view.show_terminal_folder_picker();
    // The test desktop answers with this folder instead of opening a dialog, so the click below
    // runs the whole handler before it returns. That is why the checks need no frame.
    desktop->next_pick = files.mkdir("elsewhere");
    find_element_as<Button>(*view.render_terminal_picker(), "term-browse-any-folder")->click();
    EXPECT_EQ(desktop->last_title, "Open Terminal in Folder");
    EXPECT_EQ(view.overlay, OverlayKind::None);
    ASSERT_EQ(view.terminals.size(), 2u);
    EXPECT_EQ(view.terminals[1].title, "elsewhere \u00b7 sh");
    view.show_terminal_folder_picker();
    // An empty pick plays the cancelled dialog.
    desktop->next_pick.reset();
    find_element_as<Button>(*view.render_terminal_picker(), "term-browse-any-folder")->click();
    EXPECT_EQ(view.overlay, OverlayKind::None);
    EXPECT_EQ(view.terminals.size(), 2u);
    view.show_terminal_folder_picker();
    find_element_as<Button>(*view.render_terminal_picker(), "term-picker-close")->click();
    EXPECT_EQ(view.overlay, OverlayKind::None);
    // The overlay's value changes at once, but the card is hidden only when the view renders
    // again.
    frame();
    EXPECT_FALSE(card->isVisible());
}

TEST_F(TerminalTest, FolderPickerShowsEveryRowThatFitsAndScrollsBeyond) {
    // Three rows fit into the card and thirty do not, so the two rounds cover both sides of its
    // maximum height.
    for (const std::size_t count : {3u, 30u}) {
        SCOPED_TRACE(count);
        std::string folders;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = fmt::format("f{}-{}", count, i);
            files.mkdir(name);
            // Doubled braces print as single ones, and a comma goes before each entry but the
            // first: {"path": "f3-0"}, {"path": "f3-1"}.
            folders += fmt::format(R"({}{{"path": "{}"}})", i ? ", " : "", name);
        }
        // Both rounds write to the same folder, so the count in the file name keeps their
        // manifests apart.
        const auto manifest = files.write(fmt::format("w{}.kelto-workspace", count), "{\"folders\": [" + folders + "]}");
        auto& view = shown_view();
        // A large window leaves the card's own maximum as the limit on its height.
        view.resize(1600, 1000);
        view.show_terminal_folder_picker();  // first drawn with no folders at all
        frame();
        view.close_overlay();
        frame();
        view.open_workspace(manifest);
        view.show_terminal_folder_picker();
        // The card was already laid out for an empty list, so this frame shows whether it grows
        // when rows arrive later.
        frame();
        auto* list = dynamic_cast<QScrollArea*>(find_element(view, "term-folder-list"));
        ASSERT_NE(list, nullptr);
        const QSize viewport = list->viewport()->size();
        std::size_t whole_rows = 0;
        for (std::size_t i = 0; i < count; ++i) {
            QWidget* row = find_element(*list, "term-pick-root", static_cast<int>(i));
            ASSERT_NE(row, nullptr);
            const int top = row->mapTo(list->viewport(), QPoint(0, 0)).y();
            // A row counts if both its edges lie inside the viewport: one 40 high at 380 in a
            // viewport of 400 ends at 420 and is left out.
            if (top >= 0 && top + row->height() <= viewport.height()) ++whole_rows;
        }
        if (count == 3) {
            EXPECT_EQ(whole_rows, 3u);
            // A maximum of 0 means the scroll bar has nowhere to go, so the list fits entirely.
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
        } else {
            // The card is as tall as it may be and its list scrolls to the rows beyond.
            EXPECT_EQ(view.render_terminal_picker()->height(), view.render_terminal_picker()->maximumHeight());
            // The bounds are loose because the height of a row depends on the fonts in use.
            EXPECT_GT(whole_rows, 5u);
            EXPECT_LT(whole_rows, count);
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
        }
    }
}

TEST_F(TerminalTest, FolderPickerWithoutAWorkspace) {
    auto& view = shown_view();
    QWidget* card = view.render_terminal_picker();
    EXPECT_EQ(find_element_as<QLabel>(*card, "term-picker-count")->text(), "0 root(s)");
    EXPECT_EQ(find_element(*card, "term-pick-root", 0), nullptr);
    // The picker was not opened, so the card itself is hidden and isVisible would be false for its
    // children. isVisibleTo asks whether the label would show along with the card.
    EXPECT_TRUE(find_element(*card, "term-folder-list")->findChild<QLabel*>()->isVisibleTo(card));  // the empty text
}

TEST_F(TerminalTest, CopyPutsTheVisibleTextOnTheClipboard) {
    auto& view = shown_view();
    view.copy_terminal_output();  // no terminal (and no panel built yet): nothing
    // The clipboard holds no value at all, which differs from an empty text having been written.
    EXPECT_FALSE(desktop->clipboard);
    EXPECT_FALSE(view.status);

    view.new_terminal(files.path());
    frame();
    auto& session = *view.terminals[0].session;
    // The shell receives \040, which printf turns into a space. The typed line therefore does not
    // contain "copy me", and the wait ends on the output alone.
    session.write_input("printf 'copy\\040me\\n'\r");
    ASSERT_TRUE(eventually([&] { return session.visible_text().find("copy me") != std::string::npos; }));
    element<Button>("term-copy")->click();
    ASSERT_TRUE(desktop->clipboard);
    EXPECT_EQ(desktop->clipboard->toStdString(), session.visible_text());
    ASSERT_TRUE(view.status);
    EXPECT_EQ(view.status->text, "Copied terminal output");
    EXPECT_FALSE(view.status->status_is_error);

    // ctrl+shift+c does the same and sends nothing; ctrl+v pastes with line breaks as CR.
    desktop->clipboard.reset();
    auto* surface = element<QWidget>("kelto-terminal-surface");
    QTest::keyClick(surface, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // The clipboard was cleared first, so any value in it now was put there by the key chord.
    ASSERT_TRUE(desktop->clipboard);
    desktop->clipboard = QStringLiteral("echo pasted-$((1+1))\n");
    QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
    // The pasted text ends in a line break, which reaches the shell as Return and runs the
    // command. The result pasted-2 does not occur in the pasted text itself, so it proves that the
    // line was run.
    EXPECT_TRUE(eventually([&] { return session.visible_text().find("pasted-2") != std::string::npos; }));
}

}  // namespace
}  // namespace kelto::testing
