/*
 * Checks three helpers that panels rely on: turning UTF-8 bytes into a QString, building a button
 * from an options struct, and tying callbacks to the lifetime of a widget. Each test makes its own
 * widgets and shares nothing with the others. Results are read back through the public getters or
 * through vectors and counters that the callbacks fill by reference.
 */
#include "kelto-kit/make_button.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/weak_listener.hpp"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelto {
namespace {

TEST(ToQString, KeepsValidTextAndReplacesEachInvalidByteWithTheReplacementCharacter) {
    struct Case {
        std::string utf8;
        QString shown;
    };
    // Invalid bytes are replaced one for one: the two bytes ff fe give two U+FFFD, and a euro sign
    // cut after two of its three bytes gives two as well, not one for the whole sequence. The NUL
    // case passes its length of 3, as a plain literal would end at the NUL.
    const Case cases[] = {
        {"", ""},
        {"main.cpp", "main.cpp"},
        {"caf\xc3\xa9 \xe2\x82\xac", QString::fromUtf16(u"caf\u00e9 \u20ac")},
        {std::string("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
        {"bad \xff byte", QString::fromUtf16(u"bad \uFFFD byte")},
        {"\xff\xfe", QString::fromUtf16(u"\uFFFD\uFFFD")},
        {"cut \xe2\x82", QString::fromUtf16(u"cut \uFFFD\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(to_qstring(c.utf8), c.shown);
    }
}

TEST(MakeButton, TakesItsIdAndLookAndCallsItsClick) {
    QWidget parent;
    int clicks = 0;
    Button* button = make_button("git-pull",
                                 {.icon = "icons/arrow-down.svg",
                                  .label = "Pull",
                                  .style = ButtonStyle::Ghost,
                                  .size = ButtonSize::ExtraSmall,
                                  .tooltip = "Pull from remote",
                                  .on_click = [&clicks] { ++clicks; }},
                                 &parent);
    EXPECT_EQ(button->objectName(), "git-pull");
    EXPECT_EQ(button->icon_path(), "icons/arrow-down.svg");
    EXPECT_EQ(button->label(), "Pull");
    EXPECT_EQ(button->button_style(), ButtonStyle::Ghost);
    EXPECT_EQ(button->button_size(), ButtonSize::ExtraSmall);
    EXPECT_EQ(button->toolTip(), "Pull from remote");
    button->click();
    EXPECT_EQ(clicks, 1);
}

TEST(WeakListener, ReachesTheViewOnlyWhileItExistsAndRowsOnlyWhileTheyWereDrawn) {
    auto view = std::make_unique<QWidget>();
    std::vector<QString> drawn = {"a", "b"};
    std::vector<QString> reached;
    auto listener = weak_listener(*view, [&reached](QWidget&, const QString& text) { reached.push_back(text); });
    auto row = row_listener(*view, drawn, [&reached](QWidget&, const QString& text) { reached.push_back(text); });
    // A listener may return a value and take no arguments beyond the view. Once the view is gone
    // it has to return something without running the body, and that is false.
    auto handled = weak_listener(*view, [](QWidget&) { return true; });
    EXPECT_TRUE(handled());
    listener(QString("click"));
    row(1);
    // Two rows were drawn, so the valid indexes are 0 and 1. Both 2 and -1 must be ignored instead
    // of reading outside the vector.
    row(2);
    row(-1);
    view.reset();
    listener(QString("late"));
    row(0);
    EXPECT_FALSE(handled());
    // Row 1 gives "b". "late" and row 0 are missing because they came after the view was
    // destroyed, although row 0 had been drawn.
    EXPECT_EQ(reached, (std::vector<QString>{"click", "b"}));
}

}  // namespace
}  // namespace kelto
