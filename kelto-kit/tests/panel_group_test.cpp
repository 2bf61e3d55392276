/*
 * Lays out two panels in a PanelGroup and reads their sizes back after resizing, dragging the
 * divider, and hiding and showing. MainSplit is the horizontal case and drags by sending mouse
 * events to the splitter handle; the last test builds a vertical group by hand. Panel sizes are
 * read by index, in the order the panels were added.
 */
#include "kelto-kit/panel_group.hpp"
#include "input_events.hpp"

#include <QSplitterHandle>

#include <gtest/gtest.h>

namespace kelto {
namespace {

using testing::send_mouse;

// The main split: a side panel of 300 px (210..540) and a main column of at least 320 px.
struct MainSplit {
    PanelGroup group{"kelto-main-split", Qt::Horizontal};
    QWidget* side = new QWidget;
    QWidget* main = new QWidget;

    MainSplit() {
        group.add_panel(side, {.initial = 300, .minimum = 210, .maximum = 540});
        group.add_panel(main, {.minimum = 320});
        group.resize(1200, 600);
        group.show();
    }

    // Drags the divider after the side panel by dx pixels.
    void drag_divider(int dx) {
        // Handle 1 is the divider between panels 0 and 1; a splitter's handle 0 stays hidden.
        QSplitterHandle* handle = group.handle(1);
        const QPoint start = handle->rect().center();
        send_mouse(*handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // A move has no button of its own; the left button in the held set is what makes it a
        // drag.
        send_mouse(*handle, QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
        send_mouse(*handle, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
    }
};

TEST(PanelGroup, StartsAtTheInitialSizeAndKeepsItWhenTheWindowGrows) {
    MainSplit split;
    EXPECT_EQ(split.group.objectName(), "kelto-main-split");
    EXPECT_EQ(split.group.panel_size(0), 300);
    split.group.resize(1600, 600);
    EXPECT_EQ(split.group.panel_size(0), 300);
    EXPECT_GT(split.group.panel_size(1), 1000);
}

TEST(PanelGroup, DraggingStopsAtEachPanelsLimits) {
    struct Case {
        int drag;
        int side;
    };
    // From 300, +100 gives 400; +1000 stops at the maximum of 540 and -1000 at the minimum of 210.
    for (const Case c : {Case{100, 400}, Case{1000, 540}, Case{-1000, 210}}) {
        SCOPED_TRACE(c.drag);
        MainSplit split;
        split.drag_divider(c.drag);
        EXPECT_EQ(split.group.panel_size(0), c.side);
    }
    MainSplit narrow;  // the main column's minimum wins over the side panel's wish
    // At 700 px the main column's 320 leaves at most 380 for the side panel, well under its own
    // maximum of 540.
    narrow.group.resize(700, 600);
    narrow.drag_divider(1000);
    EXPECT_GE(narrow.group.panel_size(1), 320);
}

TEST(PanelGroup, HidingAPanelKeepsItsSize) {
    MainSplit split;
    split.drag_divider(120);
    // 420 differs from the initial 300, so the checks below can tell a kept size from a reset one.
    ASSERT_EQ(split.group.panel_size(0), 420);
    split.group.set_panel_visible(0, false);
    EXPECT_FALSE(split.group.is_panel_visible(0));
    // A hidden panel still reports the size it will come back with.
    EXPECT_EQ(split.group.panel_size(0), 420);
    split.group.set_panel_visible(0, true);
    EXPECT_EQ(split.group.panel_size(0), 420);
}

TEST(PanelGroup, VerticalGroupSizesItsSecondPanel) {
    PanelGroup group("kelto-editor-terminal-split", Qt::Vertical);
    auto* editor = new QWidget;
    auto* terminal = new QWidget;
    group.add_panel(editor, {.minimum = 160});
    group.add_panel(terminal, {.initial = 260, .minimum = 120, .maximum = 650});
    // The panel has not been laid out yet, so its initial 260 has to be remembered until it is
    // shown.
    group.set_panel_visible(1, false);  // hidden before the first show
    group.resize(800, 900);
    group.show();
    group.set_panel_visible(1, true);
    EXPECT_EQ(group.panel_size(1), 260);
    // Both panels and the divider fill the 900 px exactly, so the editor gave up the room the
    // terminal took.
    EXPECT_EQ(group.panel_size(0) + group.handleWidth() + group.panel_size(1), group.height());
}

}  // namespace
}  // namespace kelto
