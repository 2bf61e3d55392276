/*
 * Checks DiffView from outside: patches are parsed from text, handed to the widget, then rows,
 * scroll bars or a rendered image are read back. Both unified and split layouts are covered, along
 * with text that yields no patches.
 */
#include "kelto-editor/diff_view.hpp"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace kelto {
namespace {

std::string long_diff() {
    std::string text = "--- a\n+++ a\n@@ -1,200 +1,200 @@\n";
    for (int i = 0; i < 200; ++i) {
        // Every tenth number is a change: 0 gives "-old 0" and "+new 0", 1 gives " same 1". That
        // makes 180 shared, 20 removed and 20 added lines, matching the 200 and 200 in the hunk
        // header.
        text += (i % 10 == 0 ? "-old " : " same ") + std::to_string(i) + "\n";
        if (i % 10 == 0) {
            text += "+new " + std::to_string(i) + "\n";
        }
    }
    return text;
}

TEST(DiffView, KeepsItsScrollPositionAcrossHideShowAndTheSameContent) {
    DiffView view;
    view.resize(600, 300);
    view.set_patches(patches_from_text(long_diff()));
    view.show();
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(120);
    view.hide();
    view.show();
    // The patches are parsed afresh, so the content is equal but the objects are new.
    view.set_patches(patches_from_text(long_diff()));
    QApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), 120);
}

TEST(DiffView, SwitchesLayoutAndShowsNothingForUnparsableText) {
    DiffView view;
    view.set_patches(patches_from_text(long_diff()));
    EXPECT_EQ(view.rows().size(), 2u + 220u);  // file and hunk rows, 200 old and 20 added lines
    view.set_unified(false);
    EXPECT_EQ(view.rows().size(), 2u + 200u);  // each removed line pairs with its added line
    view.set_patches(patches_from_text("this is not a diff"));
    EXPECT_TRUE(view.rows().empty());
    view.resize(300, 200);
    // Grabbing renders the widget, so painting with no rows runs too.
    EXPECT_FALSE(view.grab().isNull());
}

TEST(DiffView, TabsCountInTheHorizontalExtent) {
    // Ten tabs and "end" take as many columns as 43 letters, so both ends are reachable alike.
    auto maximum = [](const std::string& line, bool unified) {
        DiffView view;
        view.resize(200, 200);
        view.set_unified(unified);
        view.set_patches(patches_from_text("--- a\n+++ a\n@@ -1 +1 @@\n-" + line + "\n+" + line + "\n"));
        return view.horizontalScrollBar()->maximum();
    };
    for (bool unified : {true, false}) {
        // A tab here is worth four columns: 10 * 4 + 3 = 43.
        EXPECT_EQ(maximum(std::string(10, '\t') + "end", unified), maximum(std::string(43, 'x'), unified)) << unified;
    }
}

}  // namespace
}  // namespace kelto
