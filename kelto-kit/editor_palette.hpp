/*
 * Fixed colours are held as opaque 0xAARRGGBB values and turned into Qt objects by two functions:
 * one gives the text colour for a highlight kind, the other builds a palette for scroll bars. Both
 * reuse named constants for some entries and write literals for the rest, so changing a constant
 * does not reach an equal literal elsewhere. Nothing is cached: each call builds its result
 * afresh.
 */
#pragma once
// The colours of the code editor and the diff view, in one place so they can join the shared
// theme later. Base values come from the program's dark palette.

#include <QColor>
#include <QPalette>

#include "kelto-kit/highlight_kind.hpp"

namespace kelto::editor_palette {

constexpr QRgb kBackground = 0xff0b0e14;
constexpr QRgb kText = 0xffe6edf3;
// Equal to kBackground but set on its own, so changing one of them alone sets the gutter apart
// from the text area.
constexpr QRgb kGutterBackground = 0xff0b0e14;
constexpr QRgb kGutterText = 0xff4d5566;
constexpr QRgb kGutterCurrentText = 0xff9ba3b0;
constexpr QRgb kGutterBorder = 0xff1d222e;
constexpr QRgb kCurrentLine = 0xff131822;
constexpr QRgb kSelection = 0xff26365e;
constexpr QRgb kCaret = 0xff7c9cff;
constexpr QRgb kControlCharacter = 0xffd29922;

constexpr QRgb kDiffAddedBackground = 0xff12261b;
constexpr QRgb kDiffRemovedBackground = 0xff2d1619;
constexpr QRgb kDiffAddedText = 0xff56d364;
constexpr QRgb kDiffRemovedText = 0xfff85149;
constexpr QRgb kDiffEmptySide = 0xff0f131a;
constexpr QRgb kDiffHunkBackground = 0xff131a2b;
constexpr QRgb kDiffHunkText = 0xff7c9cff;
constexpr QRgb kDiffFileBackground = 0xff182032;
constexpr QRgb kDiffNoteText = 0xff7d8590;

// The switch has no default, so a compiler that checks enum coverage can report a kind added
// without a colour. A QColor built from a QRgb drops the alpha byte: 0x80e5c07b would come out
// solid.
inline QColor highlight_colour(HighlightKind kind) {
    switch (kind) {
        case HighlightKind::Plain: return QColor(kText);
        case HighlightKind::Keyword: return QColor(0xff8fa8ff);
        case HighlightKind::Type: return QColor(0xffe5c07b);
        case HighlightKind::Function: return QColor(0xff6cc5e0);
        case HighlightKind::String: return QColor(0xffa5d68a);
        case HighlightKind::Escape: return QColor(0xffd29922);
        case HighlightKind::Number: return QColor(0xfff2a65a);
        case HighlightKind::Comment: return QColor(0xff6b778f);
        case HighlightKind::Property: return QColor(0xffc6b6fb);
        case HighlightKind::Attribute: return QColor(0xffe5c07b);
        case HighlightKind::Tag: return QColor(0xfff28b82);
        case HighlightKind::VariableBuiltin: return QColor(0xfff28b82);
        case HighlightKind::Operator: return QColor(0xffb3bccb);
        case HighlightKind::Punctuation: return QColor(0xff9ba3b0);
        case HighlightKind::Heading: return QColor(0xff7c9cff);
        case HighlightKind::Emphasis: return QColor(0xffe6edf3);
        case HighlightKind::Link: return QColor(0xff6cc5e0);
        case HighlightKind::DiffHeader: return QColor(0xffe6edf3);
        case HighlightKind::DiffHunk: return QColor(kDiffHunkText);
        case HighlightKind::DiffAdded: return QColor(kDiffAddedText);
        case HighlightKind::DiffRemoved: return QColor(kDiffRemovedText);
    }
    // Reached only by a value outside the kinds listed above, which then gets the plain text
    // colour.
    return QColor(kText);
}

// Dark scroll bars for the editor and the diff view.
inline QPalette scroll_bar_palette() {
    // Starts from the application's default palette, so roles not set below keep its colours.
    // setColor without a group sets the active, inactive and disabled states alike.
    QPalette palette;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) {
        palette.setColor(role, QColor(kBackground));
    }
    palette.setColor(QPalette::Button, QColor(0xff232a38));
    palette.setColor(QPalette::Light, QColor(0xff2b3345));
    palette.setColor(QPalette::Midlight, QColor(0xff2b3345));
    palette.setColor(QPalette::Mid, QColor(kGutterBorder));
    palette.setColor(QPalette::Dark, QColor(kGutterBorder));
    palette.setColor(QPalette::Shadow, QColor(kBackground));
    palette.setColor(QPalette::WindowText, QColor(0xff7d8590));
    palette.setColor(QPalette::ButtonText, QColor(0xff7d8590));
    return palette;
}

}  // namespace kelto::editor_palette
