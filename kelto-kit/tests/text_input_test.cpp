/*
 * Drives the single-line and the multi-line text widget with synthetic keys and mouse clicks and
 * watches their signals through QSignalSpy. The main rule under test is that edits made by the
 * program stay silent while those of the user are reported. The remaining tests cover Enter, focus
 * changes, repainting over a backdrop and the height of the growing text area.
 */
#include "kelto-kit/text_area.hpp"
#include "kelto-kit/text_input.hpp"
#include "paint_counter.hpp"

#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(TextInput, ChangeFiresForUserEditsOnly) {
    TextInput input("Search in workspace (Enter)...");
    QSignalSpy changed(&input, &TextInput::changed);
    input.set_value("preset");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(input.value(), "preset");

    input.clear();  // a program edit too
    QTest::keyClicks(&input, "ab");
    // One signal per key, so entry 0 carries "a" and entry 1 carries "ab". A signal from set_value
    // or clear would raise the count above 2.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), "ab");

    // The clear button is a QToolButton that QLineEdit creates as its own child, so it is found by
    // type.
    auto* clear = input.findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);  // the clear button is a user edit
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(2).at(0).toString(), "");
}

TEST(TextInput, EnterCarriesTheSecondaryFlag) {
    TextInput input;
    QSignalSpy entered(&input, &TextInput::entered);
    QSignalSpy changed(&input, &TextInput::changed);
    QTest::keyClick(&input, Qt::Key_Return);
    QTest::keyClick(&input, Qt::Key_Enter, Qt::ControlModifier);
    ASSERT_EQ(entered.count(), 2);
    EXPECT_FALSE(entered.at(0).at(0).toBool());
    EXPECT_TRUE(entered.at(1).at(0).toBool());
    // Both Enter keys, on the main block and on the keypad, are taken as commands and leave the
    // text alone.
    EXPECT_EQ(changed.count(), 0);
}

TEST(TextInput, ReportsFocusAndBlur) {
    QWidget window;
    auto* first = new TextInput("", &window);
    auto* second = new TextInput("", &window);
    second->move(0, 40);
    window.show();
    // Qt delivers focus events only within an active window, hence the activation and the wait
    // before any focus is moved.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus is parked on the second input before the spies exist. The window may have focused the
    // first one when it was shown, and then first->focus() would change nothing and give no
    // signal.
    second->focus();
    QSignalSpy focused(first, &TextInput::focused);
    QSignalSpy blurred(first, &TextInput::blurred);
    first->focus();
    second->focus();
    EXPECT_EQ(focused.count(), 1);
    EXPECT_EQ(blurred.count(), 1);
}

// An input on a card: typing repaints what lies beneath its rounded corners unless the input
// paints the card's colour there itself.
TEST(TextInput, WithABackdropTypingRepaintsTheInputAlone) {
    for (const bool backdrop : {false, true}) {
        SCOPED_TRACE(backdrop);
        QWidget window;
        window.resize(300, 100);
        auto* input = new TextInput({}, &window);
        input->setGeometry(10, 10, 200, 32);
        if (backdrop) input->set_backdrop(Qt::black);
        input->set_value("a");  // its clear button fades in meanwhile: a child the input covers
        auto* window_paints = new testing::PaintCounter(window);
        auto* input_paints = new testing::PaintCounter(*input);
        window.show();
        input->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return input_paints->paints > 0; }));
        // The first paint covers the window and the input in both cases, so the counts restart at
        // zero and hold only what the key press causes.
        window_paints->paints = input_paints->paints = 0;

        QTest::keyClick(input, Qt::Key_B);
        ASSERT_TRUE(QTest::qWaitFor([&] { return input_paints->paints > 0; }));
        // Without a backdrop the window has to paint beneath the input, so its count rises; with
        // one it must stay at 0.
        EXPECT_EQ(window_paints->paints > 0, !backdrop);
    }
}

TEST(TextArea, GrowsWithItsContentBetweenItsRowLimits) {
    TextArea area(3, 7, "Commit message");
    area.resize(300, area.height());
    area.show();
    struct Case {
        int lines;
        int rows;
    };
    // One line is lifted to the minimum of 3 rows, five lines get exactly 5, and twelve are held
    // at the maximum of 7.
    for (const Case c : {Case{1, 3}, Case{3, 3}, Case{5, 5}, Case{7, 7}, Case{12, 7}}) {
        SCOPED_TRACE(c.lines);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i) lines << QStringLiteral("line %1").arg(i);
        area.set_value(lines.join('\n'));
        EXPECT_EQ(area.visible_rows(), c.rows);
    }
}

TEST(TextArea, ProgramEditsFireNoChangeButTypingDoes) {
    TextArea area(3, 7);
    QSignalSpy changed(&area, &TextArea::changed);
    area.set_value("feat: add");
    area.append_text(" kit");
    EXPECT_EQ(area.value(), "feat: add kit");
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClicks(&area, "!");
    ASSERT_EQ(changed.count(), 1);
    // The typed character lands in front because set_value leaves the widget's cursor at the
    // start, and append_text inserts through a cursor of its own without moving that one.
    EXPECT_EQ(changed.at(0).at(0).toString(), "!feat: add kit");
}

}  // namespace
}  // namespace kelto
