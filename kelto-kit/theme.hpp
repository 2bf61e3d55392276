#pragma once
// The one table of named colours every kit component and panel draws with, the text sizes and
// the fonts. The first block holds the kit's own theme keys ("muted.background", ...), the
// second the fixed colours the panels name by role.
//
// Text roles of the panels: TextPrimary #e6edf3 (bright / main text), TextSecondary #9ba3b0
// (status text, secondary names), TextMuted #7d8590 (dim text, headers, counts).

#include <QColor>
#include <QFont>
#include <QPalette>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelto {

enum class ThemeColor : std::uint8_t {
    // Kit theme keys (the application palette).
    Background,
    Foreground,
    MutedBackground,
    MutedForeground,
    Border,
    InputBorder,
    Caret,
    PopoverBackground,
    PopoverForeground,
    ListBackground,
    ListHoverBackground,
    ListActiveBackground,
    ListActiveBorder,
    PrimaryBackground,
    PrimaryHoverBackground,
    PrimaryActiveBackground,
    PrimaryForeground,
    ButtonBackground,
    ButtonHoverBackground,
    ButtonActiveBackground,
    ButtonForeground,
    ButtonPrimaryBackground,
    ButtonPrimaryHoverBackground,
    ButtonPrimaryActiveBackground,
    ButtonPrimaryForeground,
    SecondaryBackground,
    SecondaryHoverBackground,
    SecondaryActiveBackground,
    SecondaryForeground,
    ButtonSecondaryBackground,
    ButtonSecondaryHoverBackground,
    ButtonSecondaryActiveBackground,
    ButtonSecondaryForeground,
    // Kit theme keys the application leaves at the kit's dark values.
    DangerBackground,
    DangerHoverBackground,
    DangerActiveBackground,
    DangerForeground,
    Ring,
    Selection,
    InputBackground,
    ScrollbarThumb,
    ScrollbarThumbHover,
    GhostHoverBackground,
    GhostActiveBackground,
    // Panel palette, by role.
    WindowBackground,
    BarBackground,
    SidePanelBackground,
    CardBackground,
    BadgeBackground,
    RowHover,
    Divider,
    CardBorder,
    WelcomeTitle,
    TextMuted,
    TextSecondary,
    TextPrimary,
    Accent,
    Amber,
    Danger,
    Success,
    Info,
    Cyan,
    DangerBright,
    Backdrop,
    Shadow,
    // Code editor and diff view.
    EditorBackground,
    EditorText,
    EditorGutterText,
    EditorGutterCurrentText,
    EditorGutterBorder,
    EditorCurrentLine,
    EditorSelection,
    EditorCaret,
    EditorControlCharacter,
    EditorScrollbarButton,
    DiffAddedBackground,
    DiffRemovedBackground,
    DiffAddedText,
    DiffRemovedText,
    DiffEmptySide,
    DiffHunkBackground,
    DiffHunkText,
    DiffFileBackground,
    DiffNoteText,
    // Syntax highlighting, by kind of text.
    SyntaxKeyword,
    SyntaxType,
    SyntaxFunction,
    SyntaxString,
    SyntaxEscape,
    SyntaxNumber,
    SyntaxComment,
    SyntaxProperty,
    SyntaxAttribute,
    SyntaxTag,
    SyntaxVariableBuiltin,
    SyntaxOperator,
    SyntaxPunctuation,
    SyntaxHeading,
    SyntaxEmphasis,
    SyntaxLink,
};

inline constexpr int kThemeColorCount = static_cast<int>(ThemeColor::SyntaxLink) + 1;

// A colour as the table writes it: HSLA fractions (hue as a fraction of a turn) or 0xRRGGBB.
struct ColorValue {
    enum class Space : std::uint8_t { Hsla, Rgb } space;
    float a, b, c, alpha;

    static constexpr ColorValue hsl_degrees(float hue, float sat_pct, float light_pct, float alpha = 1) {
        return {Space::Hsla, hue / 360.f, sat_pct / 100.f, light_pct / 100.f, alpha};
    }
    static constexpr ColorValue rgb(std::uint32_t rgb, float alpha = 1) {
        return {Space::Rgb, float((rgb >> 16) & 0xff), float((rgb >> 8) & 0xff), float(rgb & 0xff), alpha};
    }
    QColor to_qcolor() const;
};

struct ThemeColorSpec {
    ThemeColor id;
    std::string_view key;
    ColorValue value;
};

// Every named colour in enum order, with its key and its default value.
const std::array<ThemeColorSpec, kThemeColorCount>& theme_color_table();

// Lengths: 1 rem = 16 logical pixels.
inline constexpr int kRemPx = 16;
constexpr int rem(double r) { return static_cast<int>(std::lround(r * kRemPx)); }

// Text sizes in pixels.
inline constexpr int kTextXs = 12;    // 0.75 rem, the panels' text
inline constexpr int kTextSm = 14;    // 0.875 rem
inline constexpr int kTextBase = 16;  // 1 rem

// Font weights as numbers (400 normal, 500 medium, 600 semibold, 700 bold).
QFont ui_font(int px, int weight = 400);
// The monospace font for code, hashes and the terminal ("Consolas" where it exists).
QFont code_font(int px);

// The colours in force: the table's defaults plus whatever the program wrote over them.
class Theme {
public:
    Theme();  // the table's defaults

    QColor color(ThemeColor id) const { return colors_[static_cast<int>(id)]; }
    void set_color(ThemeColor id, QColor value) { colors_[static_cast<int>(id)] = value; }

    // The id of a kit key such as "muted.background"; nothing for an unknown key.
    static std::optional<ThemeColor> find_key(std::string_view key);

private:
    std::array<QColor, kThemeColorCount> colors_;
};

// Dark scroll bars for the painted text areas (code editor, diff view), from the theme's colours.
QPalette scroll_bar_palette(const Theme& theme);

}  // namespace kelto
