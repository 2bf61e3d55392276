/*
 * Checks the colour table, the theme in force, the font helpers and the application style sheet.
 * Palette colours are looked up by key and compared with 8-bit readings, while panel colours are
 * looked up by enum value and compared exactly. The theme and the style sheet are shared by the
 * whole process, so the tests that replace them put the default theme or the kit's sheet back.
 */
#include "kelto-kit/kit.hpp"
#include "kelto-kit/theme.hpp"

#include "kelto-kit/text_input.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace kelto {
namespace {

// The application palette as its 8-bit approximations: catches a mistyped HSLA figure.
struct Expected {
    const char* key;
    int r, g, b;
};
// Each row is the HSL figure of the table converted by hand. Background has hue 220, saturation
// 0.2903 and lightness 0.0608: the largest channel is 0.0608 * 1.2903 * 255 = 20, the smallest
// 0.0608 * 0.7097 * 255 = 11, and green lies a third of the way between them at 14.
const Expected kPalette[] = {
    {"background", 11, 14, 20},
    {"foreground", 230, 237, 243},
    {"muted.background", 19, 24, 34},
    {"muted.foreground", 125, 133, 144},
    {"border", 29, 34, 46},
    {"input.border", 37, 45, 63},
    {"caret", 124, 156, 255},
    {"popover.background", 19, 24, 34},
    {"popover.foreground", 230, 237, 243},
    {"list.background", 16, 20, 28},
    {"list.hover.background", 25, 32, 45},
    {"list.active.background", 24, 32, 50},
    {"list.active.border", 124, 156, 255},
    {"primary.background", 59, 91, 219},
    {"primary.hover.background", 76, 110, 245},
    {"primary.active.background", 54, 79, 199},
    {"primary.foreground", 248, 250, 252},
    {"button.background", 24, 30, 43},
    {"button.hover.background", 33, 41, 59},
    {"button.active.background", 19, 24, 34},
    {"button.foreground", 212, 218, 227},
    {"button.primary.background", 59, 91, 219},
    {"button.primary.hover.background", 76, 110, 245},
    {"button.primary.active.background", 54, 79, 199},
    {"button.primary.foreground", 248, 250, 252},
    {"secondary.background", 24, 30, 43},
    {"secondary.hover.background", 33, 41, 59},
    {"secondary.active.background", 19, 24, 34},
    {"secondary.foreground", 212, 218, 227},
    {"button.secondary.background", 24, 30, 43},
    {"button.secondary.hover.background", 33, 41, 59},
    {"button.secondary.active.background", 19, 24, 34},
    {"button.secondary.foreground", 212, 218, 227},
};

TEST(Theme, ApplicationPaletteMatchesItsRgbReadings) {
    const Theme theme;
    for (const Expected& e : kPalette) {
        SCOPED_TRACE(e.key);
        const auto id = Theme::find_key(e.key);
        // Must be an ASSERT: the optional is dereferenced on the next line, and an unknown key
        // leaves it empty.
        ASSERT_TRUE(id);
        const QColor c = theme.color(*id);
        // One step of tolerance per channel, since the percentages are rounded to two decimals and
        // the conversion rounds again.
        EXPECT_LE(std::abs(c.red() - e.r), 1);
        EXPECT_LE(std::abs(c.green() - e.g), 1);
        EXPECT_LE(std::abs(c.blue() - e.b), 1);
        EXPECT_EQ(c.alpha(), 255);
    }
}

TEST(Theme, KeysAreUniqueAndPanelColoursExact) {
    std::set<std::string_view> keys;
    // insert reports false in `second` for a key already seen. A duplicate would be unreachable by
    // name, because find_key stops at the first match.
    for (const auto& spec : theme_color_table()) EXPECT_TRUE(keys.insert(spec.key).second) << spec.key;
    EXPECT_FALSE(Theme::find_key("no.such.colour"));

    const Theme theme;
    EXPECT_EQ(theme.color(ThemeColor::TextMuted), QColor("#7d8590"));
    EXPECT_EQ(theme.color(ThemeColor::BarBackground), QColor("#0f131a"));
    EXPECT_EQ(theme.color(ThemeColor::CardBorder), QColor("#2b3345"));
    // QColor keeps alpha as an integer, so 0.55 comes back only approximately.
    EXPECT_NEAR(theme.color(ThemeColor::Backdrop).alphaF(), 0.55, 0.001);
}

TEST(Theme, WrittenColoursAreTheOnesInForce) {
    Theme changed = theme();
    changed.set_color(ThemeColor::Background, QColor("#123456"));
    set_theme(changed);
    EXPECT_EQ(theme().color(ThemeColor::Background), QColor("#123456"));
    // Puts the default theme back; later tests in the same process would otherwise see the changed
    // background.
    set_theme(Theme());
    EXPECT_EQ(theme().color(ThemeColor::Background), Theme().color(ThemeColor::Background));
}

TEST(Theme, FontsHaveThePixelSizesAskedFor) {
    // One rem is 16 pixels here: 0.75 gives 12 and 0.375 gives 6.
    EXPECT_EQ(rem(0.75), kTextXs);
    EXPECT_EQ(rem(0.375), 6);
    EXPECT_EQ(ui_font(kTextXs, 600).pixelSize(), 12);
    EXPECT_EQ(ui_font(kTextXs, 600).weight(), QFont::DemiBold);
#ifdef _WIN32
    if (!QFontDatabase::hasFamily("Consolas")) GTEST_SKIP() << "Windows' monospaced font Consolas is not installed (Wine has none)";
#endif
    EXPECT_TRUE(QFontInfo(code_font(13)).fixedPitch());
}

// Widgets built before the style sheet is applied end up as those built after it.
TEST(Theme, StyleSheetAppliedLaterStylesTheWidgetsBuiltBefore) {
    // The long unbroken lines wrap at the viewport's width and the scroll bar is always on, so a
    // bar of a different width or look shows up in the picture.
    const auto build = [] {
        auto window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(new TextInput(QStringLiteral("Find")));
        auto* text = new QPlainTextEdit(QString(QChar('x')).repeated(400).append('\n').repeated(40));
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        column->addWidget(text);
        window->resize(320, 200);
        return window;
    };
    // Clears the application's sheet so that the first window is really built without one.
    qApp->setStyleSheet({});
    const auto before = build();
    // Grabbing lays the window out and polishes it without the sheet, so the sheet applied next
    // has to undo finished work, not merely come first.
    const QImage unstyled = before->grab().toImage();
    apply_kit_style_sheet(*qApp);
    const auto after = build();
    const QImage styled = after->grab().toImage();
    // Guards the comparison below, which would prove nothing if the sheet changed no pixel.
    EXPECT_NE(unstyled, styled);
    EXPECT_EQ(before->grab().toImage(), styled);
}

}  // namespace
}  // namespace kelto
