/*
 * Checks small conversions by their results: text and a path go out and come back equal, a filter
 * becomes one string, and a window size is placed in a table of display rectangles.
 */
#include "kelto-kit/desktop_services.hpp"
#include "kelto-kit/root_window.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

TEST(DesktopServices, ClipboardTextRoundTripsThroughTheSystemClipboard) {
    SystemDesktopServices desktop;
    desktop.set_clipboard_text("C:\\work\\a b.txt");
    EXPECT_EQ(desktop.clipboard_text(), "C:\\work\\a b.txt");
}

TEST(DesktopServices, FilterTextAndPathsConvertWithoutLoss) {
    EXPECT_EQ(file_dialog_filter({"Workspace files", {"code-workspace", "sublime-project", "kelto-workspace"}}),
              "Workspace files (*.code-workspace *.sublime-project *.kelto-workspace)");
    const QString text = QString::fromUtf8("/tmp/d\u00e9j\u00e0 vu/\u6587\u4ef6.txt");
    EXPECT_EQ(qstring_from_path(path_from_qstring(text)), text);
}

TEST(RootWindow, CentresAndClampsToTheDisplay) {
    struct Case {
        QRect display;
        QRect bounds;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {280, 110, 1360, 860}},
        {{1920, 0, 1920, 1080}, {2200, 110, 1360, 860}},  // a second display
        {{0, 0, 1280, 1024}, {0, 82, 1280, 860}},         // narrower: full width, height centred
        {{0, 0, 1024, 768}, {0, 0, 1024, 768}},            // smaller both ways: covers it
    };
    // Centring halves the spare room and adds the display's origin: (1920 - 1360) / 2 = 280 and
    // (1080 - 860) / 2 = 110, so the second display gives x = 1920 + 280 = 2200.
    for (const Case& c : cases) EXPECT_EQ(centred_bounds({1360, 860}, c.display), c.bounds);
}

}  // namespace
}  // namespace kelto
