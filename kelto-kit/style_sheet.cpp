/*
 * Fills two style sheet templates with the theme's colours and joins them into one text. The
 * colours are written in as plain values, so a change of theme shows only after a new sheet is
 * built and applied.
 */
#include "kelto-kit/style_sheet.hpp"

namespace kelto {
namespace {

// Keeps the alpha as a fraction with three decimals: black with an alpha of 128 becomes
// rgba(0,0,0,0.502).
QString css(QColor color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

}  // namespace

QString kit_style_sheet(const Theme& t) {
    const auto c = [&](ThemeColor id) { return css(t.color(id)); };
    // Zero-sized add-line and sub-line remove the arrow buttons, and the 2 px margin leaves a 6 px
    // thumb in a 10 px bar. qt_scrollarea_viewport is the object name Qt gives a scroll area's
    // viewport, so the last rule leaves other children alone.
    QString sheet = QStringLiteral(R"(
QToolTip {
    color: %1; background-color: %2; border: 1px solid %3; border-radius: 4px;
    padding: 3px 6px; font-size: 12px;
}
QMenu { color: %1; background-color: %2; border: 1px solid %3; border-radius: 6px; padding: 4px; }
QMenu::item { padding: 5px 12px; border-radius: 4px; }
QMenu::item:selected { background-color: %4; }
QMenu::separator { height: 1px; background: %5; margin: 4px 2px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:vertical { background: %6; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal { background: %6; min-width: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover { background: %7; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea { background: transparent; border: none; }
QAbstractScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }
)")
                        .arg(c(ThemeColor::PopoverForeground), c(ThemeColor::PopoverBackground),
                             c(ThemeColor::CardBorder), c(ThemeColor::RowHover), c(ThemeColor::Divider),
                             c(ThemeColor::ScrollbarThumb), c(ThemeColor::ScrollbarThumbHover));
    // This part must come second: QPlainTextEdit is also a QAbstractScrollArea, and of two rules
    // with equal weight the later wins, so the other order would lose its background and border.
    // The markers start again at %1 and have their own list of colours.
    sheet += QStringLiteral(R"(
QLineEdit, QPlainTextEdit {
    color: %1; background-color: %2; border: 1px solid %3; border-radius: 6px;
    selection-background-color: %4; selection-color: %1;
}
QLineEdit { padding: 0 8px; }
QPlainTextEdit { padding: 2px 4px; }
QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid %5; }
QLineEdit:disabled, QPlainTextEdit:disabled { color: %6; }
)")
                 .arg(c(ThemeColor::Foreground), c(ThemeColor::InputBackground), c(ThemeColor::InputBorder),
                      c(ThemeColor::Selection), c(ThemeColor::Ring), c(ThemeColor::MutedForeground));
    return sheet;
}

}  // namespace kelto
