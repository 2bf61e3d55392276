/*
 * Renders icons by path and looks at the pixels that come out, so a missing file, a wrong scale or
 * a wrong colour each fails on its own check. The paths are built from a table of names, and the
 * last test covers an unknown path and the QIcon route.
 */
#include "kelto-kit/icons.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace kelto {
namespace {

const char* const kIconNames[] = {
    "arrow-down",    "arrow-up",     "case-sensitive", "check",        "chevron-down", "chevron-right",
    "cloud-download", "command",     "copy",           "external-link", "eye-off",     "eye",
    "file-code",     "file-diff",    "file-plus",      "file-text",    "folder-git-2", "folder-open",
    "folder-plus",   "folder",       "folders",        "git-branch-plus", "git-branch", "minus",
    "pencil",        "plus",         "refresh-cw",     "rotate-ccw",   "search",       "settings",
    "sparkles",      "terminal",     "trash",          "upload",       "x",
};

// Every icon the panels name renders, at the screen's pixel ratio, in exactly the tint asked for.
TEST(Icons, EveryNamedIconRendersTintedAtHighDpi) {
    const QColor tint("#7c9cff");
    for (const char* name : kIconNames) {
        const QString path = QStringLiteral("icons/%1.svg").arg(name);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(icon_exists(path));
        const QPixmap pixmap = icon_pixmap(path, QSize(16, 16), tint, 2.0);
        // A pixmap's size counts device pixels: 16 logical pixels at ratio 2.0 make 32.
        ASSERT_EQ(pixmap.size(), QSize(32, 32));
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Edge pixels are partly transparent, and their colour may be rounded on the way
                // through the image, so the exact comparison is kept to nearly opaque ones.
                if (pixel.alpha() < 250) continue;
                ++covered;
                EXPECT_EQ(pixel.rgb(), tint.rgb());
            }
        // Without a least count, a blank pixmap would pass, as no pixel would reach the colour
        // check.
        EXPECT_GT(covered, 20);
    }
    EXPECT_EQ(std::size(kIconNames), 35u);
}

TEST(Icons, UnknownIconGivesNothingAndQIconFollowsTheAskedSize) {
    EXPECT_FALSE(icon_exists("icons/no-such.svg"));
    EXPECT_TRUE(icon_pixmap("icons/no-such.svg", QSize(16, 16), Qt::white, 1.0).isNull());
    const QIcon icon = tinted_icon("icons/x.svg", Qt::white);
    EXPECT_EQ(icon.pixmap(QSize(24, 24), 1.5).size(), QSize(36, 36));
}

}  // namespace
}  // namespace kelto
