// Where the keyboard goes when a card, prompt, menu or overlay closes: back to where it was (the
// active editor), never to a button of the tab strip, whose buttons take no focus at all.

#include "kelto-editor/code_editor.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-ui/tests/view_fixture.hpp"

#include <QAbstractButton>
#include <QTest>

#include <functional>

namespace kelto::testing {
namespace {

class FocusTest : public ViewTest {
protected:
    // A shown window on a folder with two open files; the second one is active and edited.
    KeltoAppView& edited_view() {
        files.write("a.txt", "alpha\n");
        files.write("b.txt", "beta\n");
        auto& view = shown_with_keys(make_view(files.path()));
        view.open_file(files / "a.txt");
        frame();  // each file opened on its own frame, as the user does
        view.open_file(files / "b.txt");
        frame();
        type("x");
        return view;
    }
    // Keys as the user types them: to whatever has the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        frame();
    }
    static void type(const char* text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
        frame();
    }
    static CodeEditor& editor(KeltoAppView& view, std::size_t index) { return *std::get<EditorTab>(view.tabs[index]).editor; }
};

TEST_F(FocusTest, ClosingACardGivesTheKeyboardBackToTheActiveEditor) {
    struct Case {
        const char* name;
        std::function<void(KeltoAppView&)> open_and_close;
    };
    const Case cases[] = {
        {"escape from the palette", [](KeltoAppView&) { press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier), press(Qt::Key_Escape); }},
        {"a palette command run with enter",
         [](KeltoAppView&) {
             press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
             type("soft wrap");
             press(Qt::Key_Return);
         }},
        {"escape from quick open", [](KeltoAppView&) { press(Qt::Key_P, Qt::ControlModifier), press(Qt::Key_Escape); }},
        {"escape from settings", [](KeltoAppView&) { press(Qt::Key_Comma, Qt::ControlModifier), press(Qt::Key_Escape); }},
        {"escape from the rename prompt",
         [this](KeltoAppView& view) {
             view.open_fs_prompt({FsPromptKind::Rename, files / "a.txt", false});
             frame();
             EXPECT_EQ(QApplication::focusWidget(), view.fs_prompt_input);
             press(Qt::Key_Escape);
         }},
        {"a rename submitted with enter",
         [this](KeltoAppView& view) {
             view.open_fs_prompt({FsPromptKind::Rename, files / "a.txt", false});
             frame();
             view.fs_prompt_input->selectAll();
             type("c.txt");
             press(Qt::Key_Return);
             EXPECT_TRUE(std::filesystem::exists(files / "c.txt"));
         }},
        {"escape from the context menu",
         [this](KeltoAppView& view) {
             view.open_entry_context_menu(files / "a.txt", false, false, QPoint(40, 80));
             frame();
             press(Qt::Key_Escape);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& view = edited_view();
        c.open_and_close(view);
        EXPECT_EQ(view.overlay, OverlayKind::None);
        EXPECT_FALSE(view.fs_prompt);
        ASSERT_EQ(view.tabs.size(), 2u);
        EXPECT_EQ(QApplication::focusWidget(), &editor(view, 1));
        press(Qt::Key_Space);  // typed into the editor; it closes nothing
        ASSERT_EQ(view.tabs.size(), 2u);
        EXPECT_EQ(editor(view, 1).text(), "x beta\n");
        EXPECT_TRUE(std::get<EditorTab>(view.tabs[1]).dirty);
    }
}

TEST_F(FocusTest, ClosingTheActiveTabFromThePaletteLeavesTheKeyboardWithTheNextOne) {
    auto& view = edited_view();
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    type("close active tab");
    press(Qt::Key_Return);
    ASSERT_EQ(view.tabs.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), &editor(view, 0));
    type("y");
    EXPECT_EQ(editor(view, 0).text(), "yalpha\n");
}

TEST_F(FocusTest, NoButtonOfTheTabStripTakesTheFocus) {
    auto& view = edited_view();
    const auto buttons = element("kelto-tab-strip")->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (auto* button : buttons) EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
    // Moving on with Tab from the quick-open input never lands in the strip either.
    press(Qt::Key_P, Qt::ControlModifier);
    for (int i = 0; i < 20; ++i) {
        press(Qt::Key_Tab);
        EXPECT_FALSE(buttons.contains(qobject_cast<QAbstractButton*>(QApplication::focusWidget())));
    }
    (void)view;
}

}  // namespace
}  // namespace kelto::testing
