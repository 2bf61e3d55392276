/*
 * Holds the default colour of every theme entry in one compile-time table and builds everything
 * else from it. A Theme copies the table into an array of QColor indexed by enum value, so looking
 * a colour up by enum needs no search, while looking it up by text key scans the table. Colours
 * are written either as HSL figures or as RGB numbers and become QColor only when a Theme is
 * constructed. The scroll bar palette is derived from a given Theme; the font helpers at the end
 * do not depend on the theme.
 */
#include "kelto-kit/theme.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace kelto {
namespace {

using C = ThemeColor;
// Takes the hue in degrees and the other two figures in percent, so the rows below can be written
// as hsl(220, 29.03, 6.08).
constexpr ColorValue hsl(float hue, float sat_pct, float light_pct) {
    return ColorValue::hsl_degrees(hue, sat_pct, light_pct);
}
// Takes 0xRRGGBB; opacity is a separate figure from 0 to 1 and is full unless given.
constexpr ColorValue rgb(std::uint32_t value, float alpha = 1) { return ColorValue::rgb(value, alpha); }

// A row's position is its meaning: row i must describe the enum value i, and the array's size is
// the number of enum values. A new colour therefore needs its row at the same place as its
// enumerator. Several entries repeat a colour under different keys, such as muted.background and
// popover.background, so that each can be changed in a theme without the others.
constexpr std::array<ThemeColorSpec, kThemeColorCount> kTable = {{
    // The application palette (written as HSLA).
    {C::Background, "background", hsl(220.00, 29.03, 6.08)},
    {C::Foreground, "foreground", hsl(207.69, 35.14, 92.75)},
    {C::MutedBackground, "muted.background", hsl(220.00, 28.30, 10.39)},
    {C::MutedForeground, "muted.foreground", hsl(214.74, 7.88, 52.75)},
    {C::Border, "border", hsl(222.35, 22.67, 14.71)},
    {C::InputBorder, "input.border", hsl(221.54, 26.00, 19.61)},
    {C::Caret, "caret", hsl(225.34, 100.00, 74.31)},
    {C::PopoverBackground, "popover.background", hsl(220.00, 28.30, 10.39)},
    {C::PopoverForeground, "popover.foreground", hsl(207.69, 35.14, 92.75)},
    {C::ListBackground, "list.background", hsl(220.00, 27.27, 8.63)},
    {C::ListHoverBackground, "list.hover.background", hsl(219.00, 28.57, 13.73)},
    {C::ListActiveBackground, "list.active.background", hsl(221.54, 35.14, 14.51)},
    {C::ListActiveBorder, "list.active.border", hsl(225.34, 100.00, 74.31)},
    {C::PrimaryBackground, "primary.background", hsl(228.00, 68.97, 54.51)},
    {C::PrimaryHoverBackground, "primary.hover.background", hsl(227.93, 89.42, 62.94)},
    {C::PrimaryActiveBackground, "primary.active.background", hsl(229.66, 57.31, 49.61)},
    {C::PrimaryForeground, "primary.foreground", hsl(210.00, 40.00, 98.04)},
    {C::ButtonBackground, "button.background", hsl(221.05, 28.36, 13.14)},
    {C::ButtonHoverBackground, "button.hover.background", hsl(221.54, 28.26, 18.04)},
    {C::ButtonActiveBackground, "button.active.background", hsl(220.00, 28.30, 10.39)},
    {C::ButtonForeground, "button.foreground", hsl(216.00, 21.13, 86.08)},
    {C::ButtonPrimaryBackground, "button.primary.background", hsl(228.00, 68.97, 54.51)},
    {C::ButtonPrimaryHoverBackground, "button.primary.hover.background", hsl(227.93, 89.42, 62.94)},
    {C::ButtonPrimaryActiveBackground, "button.primary.active.background", hsl(229.66, 57.31, 49.61)},
    {C::ButtonPrimaryForeground, "button.primary.foreground", hsl(210.00, 40.00, 98.04)},
    {C::SecondaryBackground, "secondary.background", hsl(221.05, 28.36, 13.14)},
    {C::SecondaryHoverBackground, "secondary.hover.background", hsl(221.54, 28.26, 18.04)},
    {C::SecondaryActiveBackground, "secondary.active.background", hsl(220.00, 28.30, 10.39)},
    {C::SecondaryForeground, "secondary.foreground", hsl(216.00, 21.13, 86.08)},
    {C::ButtonSecondaryBackground, "button.secondary.background", hsl(221.05, 28.36, 13.14)},
    {C::ButtonSecondaryHoverBackground, "button.secondary.hover.background", hsl(221.54, 28.26, 18.04)},
    {C::ButtonSecondaryActiveBackground, "button.secondary.active.background", hsl(220.00, 28.30, 10.39)},
    {C::ButtonSecondaryForeground, "button.secondary.foreground", hsl(216.00, 21.13, 86.08)},
    // The kit's own dark values.
    {C::DangerBackground, "danger.background", rgb(0xb62f2a)},
    {C::DangerHoverBackground, "danger.hover.background", rgb(0xd03a34)},
    {C::DangerActiveBackground, "danger.active.background", rgb(0x9a2622)},
    {C::DangerForeground, "danger.foreground", rgb(0xfdf2f2)},
    {C::Ring, "ring", rgb(0x7c9cff)},
    {C::Selection, "selection", rgb(0x7c9cff, 0.35f)},
    {C::InputBackground, "input.background", rgb(0x0b0e14)},
    {C::ScrollbarThumb, "scrollbar.thumb.background", rgb(0x2b3345)},
    {C::ScrollbarThumbHover, "scrollbar.thumb.hover.background", rgb(0x3a445a)},
    {C::GhostHoverBackground, "ghost.hover.background", rgb(0x19202d)},
    {C::GhostActiveBackground, "ghost.active.background", rgb(0x222b3c)},
    // Panel palette (fixed sRGB).
    {C::WindowBackground, "panel.window.background", rgb(0x0b0e14)},
    {C::BarBackground, "panel.bar.background", rgb(0x0f131a)},
    {C::SidePanelBackground, "panel.side.background", rgb(0x10141c)},
    {C::CardBackground, "panel.card.background", rgb(0x131822)},
    {C::BadgeBackground, "panel.badge.background", rgb(0x182032)},
    {C::RowHover, "panel.row.hover", rgb(0x19202d)},
    {C::Divider, "panel.divider", rgb(0x1d222e)},
    {C::CardBorder, "panel.card.border", rgb(0x2b3345)},
    {C::WelcomeTitle, "panel.welcome.title", rgb(0x6b778f)},
    {C::TextMuted, "panel.text.muted", rgb(0x7d8590)},
    {C::TextSecondary, "panel.text.secondary", rgb(0x9ba3b0)},
    {C::TextPrimary, "panel.text.primary", rgb(0xe6edf3)},
    {C::Accent, "panel.accent", rgb(0x7c9cff)},
    {C::Amber, "panel.amber", rgb(0xd29922)},
    {C::Danger, "panel.danger", rgb(0xf85149)},
    {C::Success, "panel.success", rgb(0x3fb950)},
    {C::Info, "panel.info", rgb(0x58a6ff)},
    {C::Cyan, "panel.cyan", rgb(0x56d4dd)},
    {C::DangerBright, "panel.danger.bright", rgb(0xff7b72)},
    {C::Backdrop, "panel.backdrop", rgb(0x000000, 0.55f)},
    {C::Shadow, "panel.shadow", rgb(0x000000, 0.10f)},
    // Code editor and diff view (fixed sRGB).
    {C::EditorBackground, "editor.background", rgb(0x0b0e14)},
    {C::EditorText, "editor.foreground", rgb(0xe6edf3)},
    {C::EditorGutterText, "editor.gutter.foreground", rgb(0x4d5566)},
    {C::EditorGutterCurrentText, "editor.gutter.current.foreground", rgb(0x9ba3b0)},
    {C::EditorGutterBorder, "editor.gutter.border", rgb(0x1d222e)},
    {C::EditorCurrentLine, "editor.current_line.background", rgb(0x131822)},
    {C::EditorSelection, "editor.selection.background", rgb(0x26365e)},
    {C::EditorCaret, "editor.caret", rgb(0x7c9cff)},
    {C::EditorControlCharacter, "editor.control_character", rgb(0xd29922)},
    {C::EditorScrollbarButton, "editor.scrollbar.button", rgb(0x232a38)},
    {C::DiffAddedBackground, "diff.added.background", rgb(0x12261b)},
    {C::DiffRemovedBackground, "diff.removed.background", rgb(0x2d1619)},
    {C::DiffAddedText, "diff.added.foreground", rgb(0x56d364)},
    {C::DiffRemovedText, "diff.removed.foreground", rgb(0xf85149)},
    {C::DiffEmptySide, "diff.empty_side.background", rgb(0x0f131a)},
    {C::DiffHunkBackground, "diff.hunk.background", rgb(0x131a2b)},
    {C::DiffHunkText, "diff.hunk.foreground", rgb(0x7c9cff)},
    {C::DiffFileBackground, "diff.file.background", rgb(0x182032)},
    {C::DiffNoteText, "diff.note.foreground", rgb(0x7d8590)},
    {C::SyntaxKeyword, "syntax.keyword", rgb(0x8fa8ff)},
    {C::SyntaxType, "syntax.type", rgb(0xe5c07b)},
    {C::SyntaxFunction, "syntax.function", rgb(0x6cc5e0)},
    {C::SyntaxString, "syntax.string", rgb(0xa5d68a)},
    {C::SyntaxEscape, "syntax.escape", rgb(0xd29922)},
    {C::SyntaxNumber, "syntax.number", rgb(0xf2a65a)},
    {C::SyntaxComment, "syntax.comment", rgb(0x6b778f)},
    {C::SyntaxProperty, "syntax.property", rgb(0xc6b6fb)},
    {C::SyntaxAttribute, "syntax.attribute", rgb(0xe5c07b)},
    {C::SyntaxTag, "syntax.tag", rgb(0xf28b82)},
    {C::SyntaxVariableBuiltin, "syntax.variable.builtin", rgb(0xf28b82)},
    {C::SyntaxOperator, "syntax.operator", rgb(0xb3bccb)},
    {C::SyntaxPunctuation, "syntax.punctuation", rgb(0x9ba3b0)},
    {C::SyntaxHeading, "syntax.heading", rgb(0x7c9cff)},
    {C::SyntaxEmphasis, "syntax.emphasis", rgb(0xe6edf3)},
    {C::SyntaxLink, "syntax.link", rgb(0x6cc5e0)},
}};

// The table is indexed by enum value; a misplaced row would silently recolour the program.
constexpr bool table_in_enum_order() {
    // Two swapped rows fail at the first of them. A row left out shifts those after it by one, so
    // the check fails at the place of the missing row.
    for (int i = 0; i < kThemeColorCount; ++i)
        if (static_cast<int>(kTable[i].id) != i) return false;
    return true;
}
// Turns a row in the wrong place into a build error, before any program can run with it.
static_assert(table_in_enum_order());

}  // namespace

// The meaning of a, b and c depends on `space`. For HSL they are the fractions from 0 to 1 that
// fromHslF expects, so a hue of 220 degrees has to arrive as about 0.611. Otherwise they are
// channels from 0 to 255: 0x7d8590 is 125, 133, 144.
QColor ColorValue::to_qcolor() const {
    if (space == Space::Hsla) return QColor::fromHslF(a, b, c, alpha);
    QColor color = QColor::fromRgb(int(a), int(b), int(c));
    // fromRgb makes an opaque colour, so the alpha has to be set afterwards; the backdrop's 0.55
    // would be lost without it.
    color.setAlphaF(alpha);
    return color;
}

// The table is a constant with static storage, so the reference stays valid for the whole run and
// copies nothing.
const std::array<ThemeColorSpec, kThemeColorCount>& theme_color_table() { return kTable; }

// Every entry is filled, as the table has exactly one row per enum value. Each Theme has its own
// array: changing a colour in one leaves the table and other themes as they were.
Theme::Theme() {
    for (const auto& spec : kTable) colors_[static_cast<int>(spec.id)] = spec.value.to_qcolor();
}

// Finds a colour by its exact, case-sensitive key. An unknown key gives an empty optional, which
// callers must test before using it. The search walks the table from the start, so code that knows
// the enum value should use that instead.
std::optional<ThemeColor> Theme::find_key(std::string_view key) {
    // The projection compares `key` with the key field of each row, so no ThemeColorSpec has to be
    // built for the search.
    const auto it = std::ranges::find(kTable, key, &ThemeColorSpec::key);
    if (it == kTable.end()) return std::nullopt;
    return it->id;
}

// Maps theme colours onto the palette roles from which a style draws a scroll bar. It reads the
// theme passed in, not the one in force, so after a theme change the palette has to be made again.
// setColor without a colour group sets a role for the active, inactive and disabled states alike,
// so the bar keeps its colours when the window loses focus.
QPalette scroll_bar_palette(const Theme& theme) {
    const QColor background = theme.color(C::EditorBackground);
    QPalette palette;
    // The surfaces all take the editor's background, Shadow included, so that no darker outline
    // stands out from it.
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Shadow})
        palette.setColor(role, background);
    palette.setColor(QPalette::Button, theme.color(C::EditorScrollbarButton));
    // Light and Midlight are the roles styles use for the bright edges of a raised part, Mid and
    // Dark for its shaded edges.
    for (auto role : {QPalette::Light, QPalette::Midlight}) palette.setColor(role, theme.color(C::ScrollbarThumb));
    for (auto role : {QPalette::Mid, QPalette::Dark}) palette.setColor(role, theme.color(C::EditorGutterBorder));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText}) palette.setColor(role, theme.color(C::TextMuted));
    return palette;
}

// Returns the font by value. Qt fonts share their data until one is modified, so a caller may
// change its copy without touching the kept one. A lookup may insert into the map and takes no
// lock, so calls must not overlap between threads.
QFont ui_font(int px, int weight) {
    // Kept per size and weight: a copy shares the font found on first use, where a font made
    // anew is matched against the font database again each time it is measured or drawn (rows
    // ask for theirs a few times each, for every row painted). Never freed: fonts outliving the
    // application at exit would free what it has already freed.
    static auto* const made = new std::map<std::pair<int, int>, QFont>;
    // try_emplace builds a font from the family list only when the pair is new. Size and weight
    // together form the key: (12, 400) and (12, 600) are two entries, and a second request for
    // (12, 600) finds the first one with `added` false. The families are tried in the order given.
    const auto [at, added] =
        made->try_emplace({px, weight}, QStringList{"Segoe UI", "Inter", "Noto Sans", "DejaVu Sans", "sans-serif"});
    // Only a new font is configured; a kept one already has its size and weight and is returned as
    // it is.
    if (added) {
        at->second.setPixelSize(px);
        // The number is taken as a QFont::Weight directly, so callers use Qt's scale, on which 600
        // is DemiBold.
        at->second.setWeight(static_cast<QFont::Weight>(weight));
    }
    return at->second;
}

// Builds a new font on each call, unlike ui_font, so code that paints often should hold on to the
// result.
QFont code_font(int px) {
    QFont font(QStringList{"Consolas", "DejaVu Sans Mono", "Liberation Mono", "monospace"});
    // The hint and the fixed pitch guide Qt's choice of a substitute when none of the named
    // families is installed; without them it could pick a proportional font and columns would no
    // longer line up.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(px);
    return font;
}

}  // namespace kelto
