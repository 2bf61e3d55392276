// Every key binding reaches its action while a text input has the focus; Escape closes the
// innermost open thing first.

#include "kelto-ui/tests/view_fixture.hpp"

#include "kelto-kit/text_area.hpp"
#include "kelto-kit/text_input.hpp"

#include <QAction>
#include <QTest>

#include <map>

namespace kelto::testing {
namespace {

// The input is a child of the view, so a key pressed in it counts only if it gets past the input's
// own key handling to an action of the view. Tests take the view and the input from focused_view
// and then compare the view's public fields.
class KeysTest : public ViewTest {
protected:
    // A shown window with the focus in a text input of its own.
    KeltoAppView& focused_view(QWidget*& input) {
        // The window is shown before the input is added. A child added to a visible parent stays
        // hidden until its own show(), and a hidden widget cannot hold the focus, so show() comes
        // before setFocus().
        auto& view = shown_with_keys(make_view());
        // The view is the Qt parent and deletes the input with itself, so a test must not free it
        // or use it after the view is gone.
        input = new TextInput("type here", &view);
        input->show();
        input->setFocus();
        return view;
    }
};

TEST_F(KeysTest, EveryBindingReachesItsActionFromATextInput) {
    QWidget* input = nullptr;
    auto& view = focused_view(input);
    // The root element carries one action per kelto:: action, in the order of its handlers.
    QStringList names, expected;
    // Both lists keep their order, so a missing, extra or swapped action fails the comparison.
    for (const auto* action : view.actions()) names << action->objectName();
    // The length is passed along with the pointer, so the name needs no terminating zero.
    for (const auto& action : ACTIONS) expected << QString::fromUtf8(action.name.data(), action.name.size());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(view.objectName(), "kelto-root");

    std::map<QString, int> triggered;
    // The name is copied into the slot because the loop variable is gone when the action fires,
    // while the map is shared by reference so that the counts land in one place.
    for (auto* action : view.actions())
        QObject::connect(action, &QAction::triggered, [&triggered, name = action->objectName()] { ++triggered[name]; });

    // The field action holds the object name of the action the key must trigger, which is also its
    // key in the map.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* action;
    };
    // Two keys may lead to one action: Ctrl+J and Ctrl+backquote both toggle the terminal.
    // Shift+backquote appears as QuoteLeft and as AsciiTilde, because Shift can change which key
    // the layout reports.
    const Case cases[] = {
        {Qt::Key_S, Qt::ControlModifier, "kelto::SaveFile"},
        {Qt::Key_W, Qt::ControlModifier, "kelto::CloseTab"},
        {Qt::Key_P, Qt::ControlModifier, "kelto::QuickOpen"},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "kelto::CommandPalette"},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "kelto::FocusSearch"},
        {Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, "kelto::FocusGit"},
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, "kelto::GenerateAiCommit"},
        {Qt::Key_B, Qt::ControlModifier, "kelto::ToggleSidebar"},
        {Qt::Key_QuoteLeft, Qt::ControlModifier, "kelto::ToggleTerminal"},
        {Qt::Key_J, Qt::ControlModifier, "kelto::ToggleTerminal"},
        {Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::ShiftModifier, "kelto::NewTerminal"},
        {Qt::Key_AsciiTilde, Qt::ControlModifier | Qt::ShiftModifier, "kelto::NewTerminal"},
        {Qt::Key_Comma, Qt::ControlModifier, "kelto::OpenSettings"},
        {Qt::Key_Escape, Qt::NoModifier, "kelto::DismissOverlay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Counts from the case before would break the size check below.
        triggered.clear();
        input->setFocus();  // handlers move the focus; each key starts from the text input
        QTest::keyClick(input, c.key, c.modifiers);
        // Looking up a name that never fired inserts it with 0. If a wrong action fires, the map
        // ends with two entries and both checks fail.
        EXPECT_EQ(triggered[c.action], 1);
        // One entry means that no second action answered the same key.
        EXPECT_EQ(triggered.size(), 1u);
    }
}

TEST_F(KeysTest, HandlersChangeTheView) {
    QWidget* input = nullptr;
    auto& view = focused_view(input);
    // Handlers may move the focus, so it goes back to the input before the key is sent. The
    // presses below build on each other's state, and their order matters.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        input->setFocus();
        QTest::keyClick(input, key, modifiers);
    };
    // The side panel starts visible, so the first toggle hides it.
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(view.sidebar_visible);
    // The panel is hidden here, so this key has to show it as well as switch to the search tab.
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(view.sidebar_visible);
    EXPECT_EQ(view.sidebar_tab, SidebarTab::Search);
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.sidebar_tab, SidebarTab::SourceControl);
    // These two presses put the panel on search and then hide it, so the next key has to change
    // both the visibility and the tab.
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_B, Qt::ControlModifier);
    press(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);  // shows the hidden panel on source control
    EXPECT_TRUE(view.sidebar_visible);
    EXPECT_EQ(view.sidebar_tab, SidebarTab::SourceControl);
    // The two terminal keys work on one flag: Ctrl+J shows the terminal and Ctrl+backquote hides
    // it again.
    press(Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(view.terminal_visible);
    press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    EXPECT_FALSE(view.terminal_visible);
    // Leftover text shows that opening quick open clears both the input and the query kept beside
    // it.
    view.quick_open_input->set_value("stale");
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(view.overlay, OverlayKind::QuickOpen);
    EXPECT_EQ(view.quick_open_input->value(), "");
    EXPECT_EQ(view.quick_open_query, "");
    // The palette key replaces the open quick open, and the settings key then replaces the
    // palette, with no Escape in between.
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.overlay, OverlayKind::CommandPalette);
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(view.overlay, OverlayKind::Settings);
}

TEST_F(KeysTest, BindingsWorkInTheMultiLineInputToo) {
    QWidget* input = nullptr;
    auto& view = focused_view(input);
    auto* area = new TextArea(3, 7, {}, &view);
    area->show();
    // The area takes the focus over from the single-line input, so the key starts in a widget with
    // different key handling of its own.
    area->setFocus();
    QTest::keyClick(area, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(view.sidebar_visible);
}

TEST_F(KeysTest, EscapeClosesMenuThenPromptThenOverlay) {
    QWidget* input = nullptr;
    auto& view = focused_view(input);
    // The three fields are set directly so that a menu, a prompt and an overlay are open together.
    // One Escape may then close just the innermost and must leave the others as they are.
    view.context_menu = EntryMenu{.path = files.path()};
    view.fs_prompt = FsPrompt{.kind = FsPromptKind::Rename, .path = files.path()};
    view.overlay = OverlayKind::QuickOpen;
    auto escape = [&] {
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Escape);
    };
    escape();
    EXPECT_FALSE(view.context_menu);
    EXPECT_TRUE(view.fs_prompt);
    EXPECT_EQ(view.overlay, OverlayKind::QuickOpen);
    escape();
    EXPECT_FALSE(view.fs_prompt);
    EXPECT_EQ(view.overlay, OverlayKind::QuickOpen);
    escape();
    EXPECT_EQ(view.overlay, OverlayKind::None);
    escape();  // nothing open: nothing changes
    EXPECT_EQ(view.overlay, OverlayKind::None);
}

}  // namespace
}  // namespace kelto::testing
